#pragma once
// Finding a care location in "My Care Locations" by location id (preferred) or serial
// number, shared by the start and end commands, and reporting a failure to the user.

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

// Logs "<command> Failed: <error>." and shows the error in an error box.
void ReportCareLocationFailure(SessionEnvironment& env, const char* commandName,
                               const std::string& error);

// Case-insensitive comparison of two SIP URIs.
bool SameSipUri(const std::string& a, const std::string& b);
