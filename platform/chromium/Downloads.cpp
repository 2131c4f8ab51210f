// Downloads a page starts: Chromium writes the bytes into a folder of the engine's own, under a
// name of its choosing (the download's id), and reports the start and the progress; the
// client's download handler decides on the UI thread (CanDownload, OnBeforeDownload) and hears
// the progress (OnDownloadUpdated). A download the handler names a place for is moved there once
// complete, exactly once; one it refuses is cancelled and its bytes removed. Where the handler
// asks for the Save dialog, which the engine has not, the file never replaces one already there:
// it takes the first free name beside the one asked for ("report (1).pdf"), as a person saving
// it would. A download larger than kMaxDownloadBytes is refused as soon as its size or its
// bytes so far pass the bound, and leaves nothing on disk.

#include <atomic>
#include <map>
#include <mutex>

#include "Anvelle/Logger.h"
#include "chromium/BrowserCallbacks.h"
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
    bool freeName = false;   // the handler asked for the dialog: never over a file there
    std::string chromeFile;  // where Chromium put them, once complete
    bool finished = false;   // moved into place and reported complete
};

std::mutex g_mutex;
std::map<std::string, Download> g_downloads;  // by Chromium's id of the download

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

// The bytes go to `to`: over what is there, or (freeName) under the first free name beside it.
// The path they took, or empty (logged) when they could not be written there.
std::string Place(ChromiumEngine* engine, const std::string& from, const std::string& to,
                  bool freeName) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    if (freeName) {
        const std::filesystem::path taken = os::MoveToFreeName(from, to);
        if (taken.empty()) {
            ec.assign(errno, std::generic_category());
            RemoveQuietly(from);
        } else {
            return taken.string();
        }
    } else {
        ec.clear();
        std::filesystem::rename(from, to, ec);
        if (ec) {
            // Another file system: copied, then the engine's copy goes.
            ec.clear();
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                       ec);
            RemoveQuietly(from);
        }
        if (!ec) return to;
    }
    engine->Log("ERROR: a download could not be written to " + to + ": " + ec.message());
    return {};
}

// UI thread: the bytes go where the handler said, and it hears that the download is complete.
void Finish(ChromiumEngine* engine, const std::string& guid) {
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    std::string from, to;
    bool freeName = false;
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
        freeName = it->second.freeName;
        g_downloads.erase(it);
    }
    if (to.empty()) {
        RemoveQuietly(from);
        return;
    }
    const std::string placed = Place(engine, from, to, freeName);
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
    void Continue(const CefString& downloadPath, bool showDialog) override {
        if (m_answered.exchange(true)) return;
        std::string path = downloadPath.ToString();
        // The engine chooses when the handler does not: the suggested file name in the
        // engine's folder. No dialog is shown (the station has none): the path the handler
        // named is the dialog's proposal, which a person would have had to confirm before
        // replacing a file, so the download takes a free name beside it instead.
        if (path.empty())
            path = (DownloadFolder({}) / std::filesystem::path(m_name).filename()).string();
        Decide(path, showDialog);
    }
    // Not continued by the time the handler has returned false, or dropped unanswered.
    void Refuse() {
        if (!m_answered.exchange(true)) Decide({}, false);
    }
    ~BeforeDownload() override { Refuse(); }

private:
    void Decide(const std::string& path, bool freeName) {
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = g_downloads.find(m_guid);
            if (it == g_downloads.end()) return;
            it->second.decided = true;
            it->second.path = path;
            it->second.freeName = freeName;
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
    static std::atomic<uint32_t> ids{1};
    CefRefPtr<Item> item = new Item(ids++, url, name);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_downloads[guid] = {browser, item};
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
    CefRefPtr<ChromiumBrowser> browser;
    CefRefPtr<Item> item;
    bool report = false, finish = false, tooLarge = false;
    std::string chromeFile = ChromeFileOf(guid);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_downloads.find(guid);
        if (it == g_downloads.end()) {
            // A download refused or dropped earlier: Chromium's bytes go with it, also when
            // Chromium finished it before the cancel reached it.
            if (state == "canceled" || state == "completed") RemoveQuietly(chromeFile);
            return;
        }
        Download& download = it->second;
        download.item->SetBytes(received, total);
        browser = download.browser;
        item = download.item;
        if (state == "completed") chromeFile = params.get("filePath", chromeFile).asString();
        if (state != "canceled" && (received > kMaxDownloadBytes || total > kMaxDownloadBytes)) {
            tooLarge = true;
            item->SetState(Item::State::kCanceled);
            report = download.decided && !download.path.empty();
            g_downloads.erase(it);
        } else if (state == "completed") {
            download.chromeFile = chromeFile;
            finish = download.decided;
        } else if (state == "canceled") {
            item->SetState(Item::State::kCanceled);
            report = download.decided && !download.path.empty();
            g_downloads.erase(it);
        } else {
            report = download.decided && !download.path.empty();
        }
    }
    if (tooLarge) {
        engine->Log("Download refused: larger than " +
                    std::to_string(kMaxDownloadBytes / (1024 * 1024)) + " MiB (" +
                    os::LoggableUrl(item->GetURL().ToString()) + ").");
        if (state != "completed") Cancel(engine, guid);
        RemoveQuietly(chromeFile);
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
    }
    for (auto& [guid, download] : dropped) RemoveQuietly(download.chromeFile);
}

}  // namespace chromium_engine
