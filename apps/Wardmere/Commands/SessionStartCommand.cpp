/*
 * Starts a session with a care location by turning the request's parameters into a JSON launch
 * request and raising it as a page event. Execute settles the role, resolves the location and
 * builds the JSON on the caller's thread; an owned thread then asks about a running session, waits
 * for it to end and raises the event. That thread gets only the environment, the JSON text and the
 * question, so it does not need the command object to stay alive.
 */
#include "apps/Wardmere/Commands/SessionStartCommand.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/CareLocationSearch.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "os/Text.h"
#include "win32/Constants.h"

struct SessionStartCommandPIMPL {
    std::shared_ptr<SessionEnvironment> env;
    std::shared_ptr<SessionStartCommandParams> params;
    // Cleared at the start of each Execute. While it is false, userSettings may still hold values
    // of an earlier run and must not be read.
    bool m_userSettingsLoaded = false;
    SessionUserSettings userSettings;
};

// Member names of the launch request the page receives.
namespace SessionStartKeys {
const char kEndpointSipUri[] = "endpointSipUri";
const char kSessionRole[] = "sessionRole";
const char kRequestHostRole[] = "requestHostRole";
const char kLocationId[] = "locationId";
const char kReservationId[] = "reservationId";
const char kConnectUrl[] = "connectUrl";
const char kDisconnectUrl[] = "disconnectUrl";
const char kEncounterId[] = "encounterId";
const char kApplicationId[] = "applicationId";
const char kPatientId[] = "patientId";
}  // namespace SessionStartKeys

namespace {

// Reads the leading integer and ignores what follows it: "2abc" gives 2. Empty text, text without
// a leading number and a value too large for int all give 0.
int ReadDecimal(const std::string& text) {
    std::istringstream in(text);
    int value = 0;
    if (!(in >> value)) return 0;
    return value;
}

bool ReadTrue(const std::string& text) {
    return os::EqualsNoCase(text, "true");
}

}  // namespace

SessionStartCommand::SessionStartCommand(std::shared_ptr<SessionEnvironment> env,
                                         std::shared_ptr<SessionStartCommandParams> params)
    : m_impl(std::make_shared<SessionStartCommandPIMPL>()) {
    m_impl->env = std::move(env);
    m_impl->params = std::move(params);
}

SessionStartCommand::~SessionStartCommand() = default;

std::string SessionStartCommand::GetSerialNumber() const {
    return m_impl && m_impl->params ? m_impl->params->serial_number : std::string();
}

std::string SessionStartCommand::GetLocationId() const {
    return m_impl && m_impl->params ? m_impl->params->location_id : std::string();
}

