/*
 * Implements registry calls over one JSON file for each root key. A handle is either a fixed root
 * value or the address of a KeyObject held in g_handles, and Resolve turns both kinds into a root
 * index and a path. Opening and querying then go through Read, while creating, setting and
 * deleting go through Change, which edits the parsed store and writes it back. No parsed store is
 * kept between calls, and a handle remembers only its path, so a key deleted elsewhere is noticed
 * at the next use. Changes to the classes root also bring the desktop's URL handler entries into
 * line.
 */
#include "win32/Registry.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "Anvelle/Logger.h"
#include "os/Text.h"
#include "win32/LockedFile.h"
#include "win32/ProductRoot.h"
#include "win32/RegistryUrlHandlers.h"

namespace {

// Root handles are consecutive numbers from 0x80000000, so the offset from that base is the index
// into kHiveNames. The order of the names must match the HKEY_ constants in the header.
constexpr int kHiveCount = 3;
const char* const kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                            "HKEY_LOCAL_MACHINE"};
constexpr int kClassesRoot = 0;

// What an opened handle points at. It is filled once in NewHandle and not modified afterwards;
// RegCloseKey deletes it.
struct KeyObject {
    int hive = 0;
    std::string path;  // normalised: segments joined by '\', no leading or trailing '\'
    REGSAM access = 0;
};

// Guards the set and also the lifetime of the objects in it: Resolve copies an object's fields
// while holding it, so a concurrent RegCloseKey cannot delete the object in the middle of the
// copy.
std::mutex g_handlesMutex;
std::set<KeyObject*> g_handles;  // live handles from RegCreateKeyEx/RegOpenKeyEx

// Splits on backslashes and joins the parts again, so "\A\\B\" becomes "A\B". Null gives the empty
// path, and a segment longer than 255 bytes gives nullopt. Letter case is kept here; lookups fold
// it later.
std::optional<std::string> Normalise(const char* subKey) {
    std::string path;
    std::stringstream segments(subKey ? subKey : "");
    for (std::string segment; std::getline(segments, segment, '\\');) {
        if (segment.empty()) continue;
        if (segment.size() > 255) return std::nullopt;
        if (!path.empty()) path += '\\';
        path += segment;
    }
    return path;
}

// Leaves out the separator when either side is empty, which keeps paths in the normalised form
// that KeyObject promises.
std::string Join(const std::string& base, const std::string& sub) {
    if (base.empty()) return sub;
    if (sub.empty()) return base;
    return base + '\\' + sub;
}

// The key a handle and a sub-key name; nullopt for a bad handle (ERROR_INVALID_HANDLE) or name.
struct Target {
    int hive = 0;
    std::string path;
    REGSAM access = 0;
};

// Sets error only on failure, so callers start it at ERROR_SUCCESS. The handle is examined before
// the sub-key name, and a bad handle therefore wins when both are wrong.
std::optional<Target> Resolve(HKEY key, const char* subKey, LSTATUS& error) {
    Target target;
    const auto raw = reinterpret_cast<ULONG_PTR>(key);
    // For example 0x80000002 gives index 2, HKEY_LOCAL_MACHINE.
    if (raw >= 0x80000000u && raw < 0x80000000u + kHiveCount) {
        target.hive = static_cast<int>(raw - 0x80000000u);
        // A root handle is never opened with an access mask, so it gets full access and passes the
        // checks in the value calls.
        target.access = KEY_ALL_ACCESS;
    } else {
        std::lock_guard<std::mutex> lock(g_handlesMutex);
        auto* object = reinterpret_cast<KeyObject*>(key);
        // The pointer is only compared with the live ones here. A closed or made-up handle is
        // refused before anything is read through it.
        if (!g_handles.count(object)) {
            error = ERROR_INVALID_HANDLE;
            return std::nullopt;
        }
        target = {object->hive, object->path, object->access};
    }
    const auto sub = Normalise(subKey);
    if (!sub) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    target.path = Join(target.path, *sub);
    return target;
}

