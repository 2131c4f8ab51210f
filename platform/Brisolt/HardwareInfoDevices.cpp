/*
 * Answers hardware queries by reading small text files and symbolic links below the sysfs root.
 * Devices lists the matching folders of a device class; GetWmiInfo and GetCameraDeviceInfo then
 * read each folder's attributes. The resolved device path links the queries: GetWmiInfo gives it
 * out as PNPDeviceID, and GetDeviceDriverInfo takes it to find the driver. An attribute that
 * cannot be read becomes an empty text, while a class folder that cannot be opened makes the query
 * fail.
 */
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "Brisolt/HardwareInfoUtil.h"

namespace fs = std::filesystem;

namespace {

// Read from the environment on each call; a variable that is set but empty counts as unset.
fs::path SysRoot() {
    const char* dir = std::getenv("WARDMERE_SYS_DIR");
    return dir && *dir ? fs::path(dir) : fs::path("/sys");
}

// Gives the first line without trailing white space. A missing file and an empty first line both
// give an empty string, which the callers use to try the next source.
std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// The class's device folders whose names match, in name order (card10 after card9).
std::vector<fs::path> Devices(const char* className, const std::regex& name, bool& readable) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(SysRoot() / "class" / className, ec);
    // Records only whether the folder could be opened. A class folder without matching devices is
    // still readable, so the caller reports success with an empty list.
    readable = !ec;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (std::regex_match(it->path().filename().string(), name)) found.push_back(it->path());
    // Shorter names come first, then equal lengths compare as text. Plain text order would put
    // card10 before card9.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    return found;
}

// Tries three attributes and keeps the first that is not empty. The system follows the "device"
// link before it applies "..", so the first path looks in the parent of the real device, not in
// the class folder.
std::string Vendor(const fs::path& device) {
    // USB devices name their maker; PCI devices give the vendor's number.
    std::string vendor = ReadLine(device / "device" / ".." / "manufacturer");
    if (vendor.empty()) vendor = ReadLine(device / "device" / "manufacturer");
    if (vendor.empty()) vendor = ReadLine(device / "device" / "vendor");
    return vendor;
}

// The "driver" entry is a link to the driver's folder, and the last part of its target is the
// driver's name. A device without that link gives an empty string.
std::string DriverName(const fs::path& device) {
    std::error_code ec;
    const fs::path driver = fs::read_symlink(device / "driver", ec);
    return ec ? std::string() : driver.filename().string();
}

}  // namespace

bool HardwareInfoUtil::GetWmiInfo(const std::string& className,
                                  std::map<std::string, std::vector<std::string>>& properties, bool,
                                  const std::string&, const std::string&) const {
    const char* folder = nullptr;
    // The whole name must match, so a display connector such as card0-HDMI-A-1 is not taken for a
    // card.
    std::regex pattern("card[0-9]+");
    const char* vendorProperty = nullptr;
    if (className == "Win32_SoundDevice") {
        folder = "sound";
        vendorProperty = "Manufacturer";
    } else if (className == "Win32_VideoController") {
        folder = "drm";
        vendorProperty = "AdapterCompatibility";
    } else {
        if (m_log) m_log("Unknown device class " + className);
        return false;
    }
    bool readable = false;
    const std::vector<fs::path> devices = Devices(folder, pattern, readable);
    if (!readable) {
        if (m_log) m_log(std::string("Cannot read the device class ") + folder);
        return false;
    }
    // Each known property gets one value per device in the same device order, so index i means the
    // same device in every such list. A key that is not known ends with an empty list.
    for (auto& [name, values] : properties) {
        values.clear();
        for (const fs::path& device : devices) {
            if (name == vendorProperty) {
                values.push_back(Vendor(device));
            } else if (name == "Name") {
                std::string label = ReadLine(device / "id");  // sound cards
                if (label.empty()) label = ReadLine(device / "device" / "label");
                values.push_back(label.empty() ? device.filename().string() : label);
            } else if (name == "PNPDeviceID") {
                std::error_code ec;
                const fs::path real = fs::canonical(device / "device", ec);
                // A path that cannot be resolved still adds an empty value, or later devices would
                // move up one place in this list alone.
                values.push_back(ec ? std::string() : real.string());
            }
        }
    }
    return true;
}

// The id is used as a path to the device folder. On false, driver is left as it was.
bool HardwareInfoUtil::GetDeviceDriverInfo(DeviceDriverInfo& driver,
                                           const std::string& pnpDeviceId) const {
    if (pnpDeviceId.empty()) return false;
    const std::string module = DriverName(pnpDeviceId);
    if (module.empty()) return false;
    driver.provider = "Linux";
    driver.description = module;
    driver.version = ReadLine(SysRoot() / "module" / module / "version");
    // A module without a version file of its own is reported with the release of the running
    // kernel.
    if (driver.version.empty()) {
        utsname system{};
        if (::uname(&system) == 0) driver.version = system.release;
    }
    return true;
}

bool HardwareInfoUtil::GetCameraDeviceInfo(std::vector<CameraDeviceInfo>& cameras) const {
    cameras.clear();
    bool readable = false;
    const std::vector<fs::path> devices =
        Devices("video4linux", std::regex("video[0-9]+"), readable);
    if (!readable) return false;
    for (const fs::path& device : devices) {
        // A camera offers several nodes (capture, metadata); index 0 is its capture node.
        const std::string index = ReadLine(device / "index");
        // A node without a readable index is kept; one with index 1, for example, is skipped, so a
        // camera is not listed twice.
        if (!index.empty() && index != "0") continue;
        CameraDeviceInfo camera;
        camera.name = ReadLine(device / "name");
        camera.manufacturer = Vendor(device);
        std::error_code ec;
        const fs::path real = fs::canonical(device / "device", ec);
        DeviceDriverInfo driver;
        // A camera whose driver cannot be found is still listed, with its three driver fields
        // empty.
        if (!ec && GetDeviceDriverInfo(driver, real.string())) {
            camera.driverProvider = driver.provider;
            camera.driverDescription = driver.description;
            camera.driverVersion = driver.version;
        }
        cameras.push_back(camera);
    }
    return true;
}
