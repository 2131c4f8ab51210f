#pragma once
// Finding a care location in "My Care Locations" by location id (preferred) or serial
// number, shared by the start and end commands, and reporting a failure to the user.

#include <functional>
#include <memory>
#include <string>

class SessionEnvironment;

struct CareLocation {
    bool found = false;
    std::string sipUri;
    std::string friendlyName;
    std::string error;  // the text shown when not found
};

// `commandName` is "SessionStartCommand" or "SessionEndCommand"; `emptyIdsError` the text
// for both ids empty.
CareLocation FindCareLocation(SessionEnvironment& env, const char* commandName,
                              const std::string& emptyIdsError, const std::string& locationId,
                              const std::string& serialNumber);

// Logs "<command> Failed: <error>." and shows the error in an error box, without waiting
// for the user to close it.
void ReportCareLocationFailure(const std::shared_ptr<SessionEnvironment>& env,
                               const char* commandName, const std::string& error);

// Shows a message box on a thread of its own and hands the button to `answered` (may be
// empty) there. Commands run on REST workers and the command pipe's thread; none of those may
// wait for the user, who may never answer.
void ShowMessageBoxWithoutWaiting(std::shared_ptr<SessionEnvironment> env, std::string text,
                                  unsigned int style, std::function<void(int)> answered = {});

// Case-insensitive comparison of two SIP URIs.
bool SameSipUri(const std::string& a, const std::string& b);
