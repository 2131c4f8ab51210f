/*
 * Hands out the bytes of resource files under the product root. FindResourceA only records the
 * file in a table, and LoadResource reads it once, so SizeofResource gives 0 until the load is
 * done. One mutex guards the table and the bytes.
 */
#include "win32/Resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/ProductRoot.h"

struct ResourceInfo {
    std::filesystem::path file;
    std::vector<char> bytes;
    bool loaded = false;
};

namespace {
std::mutex g_mutex;  // guards g_resources and each entry's bytes
std::map<std::filesystem::path, std::unique_ptr<ResourceInfo>> g_resources;

bool SafePart(LPCSTR text) {
    // Both parts become path components, so a slash or a dot name that would lead out of the
    // type's folder is refused.
    return text && *text && !std::strchr(text, '/') && std::strcmp(text, "..") != 0 &&
           std::strcmp(text, ".") != 0;
}
}  // namespace

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
    if (!SafePart(name) || !SafePart(type)) return nullptr;
    const std::filesystem::path file =
        win32::ProductRoot() / "programs" / "resources" / type / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    std::lock_guard lock(g_mutex);
    // The same path gives the same handle, and the unique_ptr keeps its address fixed as the map
    // grows.
    auto& entry = g_resources[file];
    if (!entry) entry = std::make_unique<ResourceInfo>(ResourceInfo{file, {}, false});
    return entry.get();
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    std::lock_guard lock(g_mutex);
    if (!resource->loaded) {
        std::ifstream in(resource->file, std::ios::binary);
        if (!in) return nullptr;
        resource->bytes.assign(std::istreambuf_iterator<char>(in), {});
        resource->loaded = true;
    }
    // An empty file can leave data() null, so the entry's own address stands in and null still
    // means failure.
    return resource->bytes.data() ? resource->bytes.data() : static_cast<void*>(resource);
}

LPVOID LockResource(HGLOBAL loaded) {
    return loaded;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) return 0;
    std::lock_guard lock(g_mutex);
    return static_cast<DWORD>(resource->bytes.size());
}
