/*
 * Keeps fleet posts that could not be sent as small JSON files and sends them later.
 * StorePendingPost writes one file per post, and a flush lists them by name, claims each, posts
 * it, then deletes it or puts it back. One atomic flag diverts new posts to the store, and a
 * counter of background flushes lets Shutdown wait for them.
 */
#include "Hobrin/HobrinPendingPosts.h"

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Anvelle/Logger.h"
#include "Anvelle/ThreadPool.h"
#include "Brisolt/QxPaths.h"
#include "Hobrin/Hobrin.h"
#include "win32/LockedFile.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_postsGoToStore{false};
std::atomic<unsigned> g_fileCounter{0};

std::mutex g_flushMutex;  // guards g_flushesInFlight
std::condition_variable g_flushDone;
int g_flushesInFlight = 0;

constexpr const char* kPostSuffix = ".post";

fs::path StoreFolder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_MONITOR, false) / "pending";
}

// Names sort by the time of storing, so a flush sends the oldest first.
std::string NewFileName() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    char name[96];
    // The zero-padded time makes text order equal time order: unpadded, "10" would sort before
    // "9". The process id and the counter keep names distinct when two posts share a timestamp.
    std::snprintf(name, sizeof name, "%020lld-%d-%u%s", static_cast<long long>(ns),
                  static_cast<int>(::getpid()), g_fileCounter.fetch_add(1), kPostSuffix);
    return name;
}

std::vector<fs::path> StoredFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    // A store folder that does not exist yet gives an empty list through ec. Claimed files are
    // passed over, since "x.post.sending-42" has the extension ".sending-42".
    for (const auto& entry : fs::directory_iterator(StoreFolder(), ec))
        if (entry.path().extension() == kPostSuffix) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool Parse(const std::string& text, hobrin::PendingPost& post) {
    Json::Value json;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // The object check must come before the member lookups, which jsoncpp rejects on an array or a
    // plain value. A missing member reads as null and so fails the string tests below.
    if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors) || !json.isObject())
        return false;
    if (!json["path"].isString() || !json["body"].isString() || !json["contentType"].isString())
        return false;
    post = {json["path"].asString(), json["body"].asString(), json["contentType"].asString()};
    return true;
}

// Sends every stored post. Each file is claimed by renaming it first, so two processes that
// flush at once never send the same post twice.
int FlushNow() {
    int delivered = 0;
    for (const fs::path& file : StoredFiles()) {
        fs::path claimed = file;
        claimed += ".sending-" + std::to_string(::getpid());
        std::error_code ec;
        fs::rename(file, claimed, ec);
        if (ec) continue;  // another process took it
        hobrin::PendingPost post;
        const auto text = win32::ReadWholeFile(claimed);
        // A file that cannot be read or parsed is deleted, or it would fail again in every flush.
        if (!text || !Parse(*text, post)) {
            QX_LOG("ERROR: Dropping unreadable pending fleet post %s", file.filename().c_str());
            fs::remove(claimed, ec);
            continue;
        }
        HobrinResponseInfo info;
        if (hobrin::Post(post.path, post.body, post.contentType, 0, info)) {
            ++delivered;
            fs::remove(claimed, ec);
        } else {
            // Getting its old name back makes the post visible to StoredFiles again and, as the
            // name holds the time, keeps its place in the order.
            fs::rename(claimed, file, ec);  // stays for the next flush
        }
    }
    return delivered;
}

}  // namespace

bool hobrin::PostsGoToStore() {
    return g_postsGoToStore.load();
}

bool hobrin::StorePendingPost(const PendingPost& post) {
    Json::Value json;
    json["path"] = post.path;
    json["body"] = post.body;
    json["contentType"] = post.contentType;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, json);
    // Bodies can carry user names: the store is the user's alone.
    const bool ok = win32::EditFileLocked(
        StoreFolder() / NewFileName(),
        [&](std::string& content) {
            content = text;
            return true;
        },
        0600);
    if (!ok)
        QX_LOG("ERROR: Could not keep the failed fleet post to %s for later.", post.path.c_str());
    return ok;
}

void Hobrin::ForceCacheFailurePosts() {
    g_postsGoToStore = true;
}

int Hobrin::FlushPendingFailurePosts(bool background, bool force) {
    // force works because FlushNow calls Post directly, and Post does not look at this flag.
    if (g_postsGoToStore && !force) return 0;
    if (!background) return FlushNow();
    {
        std::lock_guard<std::mutex> lock(g_flushMutex);
        // Counted before the task is queued, not inside it, so a Shutdown that starts in between
        // still waits for this flush.
        ++g_flushesInFlight;
    }
    const bool queued = ThreadPool::AddToThreadPool([] {
        struct Done {  // also when the flush throws, so Shutdown never waits forever
            ~Done() {
                std::lock_guard<std::mutex> lock(g_flushMutex);
                --g_flushesInFlight;
                g_flushDone.notify_all();
            }
        } done;
        FlushNow();
    });
    if (!queued) {
        std::lock_guard<std::mutex> lock(g_flushMutex);
        --g_flushesInFlight;
        QX_LOG("%s", "ERROR: Could not queue the flush of pending fleet posts.");
    }
    return 0;
}

size_t Hobrin::PendingFailurePostCount() {
    return StoredFiles().size();
}

// The flag is set first, so new events and cacheable queries go to the store and unforced flushes
// return at once; then the running ones are awaited. The wait releases g_flushMutex while it
// sleeps, which the finishing task needs to lower the counter.
void Hobrin::Shutdown() {
    g_postsGoToStore = true;
    std::unique_lock<std::mutex> lock(g_flushMutex);
    g_flushDone.wait(lock, [] { return g_flushesInFlight == 0; });
    QX_LOG("Fleet monitor shut down; %zu post(s) wait for the next run.", StoredFiles().size());
}
