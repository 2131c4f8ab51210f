/*
 * Finds a serial number for the machine and checks device names by their prefix. The serial number
 * comes from the first source that gives a non-empty text: environment variable, hardware serial,
 * machine id.
 */
#include "Brisolt/QxSerialNumUtils.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "Anvelle/Logger.h"

namespace {
const std::string kRobotPrefix = "ROBOT-";
const std::string kKzPrefix = "KZ-";

std::string FirstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so "ROB" is no match and needs no length
    // check.
    return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

std::string QxSerialNumUtils::getSystemSerialNumber() {
    if (const char* env = std::getenv("WARDMERE_SERIAL_NUMBER"); env && *env) return env;
    // This file is commonly readable by root only, so an ordinary user often gets the machine id
    // instead.
    std::string serial = FirstLineOf("/sys/class/dmi/id/product_serial");
    if (serial.empty()) serial = FirstLineOf("/etc/machine-id");
    if (serial.empty()) QX_LOG("%s", "No serial number could be read from this machine.");
    return serial;
}

bool QxSerialNumUtils::IsValidQXHDevicePrefix(const std::string& name) {
    // Tests the prefix alone: "KZ-" with nothing after it passes.
    return StartsWith(name, kRobotPrefix) || StartsWith(name, kKzPrefix);
}

bool QxSerialNumUtils::IsValidRobotName(const std::string& name) {
    if (!StartsWith(name, kRobotPrefix)) return false;
    const size_t rest = name.size() - kRobotPrefix.size();
    // The part after the prefix has 1 to 32 characters: "ROBOT-" fails, "ROBOT-a_1" passes.
    if (rest < 1 || rest > 32) return false;
    for (size_t i = kRobotPrefix.size(); i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

unsigned int QxSerialNumUtils::getSystemSerialNumberInt() {
    const std::string serial = getSystemSerialNumber();
    unsigned long long value = 0;
    // Ten digits cover the largest 32-bit value, 4294967295, and cannot overflow the 64-bit sum;
    // "4294967296" passes here and is refused by the range check below.
    bool ok = !serial.empty() && serial.size() <= 10;
    for (const char c : serial) {
        if (!ok) break;
        ok = std::isdigit(static_cast<unsigned char>(c)) != 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || value > 0xFFFFFFFFull) {
        QX_LOG("%s", "The serial number is not a number; using 0.");
        return 0;
    }
    return static_cast<unsigned int>(value);
}
