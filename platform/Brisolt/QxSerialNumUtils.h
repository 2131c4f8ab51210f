#pragma once
// The machine's serial number and the checks of device names.

#include <string>

class QxSerialNumUtils {
public:
    // $WARDMERE_SERIAL_NUMBER when set; else the board's serial number when readable
    // (/sys/class/dmi/id/product_serial); else the machine id (/etc/machine-id). Empty, and
    // logged, when none can be read.
    static std::string getSystemSerialNumber();
    // The serial number as an unsigned number: its value when it is all decimal digits and fits
    // 32 bits; otherwise 0 (logged).
    static unsigned int getSystemSerialNumberInt();

    // Names that begin with one of the device prefixes "ROBOT-" or "KZ-" (case as written).
    static bool IsValidQXHDevicePrefix(const std::string& name);
    // "ROBOT-" followed by 1 to 32 letters, digits, '-' or '_'.
    static bool IsValidRobotName(const std::string& name);
};