// ProductFolder creates a missing folder, so even a call that only reads leaves the registry
// folder in place.
std::filesystem::path StoreFile(int hive) {
    return win32::ProductFolder("registry") / (std::string(kHiveNames[hive]) + ".json");
}

// FromHex takes digits in pairs and converts them with std::stoi, which throws on a non-digit.
// Checking length and digits here keeps that from happening later. Empty text passes: it is a
// value of zero bytes.
bool IsHex(const std::string& text) {
    if (text.size() % 2 != 0) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Every value of a "values" object well formed: {"name": text, "type": unsigned, "data": hex}.
bool ValidValues(const Json::Value& values) {
    // The object test comes first because JsonCpp throws when a member is looked up by name in,
    // say, a string or a number.
    if (!values.isObject()) return false;
    for (const auto& name : values.getMemberNames()) {
        const Json::Value& value = values[name];
        if (!value.isObject() || !value["name"].isString() || !value["type"].isUInt() ||
            !value["data"].isString() || !IsHex(value["data"].asString()))
            return false;
    }
    return true;
}

// Whether a parsed store has the shape the calls read, so no later access can throw.
bool ValidStore(const Json::Value& store) {
    // Both "keys" and "rootValues" may be absent, but one that is present must be well formed. A
    // single bad value makes the whole store count as damaged.
    if (!store.isObject()) return false;
    if (store.isMember("keys")) {
        const Json::Value& keys = store["keys"];
        if (!keys.isObject()) return false;
        for (const auto& path : keys.getMemberNames()) {
            const Json::Value& key = keys[path];
            if (!key.isObject() || !key["name"].isString() || !ValidValues(key["values"]))
                return false;
        }
    }
    return !store.isMember("rootValues") || ValidValues(store["rootValues"]);
}

// The store of one root key: "keys" maps the lower-case path to {"name", "values"}; "values"
// maps the lower-case value name to {"name", "type", "data" (hex)}. Text that is not JSON, too
// deeply nested for the parser, or not of that shape is a damaged store (ERROR_INVALID_DATA).
bool Parse(const std::string& text, int hive, Json::Value& store) {
    // Starting from an empty object makes empty text a valid store without keys.
    store = Json::Value(Json::objectValue);
    if (!text.empty()) {
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        bool parsed = false;
        try {
            parsed = Json::parseFromStream(builder, in, &store, &errors);
        } catch (const std::exception& e) {
            errors = e.what();
        }
        if (!parsed || !ValidStore(store)) {
            // The parser reports nothing when the JSON itself was fine, so a wrong shape needs its
            // own message.
            if (parsed) errors = "unexpected entries";
            QX_LOG("ERROR: The registry store of %s is damaged: %s", kHiveNames[hive],
                   errors.c_str());
            store = Json::Value(Json::objectValue);
            return false;
        }
    }
    // After this, callers can index "keys" without testing for it.
    if (!store["keys"].isObject()) store["keys"] = Json::Value(Json::objectValue);
    // Added in memory on each parse, so the key can be opened before any store file holds it. It
    // reaches the file only when some other change is written.
    if (hive == kClassesRoot && !store["keys"].isMember("applications")) {
        Json::Value& applications = store["keys"]["applications"];  // present on every system
        applications["name"] = "Applications";
        applications["values"] = Json::Value(Json::objectValue);
    }
    return true;
}

std::string Serialise(const Json::Value& store) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    return Json::writeString(builder, store) + "\n";
}

// The empty path is the root key itself, which has no entry under "keys" and always exists.
bool KeyExists(const Json::Value& store, const std::string& path) {
    return path.empty() || store["keys"].isMember(os::ToLower(path));
}