bool SessionStartCommand::Execute() {
    if (!m_impl || !m_impl->params) {
        QX_LOG("%s", "Failed Start Session Command: Invalid Parameters.");
        return false;
    }
    const SessionStartCommandParams& p = *m_impl->params;
    const std::shared_ptr<SessionEnvironment> env = m_impl->env;

    m_impl->m_userSettingsLoaded = false;
    if (const auto settings = env->LoadUserSettings()) {
        m_impl->userSettings = *settings;
        m_impl->m_userSettingsLoaded = true;
    }

    int role = 0;
    bool requestHostRole = false;
    // Without settings the role stays 0 and no host role is requested, whatever the request says.
    if (m_impl->m_userSettingsLoaded) {
        // A guest-only user gets role 2; the role and the host request in the parameters are not
        // even read.
        if (m_impl->userSettings.multiPartyRole == 4) {
            role = 2;
        } else {
            role = ReadDecimal(p.session_role);
            // The host request counts only when the settings allow it. With session_role "2" and
            // request_host_role "TRUE", the role becomes 1 if the flag is set; if it is clear, the
            // role stays 2 and requestHostRole stays false.
            if (m_impl->userSettings.hostRoleRequestFlag) {
                requestHostRole = ReadTrue(p.request_host_role);
                if (requestHostRole && role != 1) {
                    QX_LOG("%s", "Host Role Override Request: Changing Plurisence Role to Host");
                    role = 1;
                }
            }
        }
    }

    const CareLocation location =
        FindCareLocation(*env, "SessionStartCommand",
                         "Failed to start session because Location ID and Serial # were empty.",
                         p.location_id, p.serial_number);
    if (!location.found) {
        ReportCareLocationFailure(env, "SessionStartCommand", location.error);
        return false;
    }
    QX_LOG("SessionStartCommand: Attempting to connect to %s", location.friendlyName.c_str());

    const OutboundConnectionResult last = env->GetLastOutboundConnection();
    const bool sameEndpoint = SameSipUri(last.sipUri, location.sipUri);
    // Connected elsewhere: the user is asked whether to end that session. The question and
    // everything after it run on the launch thread, never on the caller's (a REST worker or the
    // command pipe), which must not wait for an answer that may never come.
    std::string question;
    if (env->IsConnected()) {
        // Already connected to the requested endpoint: a repeated request succeeds without a
        // second launch. The match counts only while connected, so the last endpoint can be
        // launched again after its session has ended.
        if (sameEndpoint) return true;
        question = "Would you like to disconnect from " + last.displayName + " and connect to " +
                   location.friendlyName + "?";
    }

    Json::Value launch(Json::objectValue);
    namespace K = SessionStartKeys;
    launch[K::kEndpointSipUri] = location.sipUri;
    launch[K::kSessionRole] = role;
    launch[K::kRequestHostRole] = requestHostRole;
    launch[K::kLocationId] = p.location_id;
    launch[K::kReservationId] = p.reservation_id;
    launch[K::kConnectUrl] = p.connect_url;
    launch[K::kDisconnectUrl] = p.disconnect_url;
    launch[K::kEncounterId] = p.encounter_id;
    launch[K::kApplicationId] = p.application_id;
    launch[K::kPatientId] = p.patient_id;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string json = Json::writeString(writer, launch);

    // The lambda is mutable so that it can move both strings out of its captures, which would
    // otherwise be const.
    ownedthreads::Start([env, json = std::move(json), question = std::move(question)]() mutable {
        SessionStartCommand::StartSessionWithEndPointSipUriThread(env, std::move(json),
                                                                  std::move(question));
    });
    // The launch thread may still be asking or waiting at this point, so true does not mean that a
    // session began; what fails from here on shows only in the log.
    return true;
}

void SessionStartCommand::StartSessionWithEndPointSipUriThread(
    std::shared_ptr<SessionEnvironment> env, std::string json, std::string question) {
    // An empty question means Execute saw no running session, so no box appears. Only a yes ends
    // the session.
    if (!question.empty() &&
        env->ShowMessageBox(question, MB_YESNO | MB_SETFOREGROUND | MB_TOPMOST) == IDYES)
        env->EndRunningSession();
    // Looks at the connection up to five times with a one-second pause after each look that still
    // finds it, so about five seconds at most. Without a session the loop ends at once and costs
    // no pause.
    for (int attempt = 0; attempt < 5 && env->IsConnected(); ++attempt)
        env->Pause(std::chrono::seconds(1));
    // The loop ends either on a disconnect or when its attempts run out, so the connection is
    // looked at once more to tell the two apart.
    if (env->IsConnected()) {
        QX_LOG("%s",
               "Timeout waiting to disconnect from a session and could not launch a new session.");
        return;
    }
    // Covers the page event as well as the parsing: an exception from either is logged and ends
    // the launch instead of leaving the thread's function.
    try {
        Json::CharReaderBuilder builder;
        Json::Value value;
        std::string errors;
        std::istringstream in(json);
        if (Json::parseFromStream(builder, in, &value, &errors)) {
            env->RaisePageEvent("/smartlink/launchSession", value);
        } else {
            QX_LOG("ERROR: Unable to parse JSON: %s", errors.c_str());
        }
    } catch (const Json::Exception& e) {
        QX_LOG("ERROR: JSON exception thrown while trying to parse message: %s", e.what());
    } catch (...) {
        QX_LOG("%s", "ERROR: Unknown exception thrown while trying to parse message");
    }
}
