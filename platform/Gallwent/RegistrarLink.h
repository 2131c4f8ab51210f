#pragma once
// The simulated manager's network side. When $WARDMERE_SIP_REGISTRAR names the owner-only
// socket of a sample registrar (tests/support/SampleFleet.h: the sample environment and the
// end-to-end tests), the manager registers there, learns its contact list from it, reaches its
// robots through it and hands their messages to the station, so a program without a test
// control line can sign in and run a session. Without the variable nothing goes out and the
// test control alone plays the remote side.
//
// One compact JSON object per line; "op" names it.
//   manager -> registrar                  registrar -> manager
//   register {station}                    registered {registered, code (a refusal's response
//   unregister                              code, optional), domain (the SIP domain, optional),
//                                           contacts: [{friendlyName, officialName, presence,
//                                           locationId (optional)}], settings (optional):
//                                           the user's SipUserSettings, each field by its name,
//                                           vuradicareApplications: [{number, name, url,
//                                           clientId, domainName, loadInDefaultBrowser,
//                                           preload, isDefault}]}
//   connect {to}                          connected {code, remoteName, sessionId,
//   line {text, type}                       remoteHostType, loginData} (code 1: connected)
//   disconnect {code}                     message {name, arguments} (a robot message)
//                                         session-done {code, remoteName}
// What arrives is delivered through the simulation's remote side (GallwentRemoteSide.h), on the
// library thread, exactly as the test control injects it. The settings of a "registered" line
// are published before its registration status, as the real manager has the user's record by
// the time it reports the registration (the sign-in reads it then). A line without settings
// leaves the ones the manager has. When the registrar's connection ends, or a line cannot be
// sent to it, the manager reports it as the real one reports a lost network: a session (or an
// attempt) in progress ends with result code 2 and the registration ends; a link the station
// closes itself reports nothing.

#include <string>

#include "Gallwent/GallwentRecords.h"

namespace Json {
class Value;
}

namespace GallwentRegistrarLink {

inline constexpr char kSocketVariable[] = "WARDMERE_SIP_REGISTRAR";

// Whether a registrar is configured for this process.
bool Configured();
// Connects (once) and registers the station; false when no registrar answers the connection.
bool Register(const std::string& stationName);
void Unregister();
void Connect(const std::string& officialName);
void SendLine(const std::string& text, int messageType);
void Disconnect(int resultCode);
// Drops the connection (the manager's shutdown); a later Register connects again.
void Close();

// The contact entries of a "registered" line ({friendlyName, officialName, presence}); the
// station's test control line uses the same shape. Every contact is one the fleet service
// provisioned.
SipContactList ContactListFromJson(const Json::Value& entries);
// The user's settings of a "registered" line; a field that is missing or of another type keeps
// the record's default, an application entry that is not an object is skipped.
SipUserSettings UserSettingsFromJson(const Json::Value& settings);

}  // namespace GallwentRegistrarLink
