/*
 * Keeps the exact spelling of ten request keys in one place, as constants that each including file
 * gets its own copy of.
 */
#pragma once
// Request keys of the session-start route.

#include <string>

namespace SessionStartApiKeys {
const std::string kApplicationId = "application_id";
const std::string kConnectUrl = "connect_url";
const std::string kDisconnectUrl = "disconnect_url";
const std::string kEncounterId = "encounter_id";
// Same spelling as the key in SessionEndApiKeys, as is kSerialNumber below.
const std::string kLocationId = "location_id";
const std::string kPatientId = "patient_id";
const std::string kRequestHostRole = "request_host_role";
const std::string kReservationId = "reservation_id";
const std::string kSerialNumber = "serial_number";
const std::string kSessionRole = "session_role";
}  // namespace SessionStartApiKeys
