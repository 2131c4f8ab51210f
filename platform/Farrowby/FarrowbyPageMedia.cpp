// The media engine's calls that the page's REST routes make: media names and pictures, the
// microphone mute, feature switches, wheel zoom and telestration.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "Anvelle/Logger.h"
#include "Brisolt/QxPaths.h"
#include "Farrowby/Farrowby.h"
#include "os/Text.h"

namespace {

// Backs the page's media, microphone, feature and telestration calls with state held in Farrowby
// under m_mutex. Commands add themselves to m_calls as text and, where there is a value to keep,
// store it in the same locked step, so a reader sees both or neither; getters and the Simulate
// switches leave no record. The picture path runs from the shown file's name, copied under the
// lock, through a file read without it, to ScaledBmp, which builds a thumbnail from the bytes. The
// lock is not recursive, so methods that call another locking method do so without holding it.
const char* Bool(bool v) {
    return v ? "true" : "false";
}

// Little-endian read. The caller must have checked that four bytes exist at `at`. The top byte is
// widened to unsigned first, because shifting a promoted int by 24 could reach the sign bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void Put32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Nearest-neighbour scaling of an uncompressed 24- or 32-bit BMP to `width` pixels; empty when
// the source is not such a BMP.
std::vector<std::uint8_t> ScaledBmp(const std::vector<std::uint8_t>& src, int width) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header; every fixed-offset read
    // below relies on this check.
    if (src.size() < 54 || src[0] != 'B' || src[1] != 'M') return {};
    const std::uint32_t offset = Le32(src, 10);
    const auto srcWidth = static_cast<std::int32_t>(Le32(src, 18));
    const auto srcHeightSigned = static_cast<std::int32_t>(Le32(src, 22));
    const int bits = Le16(src, 28);
    // Compressed data has no fixed row layout to index, and srcWidth is a divisor further down.
    if ((bits != 24 && bits != 32) || Le32(src, 30) != 0 || srcWidth <= 0 || srcHeightSigned == 0)
        return {};
    const bool bottomUp = srcHeightSigned > 0;
    // A negative height marks rows stored top first. It is widened before negation because the
    // smallest 32-bit value has no positive counterpart.
    const std::int64_t srcHeight =
        bottomUp ? srcHeightSigned : -static_cast<std::int64_t>(srcHeightSigned);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as
    // 16.
    const size_t srcRow = ((static_cast<size_t>(bits) * srcWidth + 31) / 32) * 4;
    // All source rows must be present; the copy loop indexes src without further checks.
    if (offset + srcRow * srcHeight > src.size()) return {};
    // 640x480 scaled to width 160 gives 480 * 160 / 640 = 120 rows. A flat 2000x10 picture at
    // width 100 would round down to 0, hence the minimum of 1.
    const int height = std::max<int>(1, static_cast<int>(srcHeight * width / srcWidth));
    const size_t row = ((24u * width + 31) / 32) * 4;
    // Zero filling also supplies the row padding and the header fields not set below, such as
    // compression 0.
    std::vector<std::uint8_t> out(54 + row * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, 54);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(width));
    // Written positive, so the output is bottom-up whatever the source order, matching the loop's
    // y.
    Put32(out, 22, static_cast<std::uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    Put32(out, 34, static_cast<std::uint32_t>(row * height));
    const int bytesPerPixel = bits / 8;
    for (int y = 0; y < height; ++y) {  // y counts from the bottom row
        const std::int64_t sy = y * srcHeight / height;
        // For a top-down source of 480 rows, output row 0 (the bottom) reads source row 479.
        const std::int64_t srcRowIndex = bottomUp ? sy : srcHeight - 1 - sy;
        for (int x = 0; x < width; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(x) * srcWidth / width;
            const std::uint8_t* p = &src[offset + srcRowIndex * srcRow + sx * bytesPerPixel];
            // Copies the three colour bytes; the fourth byte of a 32-bit pixel is dropped.
            std::memcpy(&out[54 + y * row + x * 3], p, 3);
        }
    }
    return out;
}

}  // namespace

std::filesystem::path Farrowby::GetMediaFolder() const {
    std::lock_guard lock(m_mutex);
    return m_mediaFolder.empty() ? QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false)
                                 : std::filesystem::path(m_mediaFolder);
}

