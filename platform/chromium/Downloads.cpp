// Downloads a page starts: Chromium writes the bytes into a folder of the engine's own, under a
// name of its choosing (the download's id), and reports the start and the progress; the
// client's download handler decides on the UI thread (CanDownload, OnBeforeDownload) and hears
// the progress (OnDownloadUpdated). A download the handler names a place for is moved there once
// complete, exactly once; one it refuses is cancelled and its bytes removed. A download never
// replaces a file: it takes the name the handler gave if that is still free when it is moved
// there, else the first free one beside it ("report (1).pdf"), claimed atomically, so two
// downloads given the same name (two snapshots at one instant) keep two files. Where the handler
// asks for the Save dialog, which the engine has not, that is what a person saving it would get.
// No size is too large as such: a download is refused when it would leave a disk it is written
// to (the engine's folder's, and its place's) with less than kDownloadDiskFloorBytes free,
// judged before from its announced size and while it arrives from the disks themselves; a
// refused download leaves nothing on disk.

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "Anvelle/Logger.h"
#include "chromium/BrowserCallbacks.h"
#include "os/DiskSpace.h"
#include "os/FreeName.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {

class Item : public CefDownloadItem {
public:
    Item(uint32_t id, std::string url, std::string name)
        : m_id(id), m_url(std::move(url)), m_name(std::move(name)) {}

    bool IsValid() override { return true; }
    bool IsInProgress() override { return m_state == State::kInProgress; }
    bool IsComplete() override { return m_state == State::kComplete; }
    bool IsCanceled() override { return m_state == State::kCanceled; }
    int64_t GetReceivedBytes() override { return m_received; }
    int64_t GetTotalBytes() override { return m_total; }
    uint32_t GetId() override { return m_id; }
    CefString GetURL() override { return m_url; }
    CefString GetOriginalUrl() override { return m_url; }
    CefString GetFullPath() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fullPath;
    }
    CefString GetSuggestedFileName() override { return m_name; }
    CefString GetMimeType() override { return ""; }

    enum class State { kInProgress, kComplete, kCanceled };
    void SetState(State state) { m_state = state; }
    void SetBytes(int64_t received, int64_t total) {
        m_received = received;
        m_total = total;
    }
    void SetFullPath(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fullPath = path;
    }

private:
    const uint32_t m_id;
    const std::string m_url;
    const std::string m_name;
    std::atomic<State> m_state{State::kInProgress};
    std::atomic<int64_t> m_received{0};
    std::atomic<int64_t> m_total{-1};
    std::mutex m_mutex;
    std::string m_fullPath;
    IMPLEMENT_REFCOUNTING(Item);
};

// One download from its start until it is complete in its place, or cancelled.
struct Download {
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    bool decided = false;    // the handler has answered OnBeforeDownload
    std::string path;        // where the handler wants the bytes; empty: cancelled
    std::string chromeFile;  // where Chromium put them, once complete
    bool finished = false;   // moved into place and reported complete
};

std::mutex g_mutex;
std::map<std::string, Download> g_downloads;  // by Chromium's id of the download
// The room watch of the running downloads (under g_mutex): whether one is due, and which round
// of the engine it belongs to (a watch of an engine that has ended stops).
bool g_watching = false;
unsigned g_watchRound = 0;

CefRefPtr<CefDownloadHandler> HandlerOf(CefRefPtr<ChromiumBrowser> browser) {
    CefRefPtr<CefClient> client = browser ? browser->GetClient() : nullptr;
    return client ? client->GetDownloadHandler() : nullptr;
}

void Cancel(ChromiumEngine* engine, const std::string& guid) {
    Json::Value params;
    params["guid"] = guid;
    engine->Pipe().Send("Browser.cancelDownload", params);
}

void RemoveQuietly(const std::string& file) {
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove(file, ec);
}

// Where Chromium writes a download's bytes while it runs: the file named by its id.
std::string ChromeFileOf(const std::string& guid) {
    return (DownloadFolder({}) / guid).string();
}