// The trailing backslash in the prefix matters: "a\" matches "a\b" but not the sibling "ab".
bool HasSubkeys(const Json::Value& store, const std::string& path) {
    const std::string prefix = path.empty() ? std::string() : os::ToLower(path) + "\\";
    for (const auto& name : store["keys"].getMemberNames())
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// High half first, so the byte 0x1F becomes "1f". With size 0 the data pointer is not touched and
// may be null.
std::string ToHex(const BYTE* data, DWORD size) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

std::vector<BYTE> FromHex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Cuts the text at the first NUL, since string data is usually stored with its terminator. Without
// a NUL, find gives npos and substr keeps everything.
std::string StringValue(const Json::Value& value) {
    const auto bytes = FromHex(value["data"].asString());
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

// The URL protocols that the classes root registers, by scheme.
std::map<std::string, win32::UrlHandler> UrlHandlers(const Json::Value& store) {
    std::map<std::string, win32::UrlHandler> handlers;
    const Json::Value& keys = store["keys"];
    for (const auto& lower : keys.getMemberNames()) {
        // A scheme is a key directly below the root, so deeper paths are skipped.
        if (lower.find('\\') != std::string::npos) continue;
        const Json::Value& key = keys[lower];
        // The presence of the value is enough; its data is not looked at.
        if (!key["values"].isMember("url protocol")) continue;
        const std::string commandPath = lower + "\\shell\\open\\command";
        // The empty name is a key's default value. Without a command there is nothing to launch,
        // so the scheme does not count as registered.
        if (!keys.isMember(commandPath) || !keys[commandPath]["values"].isMember("")) continue;
        win32::UrlHandler handler;
        handler.command = StringValue(keys[commandPath]["values"][""]);
        if (key["values"].isMember("")) handler.description = StringValue(key["values"][""]);
        const std::string iconPath = lower + "\\defaulticon";
        if (keys.isMember(iconPath) && keys[iconPath]["values"].isMember(""))
            handler.handlerPath = StringValue(keys[iconPath]["values"][""]);
        // Uses the spelling the key was created with rather than the lower-case path.
        handlers[key["name"].asString()] = handler;
    }
    return handlers;
}

// Runs a change of one root key's store under its lock. change returns ERROR_SUCCESS to write,
// anything else to leave the store as it was; changed = false skips the write.
LSTATUS Change(int hive, const std::function<LSTATUS(Json::Value&, bool& changed)>& change) {
    LSTATUS result = ERROR_SUCCESS;
    bool changed = false;
    bool ran = false;  // the edit ran: the store could be locked and read
    // Taken inside the edit, before and after the change, and compared once the store is written.
    // They stay empty for the other root keys.
    std::map<std::string, win32::UrlHandler> handlersBefore, handlers;
    const bool written = win32::EditFileLocked(
        StoreFile(hive),
        [&](std::string& text) {
            ran = true;
            Json::Value store;
            if (!Parse(text, hive, store)) {
                result = ERROR_INVALID_DATA;
                return false;
            }
            // Must come before change, which modifies the store in place.
            if (hive == kClassesRoot) handlersBefore = UrlHandlers(store);
            result = change(store, changed);
            if (result != ERROR_SUCCESS || !changed) return false;
            text = Serialise(store);
            if (hive == kClassesRoot) handlers = UrlHandlers(store);
            return true;
        },
        0600);
    // A store that could not even be locked or read was never changed: that is a failure,
    // never a success with nothing written.
    if (!ran) return ERROR_ACCESS_DENIED;
    // Covers a refused change and one with nothing to do, such as creating a key that already
    // exists. Neither wrote the file, and that is not a failure in itself.
    if (result != ERROR_SUCCESS || !changed) return result;
    // A change was wanted and made in memory, but the file was not replaced.
    if (!written) return ERROR_ACCESS_DENIED;
    // The desktop entries are what makes a URL protocol work on this desktop.
    if (hive == kClassesRoot &&
        !win32::SyncUrlHandlerEntries(win32::UrlHandlerEntryFolder(), win32::MimeAppsListFile(),
                                      handlersBefore, handlers))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Reads one root key's store; false with result set when it cannot.
bool Read(int hive, Json::Value& store, LSTATUS& result) {
    const auto text = win32::ReadWholeFile(StoreFile(hive));
    if (!text) {
        result = ERROR_ACCESS_DENIED;
        return false;
    }
    if (!Parse(*text, hive, store)) {
        result = ERROR_INVALID_DATA;
        return false;
    }
    return true;
}

// Each call makes a separate object, even for the same key, so every handle needs its own
// RegCloseKey.
HKEY NewHandle(const Target& target, REGSAM access) {
    auto* object = new KeyObject{target.hive, target.path, access};
    std::lock_guard<std::mutex> lock(g_handlesMutex);
    g_handles.insert(object);
    return reinterpret_cast<HKEY>(object);
}

}  // namespace

// Resolves the handle with and without the sub-key, adds the missing entries in one locked edit,
// and hands out a handle only after that edit succeeded. On failure the caller's handle stays
// null.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, subKey, error);
    if (!target) return error;
    const auto base = Resolve(key, nullptr, error);
    bool created = false;
    error = Change(target->hive, [&](Json::Value& store, bool& changed) -> LSTATUS {
        // A handle to a deleted key must not bring that key back by creating something below it.
        if (!KeyExists(store, base->path)) return ERROR_KEY_DELETED;
        // Leaves changed false, so opening an existing key does not rewrite the store.
        if (KeyExists(store, target->path)) return ERROR_SUCCESS;
        std::string path;
        std::stringstream segments(target->path);
        // For "A\B\C" this visits "A", "A\B" and "A\B\C". Entries already there keep their values
        // and spelling.
        for (std::string segment; std::getline(segments, segment, '\\');) {
            path = Join(path, segment);
            // Looking up a missing member inserts a null, which is how a new entry is recognised
            // below.
            Json::Value& entry = store["keys"][os::ToLower(path)];
            if (entry.isNull()) {
                entry["name"] = path;
                entry["values"] = Json::Value(Json::objectValue);
            }
        }
        created = changed = true;
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(*target, access);
    return ERROR_SUCCESS;
}

// Only reads the store. An empty sub-key gives a second, independent handle to the same key.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, subKey, error);
    if (!target) return error;
    Json::Value store;
    if (!Read(target->hive, store, error)) return error;
    if (!KeyExists(store, target->path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(*target, access);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD size) {
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, nullptr, error);
    if (!target) return error;
    if (!(target->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Null data is fine with size 0 and stores an empty value.
    if (size > 0 && !data) return ERROR_INVALID_PARAMETER;
    if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8))
        return ERROR_INVALID_PARAMETER;
    const std::string name = valueName ? valueName : "";
    return Change(target->hive, [&](Json::Value& store, bool& changed) -> LSTATUS {
        // The key may have been deleted since the handle was opened. Without this test the lookup
        // below would create a partial entry for it.
        if (!KeyExists(store, target->path)) return ERROR_KEY_DELETED;
        // The root key has no entry under "keys", so its values live in a separate member.
        Json::Value& values = target->path.empty()
                                  ? store["rootValues"]
                                  : store["keys"][os::ToLower(target->path)]["values"];
        // An existing value is replaced completely, including its type and the spelling of its
        // name.
        Json::Value& value = values[os::ToLower(name)];
        value["name"] = name;
        value["type"] = type;
        value["data"] = ToHex(data, size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, nullptr, error);
    if (!target) return error;
    if (!(target->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Json::Value store;
    if (!Read(target->hive, store, error)) return error;
    if (!KeyExists(store, target->path)) return ERROR_KEY_DELETED;
    const Json::Value& values = target->path.empty()
                                    ? store["rootValues"]
                                    : store["keys"][os::ToLower(target->path)]["values"];
    const std::string name = os::ToLower(valueName ? valueName : "");
    if (!values.isObject() || !values.isMember(name)) return ERROR_FILE_NOT_FOUND;
    const auto bytes = FromHex(values[name]["data"].asString());
    // Set before the buffer is checked, so the caller learns the type even with ERROR_MORE_DATA.
    if (type) *type = values[name]["type"].asUInt();
    if (!size) return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // With 5 bytes stored and room for 4, *size becomes 5 and nothing is copied.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, nullptr, error);
    if (!target) return error;
    if (!(target->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string name = os::ToLower(valueName ? valueName : "");
    return Change(target->hive, [&](Json::Value& store, bool& changed) -> LSTATUS {
        if (!KeyExists(store, target->path)) return ERROR_KEY_DELETED;
        Json::Value& values = target->path.empty()
                                  ? store["rootValues"]
                                  : store["keys"][os::ToLower(target->path)]["values"];
        // The lookup above may have added a null "rootValues", but returning an error here drops
        // the edited copy, so it never reaches the file.
        if (!values.isObject() || !values.isMember(name)) return ERROR_FILE_NOT_FOUND;
        values.removeMember(name);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Handles still open on the deleted key stay valid until closed, but value calls through them then
// return ERROR_KEY_DELETED.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, subKey, error);
    if (!target) return error;
    if (target->path.empty()) return ERROR_ACCESS_DENIED;  // a root key stays
    return Change(target->hive, [&](Json::Value& store, bool& changed) -> LSTATUS {
        if (!KeyExists(store, target->path)) return ERROR_FILE_NOT_FOUND;
        if (HasSubkeys(store, target->path)) return ERROR_ACCESS_DENIED;
        store["keys"].removeMember(os::ToLower(target->path));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    LSTATUS error = ERROR_SUCCESS;
    const auto target = Resolve(key, subKey, error);
    if (!target) return error;
    const bool keepKey = !subKey || !*subKey;
    return Change(target->hive, [&](Json::Value& store, bool& changed) -> LSTATUS {
        if (!KeyExists(store, target->path)) return ERROR_FILE_NOT_FOUND;
        const std::string lower = os::ToLower(target->path);
        const std::string prefix = lower.empty() ? std::string() : lower + "\\";
        // getMemberNames returns a copy of the names, so removing members during the loop is fine.
        // For the root key the prefix is empty and every key goes.
        for (const auto& name : store["keys"].getMemberNames())
            if (name.compare(0, prefix.size(), prefix) == 0) store["keys"].removeMember(name);
        if (keepKey) {
            if (lower.empty())
                store["rootValues"] = Json::Value(Json::objectValue);
            else
                store["keys"][lower]["values"] = Json::Value(Json::objectValue);
        } else {
            store["keys"].removeMember(lower);
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key) {
    const auto raw = reinterpret_cast<ULONG_PTR>(key);
    if (raw >= 0x80000000u && raw < 0x80000000u + kHiveCount) return ERROR_SUCCESS;
    auto* object = reinterpret_cast<KeyObject*>(key);
    {
        std::lock_guard<std::mutex> lock(g_handlesMutex);
        // The erase decides who deletes the object: of two closes of one handle, the second finds
        // nothing and gets ERROR_INVALID_HANDLE.
        if (!g_handles.erase(object)) return ERROR_INVALID_HANDLE;
    }
    // No lock is needed any more, because Resolve refuses a pointer that has left the set.
    delete object;
    return ERROR_SUCCESS;
}

namespace win32 {
// Accepts only the fixed root values; a handle from RegOpenKeyExA gives an empty string even when
// it was opened on a root.
std::string RegistryStoreFile(HKEY root) {
    const auto raw = reinterpret_cast<ULONG_PTR>(root);
    if (raw < 0x80000000u || raw >= 0x80000000u + kHiveCount) return {};
    return StoreFile(static_cast<int>(raw - 0x80000000u)).string();
}
}  // namespace win32
