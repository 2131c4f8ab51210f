// Snapshots that the page saves as downloads, and the packet timing of the session.

#include <filesystem>
#include <limits>

#include "Brisolt/QxPaths.h"
#include "Farrowby/Farrowby.h"
#include "os/FreeName.h"
#include "win32/Clock.h"

namespace {
// The configured folder wins; the media path from QxPaths is used only when none is set.
std::filesystem::path MediaFolderOf(const std::string& configured) {
    return configured.empty() ? QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false)
                              : std::filesystem::path(configured);
}
}  // namespace

// Builds a save path in the media folder, or returns an empty string when that folder cannot be
// had. The suggested extension is dropped: "../x/scan.png" with type 0 leads to the candidate
// "scan.jpg" in the media folder.
std::string Farrowby::GetUniqueMediaSaveName(int mediaType, const std::string& suggestedName) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"GetUniqueMediaSaveName", {std::to_string(mediaType), suggestedName}});
    const std::filesystem::path folder = MediaFolderOf(m_mediaFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error_code overloads report failure without throwing. This test decides, not the result
    // of create_directories, which is also false for a folder that already exists.
    if (!std::filesystem::is_directory(folder, ec)) return {};
    // Only the stem of the suggested name counts: a name from the page never picks the folder.
    std::string stem = std::filesystem::path(suggestedName).filename().stem().string();
    // A name such as ".." survives filename() and stem() unchanged, so it is replaced by a default
    // here.
    if (stem.empty() || stem == "." || stem == "..")
        stem = mediaType == 1 ? "Recording" : "Snapshot";
    const char* extension = mediaType == 1 ? ".mp4" : ".jpg";
    return os::FreeName(folder / (stem + extension)).string();
}

bool Farrowby::FindSharedSnapshots(const std::string& name, bool remove) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"FindSharedSnapshots", {name, remove ? "1" : "0"}});
    for (auto it = m_sharedSnapshots.begin(); it != m_sharedSnapshots.end(); ++it) {
        if (*it != name) continue;
        // Only the first match is erased, so a name added twice can be found again. Erasing
        // invalidates the iterator, which is why the method returns right after it.
        if (remove) m_sharedSnapshots.erase(it);
        return true;
    }
    return false;
}

void Farrowby::InsertMediaFile(const std::string& fullPath, const std::string& suggestedName) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"InsertMediaFile", {fullPath, suggestedName}});
}

std::uint64_t Farrowby::GetTimeSinceLastAudioVideoPacketReceived() const {
    std::lock_guard lock(m_mutex);
    // A negative time marks that no packet has arrived. The answer is then the 32-bit maximum,
    // 4294967295 ms or about 49 days, so it reads as a very long silence.
    if (m_lastPacketMs < 0) return std::numeric_limits<std::uint32_t>::max();
    return GetTickCount64() - static_cast<std::uint64_t>(m_lastPacketMs);
}

void Farrowby::SimulateSharedSnapshot(const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_sharedSnapshots.push_back(name);
}

void Farrowby::SimulatePacketReceived() {
    std::lock_guard lock(m_mutex);
    m_lastPacketMs = static_cast<std::int64_t>(GetTickCount64());
}
