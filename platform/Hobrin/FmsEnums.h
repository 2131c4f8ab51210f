#pragma once
// Codes of the fleet service's event posts.

namespace FmsEnums {

enum EventPostType : int {
    EventPostType_Crash = 8,
    EventPostType_ConnectionFailure = 11,
};

// Sub-types of connection-failure posts (type 11).
enum EventPostSubType : int {
    EventPostSubType_NoInternetAccess = 1,
    EventPostSubType_FleetServiceUnreachable = 2,
    EventPostSubType_AccountLockedOut = 3,
    EventPostSubType_SipAuthenticationTimedOut = 4,
    EventPostSubType_InvalidCredentials = 6,
};

enum EventPostSeverity : int {
    EventPostSeverity_Warning = 4,
    EventPostSeverity_Critical = 6,
};

}  // namespace FmsEnums

// How the fleet monitor treats a report: the station uses 2 and 3.
enum ReportingType : int {
    ReportingType_Immediate = 2,
    ReportingType_ImmediateAndCached = 3,
};