std::filesystem::path Farrowby::GetUniqueMediaSaveName(int mediaFileType) const {
    // Called before any lock is taken here, since GetMediaFolder locks m_mutex itself.
    const std::filesystem::path folder = GetMediaFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Tested separately because create_directories also returns false when the folder already
    // exists.
    if (!std::filesystem::is_directory(folder, ec)) {
        QX_LOG("Media folder %s cannot be used.", folder.string().c_str());
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string stem = std::string(mediaFileType == 2 ? "Movie_" : "Snapshot_") + stamp;
    const char* extension = mediaFileType == 2 ? ".webm" : ".bmp";
    // The stamp has one-second resolution, so later files of the same second get _1, _2 and so on.
    // Nothing is created here: a name counts as taken only once its file exists.
    for (int n = 0; n < 10000; ++n) {
        std::filesystem::path candidate =
            folder / (stem + (n ? "_" + std::to_string(n) : "") + extension);
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
    // Callers also get the empty path when all 10000 names for this second are taken.
    return {};
}

std::vector<std::uint8_t> Farrowby::GetMediaImage() const {
    std::string shown;
    {
        // Only the path is copied under the lock, so reading the file does not hold up the audio
        // threads.
        std::lock_guard lock(m_mutex);
        if (m_mediaIndex >= 0 && m_mediaIndex < static_cast<int>(m_mediaFiles.size()))
            shown = m_mediaFiles[m_mediaIndex];
    }
    // Lower-casing lets ".BMP" match as well.
    const std::string extension = os::ToLower(std::filesystem::path(shown).extension().string());
    if (shown.empty() || extension != ".bmp") return {};
    std::ifstream in(shown, std::ios::binary);
    // A file that cannot be opened yields an empty vector, the same result as no picture.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Farrowby::GetMediaImageThumbnail(int size) const {
    // Checked before the file is read, so a refused size costs no disk access.
    if (size < 1 || size > 1024) return {};
    return ScaledBmp(GetMediaImage(), size);
}

bool Farrowby::SetOsMicrophoneMute(bool mute) {
    std::lock_guard lock(m_mutex);
    // Recorded before the outcome is decided, so a refused attempt still shows in Calls(); the
    // held mute then keeps its old value.
    m_calls.push_back(FarrowbyCall{"SetOsMicrophoneMute", {Bool(mute)}});
    if (!m_osMicMuteApplies) return false;
    m_osMicMute = mute;
    return true;
}

bool Farrowby::GetOsMicrophoneMute() const {
    std::lock_guard lock(m_mutex);
    return m_osMicMute;
}

void Farrowby::SetSaveMediaEncryptedByDefault(bool encrypt) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"SetSaveMediaEncryptedByDefault", {Bool(encrypt)}});
    m_encryptMediaByDefault = encrypt;
}

bool Farrowby::ShouldAutoRecordRemoteVideo() const {
    std::lock_guard lock(m_mutex);
    return m_autoRecordRemoteVideo;
}

bool Farrowby::SupportsFeature(int feature) const {
    std::lock_guard lock(m_mutex);
    // Looked up with find, as operator[] would insert an entry and cannot be used in a const
    // method. A feature never set counts as unsupported.
    const auto it = m_features.find(feature);
    return it != m_features.end() && it->second;
}

void Farrowby::ChildViewWheelZoomHander(int delta) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"ChildViewWheelZoomHander", {std::to_string(delta)}});
}

std::string Farrowby::GetTelestrationActiveTool(bool isMain) const {
    std::lock_guard lock(m_mutex);
    // The bool is the array index: false is 0, true is 1.
    return m_telestration[isMain].tool;
}

void Farrowby::SetTelestrationActiveTool(bool isMain, const std::string& tool) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"SetTelestrationActiveTool", {Bool(isMain), tool}});
    m_telestration[isMain].tool = tool;
}

std::string Farrowby::GetTelestrationBrushSize(bool isMain) const {
    std::lock_guard lock(m_mutex);
    return m_telestration[isMain].brushSize;
}

void Farrowby::SetTelestrationBrushSize(bool isMain, const std::string& size) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"SetTelestrationBrushSize", {Bool(isMain), size}});
    m_telestration[isMain].brushSize = size;
}

// Only recorded; the tool and brush size held for that video stay as they are.
void Farrowby::ChooseTelestrationColor(bool isMain) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"ChooseTelestrationColor", {Bool(isMain)}});
}

void Farrowby::ShowInLargeView(bool isMain) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"ShowInLargeView", {Bool(isMain)}});
}

void Farrowby::ClearTelestration(bool isMain) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(FarrowbyCall{"ClearTelestration", {Bool(isMain)}});
}

void Farrowby::SimulateAutoRecordRemoteVideo(bool autoRecord) {
    std::lock_guard lock(m_mutex);
    m_autoRecordRemoteVideo = autoRecord;
}

void Farrowby::SimulateFeature(int feature, bool supported) {
    std::lock_guard lock(m_mutex);
    m_features[feature] = supported;
}

// Affects later SetOsMicrophoneMute calls only; a mute already applied stays in force.
void Farrowby::SimulateOsMicrophoneMuteResult(bool applied) {
    std::lock_guard lock(m_mutex);
    m_osMicMuteApplies = applied;
}
