/*
 * Resolves a location id or serial number to a SIP URI and friendly name through the session
 * environment, and shows messages without holding up the caller. A failed search only fills in the
 * result's error text; the caller passes that text to the reporting function, which logs it and
 * opens the box on an owned thread.
 */
#include "apps/Wardmere/Commands/CareLocationSearch.h"

#include <thread>

#include <algorithm>
#include <cctype>
#include <optional>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "os/Text.h"
#include "shared/portable/lib/Anvelle/FromString.h"
#include "win32/Constants.h"

namespace {

const char kListName[] = "My Care Locations";

}  // namespace

CareLocation FindCareLocation(SessionEnvironment& env, const char* commandName,
                              const std::string& emptyIdsError, const std::string& locationId,
                              const std::string& serialNumber) {
    CareLocation result;
    if (!env.HasContactList()) {
        result.error = std::string("Failed to retrieve the \"") + kListName + "\" list.";
        return result;
    }
    if (locationId.empty() && serialNumber.empty()) {
        result.error = emptyIdsError;
        return result;
    }
    QX_LOG("%s: Location ID: %s - Serial #: %s", commandName, locationId.c_str(),
           serialNumber.c_str());

    std::string detail;
    // The location id wins when both are given, and the serial number is not tried when the id
    // leads nowhere.
    if (!locationId.empty()) {
        // Text that does not convert leaves id empty, so the && chain stops before any lookup and
        // the search ends as not found.
        const auto id = FromString<long long>(locationId);
        result.found = id && env.CreateSipUriFromLocationId(*id, result.sipUri) &&
                       env.GetFriendlyNameFromLocationId(*id, result.friendlyName);
        detail = " Location ID: " + locationId;
    } else {
        result.found = env.CreateSipUriFromSerialNumber(serialNumber, result.sipUri) &&
                       env.GetFriendlyNameFromSerialNumber(serialNumber, result.friendlyName);
        detail = " Serial #: " + serialNumber;
    }
    // detail starts with its own space: id "42" gives: Failed to find Care Location with Location
    // ID: 42 in "My Care Locations".
    if (!result.found)
        result.error = "Failed to find Care Location with" + detail + " in \"" + kListName + "\"";
    return result;
}

void ReportCareLocationFailure(const std::shared_ptr<SessionEnvironment>& env,
                               const char* commandName, const std::string& error) {
    QX_LOG("%s Failed: %s.", commandName, error.c_str());
    ShowMessageBoxWithoutWaiting(env, error, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

void ShowMessageBoxWithoutWaiting(std::shared_ptr<SessionEnvironment> env, std::string text,
                                  unsigned int style, std::function<void(int)> answered) {
    // The thread owns its captures, because the caller has usually returned long before the box is
    // closed.
    ownedthreads::Start(
        [env = std::move(env), text = std::move(text), style, answered = std::move(answered)] {
            const int button = env->ShowMessageBox(text, style);
            if (answered) answered(button);
        });
}

bool SameSipUri(const std::string& a, const std::string& b) {
    return os::EqualsNoCase(a, b);
}
