/*
 * Carries the simulated manager's SIP traffic over one local socket. The public functions build a
 * JSON object and pass it to the single Link, whose Send opens the connection on demand and writes
 * one line. A reader thread, started with the connection, splits the incoming bytes into lines,
 * parses them and hands each object to Deliver, which turns it into GallwentRemoteSide calls.
 * Senders, the reader and Close share m_mutex, which is released before a loss is reported and
 * before the reader is joined. Once a connection has ended, Close must run before another can be
 * opened.
 */
#include "Gallwent/RegistrarLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Gallwent/GallwentRemoteSide.h"
#include "os/LocalSocket.h"

namespace GallwentRegistrarLink {

SipContactList ContactListFromJson(const Json::Value& entries) {
    SipContactList contacts;
    for (const auto& entry : entries) {
        SipContact contact;
        contact.friendlyName = entry["friendlyName"].asString();
        contact.officialName = entry["officialName"].asString();
        contact.presence = entry.get("presence", 1).asInt();
        // A text such as "12" is not converted: the contact keeps SipContact's default location,
        // as it does when the field is absent.
        if (entry["locationId"].isInt64()) contact.locationId = entry["locationId"].asInt64();
        contact.contactType = 2;  // provisioned by the fleet service
        contacts.push_back(contact);
    }
    return contacts;
}

namespace {

// A field of the peer's object, or the record's default when it is absent or of another type:
// a line from the registrar never throws inside the reader.
void ReadField(const Json::Value& object, const char* name, bool& field) {
    // The const lookup gives a null value for a missing name, so absence and a wrong type fail the
    // same check below. The argument must be a JSON object, which UserSettingsFromJson tests
    // before it reads.
    const Json::Value& value = object[name];
    if (value.isBool()) field = value.asBool();
}
void ReadField(const Json::Value& object, const char* name, int& field) {
    const Json::Value& value = object[name];
    // isInt also checks the range: 3000000000 does not fit an int, so the field keeps its default
    // instead of making asInt throw.
    if (value.isInt()) field = value.asInt();
}
void ReadField(const Json::Value& object, const char* name, std::string& field) {
    const Json::Value& value = object[name];
    if (value.isString()) field = value.asString();
}

}  // namespace

SipUserSettings UserSettingsFromJson(const Json::Value& settings) {
    SipUserSettings record;
    if (!settings.isObject()) return record;
    ReadField(settings, "oemType", record.oemType);
    ReadField(settings, "pluriSence", record.pluriSence);
    ReadField(settings, "pluriSenceRole", record.pluriSenceRole);
    ReadField(settings, "displayName", record.displayName);
    ReadField(settings, "externalGuest", record.externalGuest);
    ReadField(settings, "joiningPermissionRequired", record.joiningPermissionRequired);
    ReadField(settings, "telestration", record.telestration);
    ReadField(settings, "desktopSharing", record.desktopSharing);
    ReadField(settings, "localRecord", record.localRecord);
    ReadField(settings, "remoteRecord", record.remoteRecord);
    ReadField(settings, "localSnapshot", record.localSnapshot);
    ReadField(settings, "remoteSnapshot", record.remoteSnapshot);
    ReadField(settings, "screenshot", record.screenshot);
    ReadField(settings, "initialRemotePip", record.initialRemotePip);
    ReadField(settings, "robotPipEnabled", record.robotPipEnabled);
    ReadField(settings, "defaultMicMute", record.defaultMicMute);
    ReadField(settings, "defaultVideoMute", record.defaultVideoMute);
    ReadField(settings, "defaultGuestsCanBeHeardAndSeen", record.defaultGuestsCanBeHeardAndSeen);
    ReadField(settings, "archivingEnabled", record.archivingEnabled);
    ReadField(settings, "hostRoleRequest", record.hostRoleRequest);
    const Json::Value& applications = settings["vuradicareApplications"];
    if (!applications.isArray()) return record;
    for (const Json::Value& entry : applications) {
        if (!entry.isObject()) continue;
        VuradicareApplication application;
        ReadField(entry, "number", application.number);
        ReadField(entry, "name", application.name);
        ReadField(entry, "url", application.url);
        ReadField(entry, "clientId", application.clientId);
        ReadField(entry, "domainName", application.domainName);
        ReadField(entry, "loadInDefaultBrowser", application.loadInDefaultBrowser);
        ReadField(entry, "preload", application.preload);
        ReadField(entry, "isDefault", application.isDefault);
        record.vuradicareApplications.push_back(std::move(application));
    }
    return record;
}

namespace {

std::string SocketPath() {
    const char* path = std::getenv(kSocketVariable);
    return path ? path : "";
}

// The newline ends the message. The JSON writer escapes line breaks inside text values, so a text
// of two lines still travels as one line.
std::string ToLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value) + "\n";
}