// The bytes go to `to` if nothing is there when they arrive, else to the first free name beside
// it. The path they took, or empty (logged) when they could not be written there.
std::string Place(ChromiumEngine* engine, const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    const std::filesystem::path taken = os::MoveToFreeName(from, to);
    if (!taken.empty()) return taken.string();
    ec.assign(errno, std::generic_category());
    RemoveQuietly(from);
    engine->Log("ERROR: a download could not be written to " + to + ": " + ec.message());
    return {};
}

// The folder whose disk a download would leave under the floor, or empty while every disk it is
// written to keeps it. The engine's folder holds what has arrived (the disk's room counts it
// already) and takes what is still announced; a place on another disk takes all of it, at the
// latest once complete. A disk that cannot be read refuses nothing.
std::string FolderWithoutRoom(const std::string& place, int64_t received, int64_t total) {
    const auto floor = static_cast<std::uint64_t>(kDownloadDiskFloorBytes);
    const std::filesystem::path engineFolder = DownloadFolder({});
    const os::DiskSpace engine = os::SpaceAt(engineFolder);
    const auto toCome = static_cast<std::uint64_t>(std::max<int64_t>(total - received, 0));
    if (engine.known && engine.available < floor + toCome) return engineFolder.string();
    if (place.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(place).parent_path();
    const os::DiskSpace there = os::SpaceAt(folder);
    if (!there.known || (engine.known && there.device == engine.device)) return {};
    const auto all = static_cast<std::uint64_t>(std::max<int64_t>({total, received, 0}));
    return there.available < floor + all ? folder.string() : std::string();
}

void LogNoRoom(ChromiumEngine* engine, const std::string& folder, const std::string& url) {
    engine->Log("Download refused: it would leave less than " +
                std::to_string(kDownloadDiskFloorBytes / (1024 * 1024)) +
                " MiB free on the disk of " + folder + " (" + os::LoggableUrl(url) + ").");
}

// A download that would leave a disk without room: Chromium stops it, its bytes go, and the
// handler hears it cancelled when it had named a place for it.
void RefuseForRoom(ChromiumEngine* engine, const std::string& guid, const std::string& folder) {
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    bool report = false;
    std::string chromeFile = ChromeFileOf(guid);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_downloads.find(guid);
        if (it == g_downloads.end() || it->second.finished) return;
        browser = it->second.browser;
        item = it->second.item;
        report = it->second.decided && !it->second.path.empty();
        if (!it->second.chromeFile.empty()) chromeFile = it->second.chromeFile;
        item->SetState(Item::State::kCanceled);
        g_downloads.erase(it);
    }
    LogNoRoom(engine, folder, item->GetURL().ToString());
    Cancel(engine, guid);
    RemoveQuietly(chromeFile);
    if (report)
        engine->Post(TID_UI, [browser, item] {
            if (auto handler = HandlerOf(browser))
                handler->OnDownloadUpdated(browser, item, nullptr);
        });
}

// Chromium reports a download's bytes only every half second or so, in which a fast one writes
// hundreds of MiB: while downloads run, their disks are looked at more often than that.
constexpr auto kRoomWatchPeriod = std::chrono::milliseconds(100);

void WatchRoom(ChromiumEngine* engine, unsigned round) {
    std::vector<std::tuple<std::string, std::string, int64_t, int64_t>> running;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (round != g_watchRound) return;
        if (g_downloads.empty()) {
            g_watching = false;
            return;
        }
        for (const auto& [guid, download] : g_downloads)
            if (download.chromeFile.empty())
                running.emplace_back(guid, download.decided ? download.path : std::string(),
                                     download.item->GetReceivedBytes(),
                                     download.item->GetTotalBytes());
    }
    for (const auto& [guid, place, received, total] : running) {
        const std::string folder = FolderWithoutRoom(place, received, total);
        if (!folder.empty()) RefuseForRoom(engine, guid, folder);
    }
    if (!engine->Post(
            TID_FILE_BACKGROUND, [engine, round] { WatchRoom(engine, round); }, kRoomWatchPeriod)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (round == g_watchRound) g_watching = false;  // the engine has ended
    }
}

