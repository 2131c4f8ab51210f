#include "apps/Tarnwick/CustomProtocolRegistration.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>

#include "Brisolt/QxApps.h"
#include "Brisolt/QxPaths.h"
#include "win32/Registry.h"
#include "win32/RegistryUrlHandlers.h"

namespace {

constexpr size_t kFormatBufferSize = 260;  // every formatted value, terminating zero included
const char* const kSchemeSubkeys[] = {"DefaultIcon", "Shell\\Open\\command", "Shell\\Open",
                                      "Shell"};

// Formats into a 260-character buffer; false when the text does not fit (never cut short).
bool Format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Format(std::string& out, const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
    out.assign(buffer, static_cast<size_t>(length));
    return true;
}

bool SetString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

HKEY CreateKey(HKEY parent, const std::string& subKey) {
    HKEY key = nullptr;
    if (!parent || RegCreateKeyExA(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void Close(HKEY key) {
    if (key) RegCloseKey(key);
}

bool KeyExists(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

std::string HandlerFileName(const std::string& handlerPath) {
    const auto slash = handlerPath.find_last_of("/\\");
    return slash == std::string::npos ? handlerPath : handlerPath.substr(slash + 1);
}

bool UnregisterCustomProtocol(const std::string& scheme) {
    HKEY schemeKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, scheme.c_str(), 0, KEY_ALL_ACCESS, &schemeKey) !=
        ERROR_SUCCESS)
        return false;
    bool removed = true;
    for (const char* subKey : kSchemeSubkeys) {
        if (RegDeleteKeyA(schemeKey, subKey) != ERROR_SUCCESS) {
            removed = false;
            break;
        }
    }
    removed = RegCloseKey(schemeKey) == ERROR_SUCCESS && removed;
    if (removed && RegDeleteKeyA(HKEY_CLASSES_ROOT, scheme.c_str()) == ERROR_SUCCESS) return true;
    // A damaged registration (a subkey missing, or keys of someone else below): remove the
    // scheme key whole, so that a fresh registration can take its place.
    return RegDeleteTreeA(HKEY_CLASSES_ROOT, scheme.c_str()) == ERROR_SUCCESS &&
           !KeyExists(HKEY_CLASSES_ROOT, scheme);
}

bool RegisterCustomProtocolHandler(const std::string& scheme, const std::string& handlerPath,
                                   const std::string& friendlyName, std::string& errorText) {
    // Every step runs even after an earlier one failed; only real write failures count (an
    // existing registration is simply written again).
    std::string description, iconPath, command;
    if (!Format(description, "URL:%s Protocol", scheme.c_str()) ||
        !Format(iconPath, "%s", handlerPath.c_str()) ||
        !Format(command, "\"%s\" \"%%1\"", handlerPath.c_str())) {
        // Never a cut-short path the shell would run instead.
        errorText =
            "Failed to register the application's custom protocol handler: the handler path is too long.";
        return false;
    }
    // The desktop starts the handler through its desktop entry: a path that no entry can name
    // safely (a line break in the product root, say) is refused before anything is written.
    if (std::string why; !win32::DesktopExecForHandler({description, command, handlerPath}, &why)) {
        errorText = "Failed to register the application's custom protocol handler: " + why + ".";
        return false;
    }
    bool ok = true;

    HKEY schemeKey = CreateKey(HKEY_CLASSES_ROOT, scheme);
    ok = schemeKey && ok;
    if (schemeKey) {
        ok = SetString(schemeKey, nullptr, description) && ok;
        ok = SetString(schemeKey, "URL Protocol", "") && ok;
    }
    HKEY iconKey = CreateKey(schemeKey, "DefaultIcon");
    ok = iconKey && ok;
    if (iconKey) ok = SetString(iconKey, nullptr, iconPath) && ok;
    HKEY commandKey = CreateKey(schemeKey, "Shell\\Open\\command");
    ok = commandKey && ok;
    if (commandKey) ok = SetString(commandKey, nullptr, command) && ok;
    Close(commandKey);
    Close(iconKey);
    Close(schemeKey);

    if (!ok) {
        errorText = "Failed to register the application's custom protocol handler.";
        return false;
    }
    return RegisterApplicationFriendlyName(HandlerFileName(handlerPath), friendlyName, errorText);
}

bool RegisterApplicationFriendlyName(const std::string& handlerFileName,
                                     const std::string& friendlyName, std::string& errorText) {
    HKEY applications = nullptr;
    LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, "Applications", 0, KEY_READ, &applications);
    // The shell's "Applications" key exists on every installed system; a fresh registry store
    // starts without it.
    if (status == ERROR_FILE_NOT_FOUND) {
        applications = CreateKey(HKEY_CLASSES_ROOT, "Applications");
        status = applications ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }
    if (status != ERROR_SUCCESS) return false;
    bool ok = true;
    HKEY handlerKey = CreateKey(applications, handlerFileName);
    if (!handlerKey) {
        errorText =
            "Failed to create the application's subfolder under HKEY_CLASSES_ROOT\\Applications.";
        ok = false;
    } else if (!SetString(handlerKey, "FriendlyAppName", friendlyName)) {
        errorText = "Failed to create the application's FriendlyAppName.";
        ok = false;
    }
    Close(handlerKey);
    Close(applications);
    return ok;
}

int RunTarnwick(const std::vector<std::string>& arguments, std::ostream& out) {
    bool removeOnly = false;
    for (const auto& argument : arguments) removeOnly = removeOnly || argument == "-u";

    const bool partner = QxApps::IsCavrelKz();
    const std::string friendlyName = partner ? "Cavrel ZEPA" : "Morvessa Vuradi VIXA";
    const auto proxyFile = QxPaths::PathStr(
        partner ? QXHPath::QXHPATH_PARTNER_PROXY_FILE : QXHPath::QXHPATH_PROXY_FILE, false);
    // Absolute, whatever the product root: the desktop starts the handler from a folder of its
    // own.
    std::error_code ec;
    const auto programs = QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false);
    const auto absolutePrograms = std::filesystem::absolute(programs, ec);
    const std::string handlerPath =
        ((ec ? programs : absolutePrograms).lexically_normal() / proxyFile).string();
    const std::string scheme = QxPaths::PathStr(QXHPath::QXHPATH_URI_SCHEME, false).string();

    out << "Application Path: " << std::quoted(handlerPath) << std::endl;
    if (UnregisterCustomProtocol(scheme))
        out << "Unregistered custom protocol application." << std::endl;
    else
        out << "Non-Fatal Error: Failed to unregister custom protocol application." << std::endl;
    if (!removeOnly) {
        std::string errorText;
        if (RegisterCustomProtocolHandler(scheme, handlerPath, friendlyName, errorText))
            out << "Registered custom protocol application." << std::endl;
        else
            out << "Failed to register custom protocol application: " << errorText << std::endl;
    }
    return 0;
}