// What the registrar sends, delivered as the remote side of the simulation.
void Deliver(const Json::Value& message) {
    const std::string op = message["op"].asString();
    if (op == "registered") {
        if (message["domain"].isString())
            GallwentRemoteSide::SetSipDomain(message["domain"].asString());
        if (message["settings"].isObject())
            GallwentRemoteSide::SetSipUserSettings(
                std::make_shared<SipUserSettings>(UserSettingsFromJson(message["settings"])));
        // A line without contacts passes on an empty list, because a JSON null has nothing to
        // iterate over; missing settings, in contrast, are not passed on at all.
        GallwentRemoteSide::SetContactList(ContactListFromJson(message["contacts"]));
        const bool registered = message["registered"].asBool();
        GallwentRemoteSide::SetRegistered(registered);
        // A refusal with its response code ends the sign-in at once instead of by its time-out.
        if (!registered && message["code"].isUInt())
            GallwentRemoteSide::SetRegistrationReply(message["code"].asUInt());
    } else if (op == "connected") {
        OutboundConnectionResult result;
        result.resultCode = message["code"].asInt();
        result.remoteName = message["remoteName"].asString();
        result.locationName = result.remoteName;
        result.sipSessionId = message["sessionId"].asString();
        result.sessionType = 1;
        result.remoteHostType = message["remoteHostType"].asInt();
        result.loginData = message["loginData"].asString();
        GallwentRemoteSide::DeliverOutboundConnectionResult(result);
    } else if (op == "message") {
        GallwentRemoteSide::DeliverRobotMessage(message["name"].asString(),
                                                message["arguments"].asString());
    } else if (op == "session-done") {
        SessionResult result;
        result.resultCode = message["code"].asInt();
        result.remoteName = message["remoteName"].asString();
        GallwentRemoteSide::DeliverSessionDone(result);
    } else {
        QX_LOG("ERROR: the SIP registrar sent an unknown message \"%s\".", op.c_str());
    }
}

// The result code of a session or an attempt that the registrar's end cut off: the far end can
// no longer be reached.
constexpr int kFarEndUnreachable = 2;

// Owns the socket and its reader thread. m_fd stays set after the registrar has gone, until Close
// resets it to -1, so later sends do not reconnect by themselves.
class Link {
public:
    ~Link() { Close(); }

    bool Send(Json::Value message) {
        bool broke = false;
        {
            // Held for the whole line, so that lines from two threads cannot mix on the socket.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_fd < 0 && !OpenLocked()) return false;
            const std::string line = ToLine(message);
            // send may take only part of the line: if 60 of 100 bytes go out, the next pass starts
            // at offset 60 with 40 left. An interrupted call is repeated from the same offset.
            // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that could
            // end the process.
            for (size_t sent = 0; sent < line.size() && !broke;) {
                const ssize_t n =
                    ::send(m_fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    QX_LOG("ERROR: the SIP registrar's connection broke (%s).",
                           std::strerror(errno));
                    broke = true;
                } else {
                    sent += static_cast<size_t>(n);
                }
            }
        }
        // Called after the lock is released, because Lost takes the same non-recursive mutex.
        if (broke) Lost("a line to it could not be sent");
        return !broke;
    }

