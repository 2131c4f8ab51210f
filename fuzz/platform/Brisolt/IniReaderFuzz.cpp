// The INI reader and writer over a file anyone with the product's rights may have edited.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/ProductRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = win32::ProductFolder("fuzz") / "Fuzz.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string text;
    int number = 0;
    unsigned long wide = 0;
    bool flag = false;
    for (const char* section : {"Setup", "CefProxy", "fuzz"}) {
        IniUtils::ReadValue<std::string>(file, section, "Key", &text, std::string(), 64);
        IniUtils::ReadValue<int>(file, section, "Number", &number, 0, 1024);
        IniUtils::ReadValue<unsigned long>(file, section, "Wide", &wide, 0, 1024);
        IniUtils::ReadValue<bool>(file, section, "Flag", &flag, false, 1024);
    }
    IniUtils::ParseValue<int>(std::string_view(reinterpret_cast<const char*>(data), size), &number);

    // A key written into the file reads back as written, whatever else the file holds.
    if (!IniUtils::WriteValue<std::string>(file, "Fuzz", "Written", "value 17")) return 0;
    if (!IniUtils::ReadValue<std::string>(file, "Fuzz", "Written", &text, std::string(), 64) ||
        text != "value 17")
        std::abort();
    return 0;
}