// Under g_mutex.
void StartWatchingRoom(ChromiumEngine* engine) {
    if (g_watching) return;
    const unsigned round = g_watchRound;
    g_watching = engine->Post(
        TID_FILE_BACKGROUND, [engine, round] { WatchRoom(engine, round); }, kRoomWatchPeriod);
}

// UI thread: the bytes go where the handler said, and it hears that the download is complete.
void Finish(ChromiumEngine* engine, const std::string& guid) {
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    std::string from, to;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_downloads.find(guid);
        if (it == g_downloads.end() || it->second.finished || !it->second.decided ||
            it->second.chromeFile.empty())
            return;
        it->second.finished = true;
        browser = it->second.browser;
        item = it->second.item;
        from = it->second.chromeFile;
        to = it->second.path;
        g_downloads.erase(it);
    }
    if (to.empty()) {
        RemoveQuietly(from);
        return;
    }
    std::error_code ec;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(from, ec));
    const std::string noRoom = ec ? std::string() : FolderWithoutRoom(to, size, size);
    std::string placed;
    if (noRoom.empty()) {
        placed = Place(engine, from, to);
    } else {
        LogNoRoom(engine, noRoom, item->GetURL().ToString());
        RemoveQuietly(from);
    }
    if (placed.empty()) {
        item->SetState(Item::State::kCanceled);
    } else {
        item->SetFullPath(placed);
        item->SetState(Item::State::kComplete);
    }
    if (auto handler = HandlerOf(browser)) handler->OnDownloadUpdated(browser, item, nullptr);
}

class BeforeDownload : public CefBeforeDownloadCallback {
public:
    BeforeDownload(ChromiumEngine* engine, std::string guid, std::string name)
        : m_engine(engine), m_guid(std::move(guid)), m_name(std::move(name)) {}
    // No dialog is shown (the station has none), whether the handler asks for one or not: the
    // path it names is a proposal, free when it was named, and the download never replaces
    // what is there by the time it is complete.
    void Continue(const CefString& downloadPath, bool /*showDialog*/) override {
        if (m_answered.exchange(true)) return;
        std::string path = downloadPath.ToString();
        // The engine chooses when the handler does not: the suggested file name in the
        // engine's folder.
        if (path.empty())
            path = (DownloadFolder({}) / std::filesystem::path(m_name).filename()).string();
        Decide(path);
    }
    // Not continued by the time the handler has returned false, or dropped unanswered.
    void Refuse() {
        if (!m_answered.exchange(true)) Decide({});
    }
    ~BeforeDownload() override { Refuse(); }

private:
    void Decide(const std::string& path) {
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = g_downloads.find(m_guid);
            if (it == g_downloads.end()) return;
            it->second.decided = true;
            it->second.path = path;
            complete = !it->second.chromeFile.empty();
        }
        if (path.empty()) Cancel(m_engine, m_guid);
        if (complete || path.empty()) {
            ChromiumEngine* engine = m_engine;
            const std::string guid = m_guid;
            engine->Post(TID_UI, [engine, guid] { Finish(engine, guid); });
        }
    }
    ChromiumEngine* m_engine;
    const std::string m_guid;
    const std::string m_name;
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(BeforeDownload);
};