    void Close() {
        std::thread reader;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;  // our own end: nothing to report
            // Wakes the reader from a blocking recv so that the join below can return. The
            // descriptor is closed only after the join, because its number could otherwise be
            // reused while the reader still works with it.
            if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
            // Moved out of the member so that the join runs without the lock. The reader takes
            // that lock in Lost, so joining while holding it could deadlock.
            reader.swap(m_reader);
        }
        if (reader.joinable()) reader.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    // The caller must hold m_mutex. When the connection fails, m_fd stays negative and no reader
    // is started, so the next Send tries again.
    bool OpenLocked() {
        if (m_reader.joinable()) return false;  // the last connection ended: not reopened
        const std::string path = SocketPath();
        m_fd = os::ConnectOwnerOnly(path, SOCK_STREAM, 5000);
        if (m_fd < 0) {
            QX_LOG("ERROR: the SIP registrar at %s does not answer (%s).", path.c_str(),
                   std::strerror(errno));
            return false;
        }
        QX_LOG("Connected to the SIP registrar at %s.", path.c_str());
        // Reset before the reader starts: a flag left over from an earlier Close would make Lost
        // ignore the end of the new connection.
        m_closing = false;
        m_lost = false;
        m_reader = std::thread([this, fd = m_fd] {
            Read(fd);
            Lost("its connection ended");
        });
        return true;
    }

    // The registrar has gone, as a real manager's network can: what depended on it ends, once
    // per connection, unless the station closed the link itself.
    void Lost(const char* why) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A failed send and the end of the reader can both report the same loss; the first
            // sets m_lost and the second returns here.
            if (m_closing || m_lost) return;
            m_lost = true;
        }
        QX_LOG("ERROR: the SIP registrar is lost (%s): the registration and any session end.", why);
        GallwentRemoteSide::DeliverNetworkLost(kFarEndUnreachable,
                                               std::string("the SIP registrar is lost: ") + why);
    }

    static void Read(int fd) {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            // One recv may bring several lines or only part of one. If {"a":1}, a newline and {"b"
            // arrive together, the first is handled and {"b" waits in pending for the rest. A tail
            // without a newline is dropped when the connection ends.
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                Json::Value message;
                Json::CharReaderBuilder builder;
                std::string errors;
                std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
                // Valid JSON that is not an object, such as [1], is also logged and skipped,
                // because Deliver looks up members by name. Reading goes on with the next line.
                if (reader->parse(line.data(), line.data() + line.size(), &message, &errors) &&
                    message.isObject())
                    Deliver(message);
                else
                    QX_LOG("%s", "ERROR: the SIP registrar sent a line that is not JSON.");
            }
        }
        QX_LOG("%s", "The SIP registrar's connection ended.");
    }

    std::mutex m_mutex;  // guards the members below; any thread
    int m_fd = -1;
    std::thread m_reader;
    bool m_closing = false;  // the station closes the link
    bool m_lost = false;     // the loss of this connection was reported
};

Link& TheLink() {
    static Link link;
    return link;
}

Json::Value Message(const char* op) {
    Json::Value message;
    message["op"] = op;
    return message;
}

}  // namespace

bool Configured() {
    return !SocketPath().empty();
}

// True means that the request was sent. The registrar's answer comes later, as a "registered" line
// through Deliver.
bool Register(const std::string& stationName) {
    Json::Value message = Message("register");
    message["station"] = stationName;
    return TheLink().Send(message);
}

// Send's result is ignored here and in the three requests below: a connection that breaks is
// reported through Lost, and one that cannot be opened is only logged.
void Unregister() {
    TheLink().Send(Message("unregister"));
}

void Connect(const std::string& officialName) {
    Json::Value message = Message("connect");
    message["to"] = officialName;
    TheLink().Send(message);
}

void SendLine(const std::string& text, int messageType) {
    Json::Value message = Message("line");
    message["text"] = text;
    message["type"] = messageType;
    TheLink().Send(message);
}

void Disconnect(int resultCode) {
    Json::Value message = Message("disconnect");
    message["code"] = resultCode;
    TheLink().Send(message);
}

void Close() {
    TheLink().Close();
}

}  // namespace GallwentRegistrarLink