void Begin(ChromiumEngine* engine, const Json::Value& params) {
    const std::string guid = params["guid"].asString();
    const std::string url = params["url"].asString();
    const std::string name = params["suggestedFilename"].asString();
    const std::string frameId = params["frameId"].asString();
    CefRefPtr<ChromiumBrowser> browser;
    for (auto& candidate : engine->Browsers())
        if (candidate->FindFrame(frameId)) browser = candidate;
    if (!browser || !HandlerOf(browser)) {
        // Not a page of the station's, or a client without a download handler: the engine
        // layer's default is no download.
        engine->Log("Download refused: no download handler for " + os::LoggableUrl(url));
        Cancel(engine, guid);
        return;
    }
    // A disk already at its floor takes no byte more.
    const std::string noRoom = FolderWithoutRoom({}, 0, 0);
    if (!noRoom.empty()) {
        LogNoRoom(engine, noRoom, url);
        Cancel(engine, guid);
        return;
    }
    static std::atomic<uint32_t> ids{1};
    CefRefPtr<Item> item = new Item(ids++, url, name);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_downloads[guid] = {browser, item};
        StartWatchingRoom(engine);
    }
    engine->Post(TID_UI, [engine, browser, item, guid, url, name] {
        CefRefPtr<CefDownloadHandler> handler = HandlerOf(browser);
        CefRefPtr<BeforeDownload> callback = new BeforeDownload(engine, guid, name);
        if (!handler || browser->Closed() || !handler->CanDownload(browser, url, "GET")) {
            callback->Refuse();
            return;
        }
        if (!handler->OnBeforeDownload(browser, item, name, callback)) callback->Refuse();
    });
}

void Progress(ChromiumEngine* engine, const Json::Value& params) {
    const std::string guid = params["guid"].asString();
    const std::string state = params["state"].asString();
    const int64_t received = params["receivedBytes"].asInt64();
    const int64_t total = params["totalBytes"].asInt64();
    std::string chromeFile = ChromeFileOf(guid);
    if (state == "completed") chromeFile = params.get("filePath", chromeFile).asString();
    std::string place;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_downloads.find(guid);
        if (it == g_downloads.end()) {
            // A download refused or dropped earlier: Chromium's bytes go with it, also when
            // Chromium finished it before the cancel reached it.
            if (state == "canceled" || state == "completed") RemoveQuietly(chromeFile);
            return;
        }
        it->second.item->SetBytes(received, total);
        if (state == "completed") it->second.chromeFile = chromeFile;
        if (it->second.decided) place = it->second.path;
    }
    if (state != "canceled") {
        const std::string noRoom = FolderWithoutRoom(place, received, total);
        if (!noRoom.empty()) return RefuseForRoom(engine, guid, noRoom);
    }
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    bool report = false, finish = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_downloads.find(guid);
        if (it != g_downloads.end()) {
            Download& download = it->second;
            browser = download.browser;
            item = download.item;
            report = download.decided && !download.path.empty();
            if (state == "completed") {
                finish = download.decided;
                report = false;
            } else if (state == "canceled") {
                item->SetState(Item::State::kCanceled);
                g_downloads.erase(it);
            }
        }
    }
    if (state == "canceled") RemoveQuietly(chromeFile);
    if (finish) engine->Post(TID_UI, [engine, guid] { Finish(engine, guid); });
    if (report)
        engine->Post(TID_UI, [browser, item] {
            if (auto handler = HandlerOf(browser))
                handler->OnDownloadUpdated(browser, item, nullptr);
        });
}

std::mutex g_folderMutex;
std::filesystem::path g_folder;

}  // namespace

std::filesystem::path DownloadFolder(const std::string& userDataDir) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!userDataDir.empty()) {
        g_folder = std::filesystem::path(userDataDir).parent_path() / "chromium-downloads";
        std::error_code ec;
        std::filesystem::create_directories(g_folder, ec);
        std::filesystem::permissions(g_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    return g_folder;
}

void OnDownloadEvent(ChromiumEngine* engine, const std::string& method, const Json::Value& params) {
    if (method == "Browser.downloadWillBegin")
        Begin(engine, params);
    else if (method == "Browser.downloadProgress")
        Progress(engine, params);
}

void DropDownloads() {
    std::map<std::string, Download> dropped;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        dropped.swap(g_downloads);
        g_watching = false;
        ++g_watchRound;
    }
    for (auto& [guid, download] : dropped) RemoveQuietly(download.chromeFile);
}

}  // namespace chromium_engine
