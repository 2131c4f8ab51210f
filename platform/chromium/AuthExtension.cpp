// The station's extension in Chromium: its files, its worker's DevTools session, and what the
// engine asks of it.

#include "chromium/AuthExtension.h"

#include <algorithm>
#include <system_error>

#include "Anvelle/SHA256.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/JsonText.h"
#include "os/File.h"

namespace chromium_engine {
namespace {

constexpr char kWorkerFile[] = "worker.js";
// The worker's binding: only the worker's own global has it.
constexpr char kBinding[] = "stationAuth";
// Work for a worker that does not run waits this long for one to start.
constexpr auto kWorkerBound = std::chrono::seconds(10);

constexpr char kManifest[] = R"({
  "manifest_version": 3,
  "name": "Wardmere station",
  "version": "1",
  "description": "HTTP authentication of the station's pages, answered by the station.",
  "permissions": ["webRequest", "webRequestAuthProvider", "browsingData", "debugger",
                  "contentSettings"],
  "host_permissions": ["<all_urls>"],
  "background": {"service_worker": "worker.js"}
}
)";

// Every challenge goes to the station with the DevTools target of its tab (none for a request
// without one, a service worker's), and waits for the station's answer. Chromium calls the
// listener for a server's and a proxy's challenges alike, whatever the scheme.
constexpr char kWorker[] = R"('use strict';
const waiting = new Map();
let lastId = 0;
const unheard = [];  // what came before the station's binding was there
function tell(message) {
  if (typeof self.stationAuth === 'function') self.stationAuth(JSON.stringify(message));
  else unheard.push(message);
}
function targetOf(tabId) {
  if (tabId < 0) return Promise.resolve('');
  return chrome.debugger.getTargets().then(
      targets => (targets.find(t => t.tabId === tabId) || {}).id || '', () => '');
}
chrome.webRequest.onAuthRequired.addListener((details, callback) => {
  const id = ++lastId;
  waiting.set(id, callback);
  targetOf(details.tabId).then(targetId => tell({
    kind: 'challenge', id, url: details.url, isProxy: details.isProxy,
    scheme: details.scheme || '', realm: details.realm || '',
    host: details.challenger.host, port: details.challenger.port,
    targetId, initiator: details.initiator || ''}));
}, {urls: ['<all_urls>']}, ['asyncBlocking']);
self.stationAnswer = (id, credentials) => {
  const callback = waiting.get(id);
  waiting.delete(id);
  if (callback) callback(credentials ? {authCredentials: credentials} : {cancel: true});
  return Boolean(callback);
};
self.stationForget = origins =>
  chrome.browsingData.remove({origins}, {cookies: true}).then(() => true);
// The station's setting: the hosts of its own pages, whose frames keep their cookies and
// credentials as first parties (Chromium keeps a third party in a frame from both otherwise,
// and hands its challenges to no one), and the hosts whose refusals (401) it watches.
let watcher = null;
self.stationConfigure = config => {
  if (watcher) chrome.webRequest.onCompleted.removeListener(watcher);
  watcher = null;
  if (config.watch.length) {
    watcher = details => {
      if (details.statusCode !== 401 || details.type === 'main_frame' ||
          details.type === 'sub_frame')
        return;
      targetOf(details.tabId).then(targetId => tell({
        kind: 'refused', url: details.url, method: details.method, type: details.type,
        targetId, initiator: details.initiator || ''}));
    };
    chrome.webRequest.onCompleted.addListener(
        watcher, {urls: config.watch.map(host => '*://' + host + '/*')});
  }
  while (unheard.length) tell(unheard.shift());
  return chrome.contentSettings.cookies.clear({}).then(() => Promise.all(config.own.map(
      host => chrome.contentSettings.cookies.set(
          {primaryPattern: '<all_urls>', secondaryPattern: 'https://' + host + '/*',
           setting: 'allow'})))).then(() => true);
};
if (typeof self.stationAuth === 'function') tell({kind: 'ready'});
)";

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

}  // namespace

std::string AuthExtension::IdOf(const std::filesystem::path& folder) {
    // An unpacked extension's id: the first 16 bytes of the SHA-256 of its path, each half-byte
    // written as a letter from 'a' to 'p'.
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    const std::string digest = SHA256::CalculateDigest((ec ? folder : canonical).string());
    std::string id;
    for (size_t i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        id.push_back(static_cast<char>('a' + (byte >> 4)));
        id.push_back(static_cast<char>('a' + (byte & 15)));
    }
    return id;
}

std::vector<std::string> AuthExtension::Prepare(const std::filesystem::path& folder) {
    // Made anew: nothing of an earlier folder (or of whatever stands at its name) is loaded.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    const bool made = std::filesystem::create_directories(folder, ec);
    if (made)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    os::ReplaceOptions ownerOnly;
    ownerOnly.ownerOnly = true;
    if (!made || ec || !os::ReplaceFile(folder / "manifest.json", kManifest, ownerOnly) ||
        !os::ReplaceFile(folder / kWorkerFile, kWorker, ownerOnly)) {
        m_engine->Log("ERROR: the station's extension could not be written to " + folder.string() +
                      (ec ? ": " + ec.message() : std::string()) +
                      "; Chromium answers HTTP authentication without the station.");
        return {};
    }
    const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    // Chromium reads both switches as lists of folders separated by commas.
    if (ec || canonical.string().find(',') != std::string::npos) {
        m_engine->Log("ERROR: the station's extension cannot be loaded from " + folder.string() +
                      " (Chromium takes a comma in its path for a separator); Chromium answers "
                      "HTTP authentication without the station.");
        return {};
    }
    m_workerUrl = "chrome-extension://" + IdOf(canonical) + "/" + kWorkerFile;
    return {"--disable-extensions-except=" + canonical.string(),
            "--load-extension=" + canonical.string()};
}

bool AuthExtension::Attach(const Json::Value& params) {
    const Json::Value& info = params["targetInfo"];
    if (m_workerUrl.empty() || info["type"].asString() != "service_worker" ||
        info["url"].asString() != m_workerUrl)
        return false;
    const std::string session = params["sessionId"].asString();
    // Chromium takes one session's commands in order: the binding is there before the worker
    // runs on, and the worker says it is ready (or is asked, when it ran already).
    // Chromium reports a binding's calls only to a session with the runtime enabled.
    Json::Value binding;
    binding["name"] = kBinding;
    m_engine->Pipe().Send("Runtime.enable", Json::Value(), session);
    m_engine->Pipe().Send("Runtime.addBinding", binding, session);
    m_engine->Pipe().Send("Runtime.runIfWaitingForDebugger", Json::Value(), session);
    std::vector<Waiting> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session = session;
        m_takenVersion = 0;
        waiting.swap(m_waiting);
    }
    SendSetting(session);
    for (auto& work : waiting) RunNow(session, work.expression, std::move(work.done));
    return true;
}

void AuthExtension::Detached(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (sessionId != m_session) return;
    m_session.clear();
    m_takenVersion = 0;
}

void AuthExtension::SendSetting(const std::string& session) {
    std::string expression;
    uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        version = m_settingVersion;
        // Asked before the worker's script has run, it answers false; it says when it has run.
        expression = "self.stationConfigure ? stationConfigure(" + ConfigExpression() + ") : false";
    }
    RunNow(session, expression,
           [this, session, version](const Json::Value& result, const std::string& error) {
               Configured(session, version, result, error);
           });
}

void AuthExtension::Configured(const std::string& session, uint64_t version,
                               const Json::Value& result, const std::string& error) {
    if (!error.empty()) Warn("did not take its setting")(result, error);
    if (!error.empty() || !result.asBool()) return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (session != m_session || version <= m_takenVersion) return;
        first = m_takenVersion == 0;
        m_takenVersion = version;
    }
    m_readyChanged.notify_all();
    if (first) m_engine->Log("The station's extension runs; HTTP authentication goes through it.");
}

bool AuthExtension::WaitUntilReady(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_readyChanged.wait_for(
        lock, bound, [this] { return !m_session.empty() && m_takenVersion == m_settingVersion; });
}

bool AuthExtension::OnBinding(const std::string& sessionId, const Json::Value& params) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (sessionId.empty() || sessionId != m_session) return false;
    }
    if (params["name"].asString() != kBinding) return true;
    Json::Value message;
    if (!ParseJson(params["payload"].asString(), message) || !message.isObject()) {
        m_engine->Log("ERROR: the station's extension sent an unreadable message; dropped.");
        return true;
    }
    if (message["kind"].asString() == "ready")
        SendSetting(sessionId);
    else if (m_onChallenge)
        m_onChallenge(message, sessionId);
    return true;
}

void AuthExtension::Answer(const std::string& workerSession, int64_t id,
                           const Json::Value& credentials) {
    // Credentials travel as a JSON literal in the expression; the pipe is the engine's alone
    // and nothing logs what goes over it.
    RunNow(workerSession, "stationAnswer(" + std::to_string(id) + ", " + Compact(credentials) + ")",
           Warn("did not pass an answer to an HTTP challenge on"));
}

void AuthExtension::Forget(const std::vector<std::string>& origins, Done done) {
    Json::Value list(Json::arrayValue);
    for (const std::string& origin : origins) list.append(origin);
    Run("stationForget(" + Compact(list) + ")", std::move(done));
}

void AuthExtension::Configure(const std::set<std::string>& ownHosts,
                              const std::set<std::string>& watched) {
    std::string session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ownHosts == m_ownHosts && watched == m_watched) return;
        m_ownHosts = ownHosts;
        m_watched = watched;
        ++m_settingVersion;
        session = m_session;
    }
    // A worker that starts later is configured at its start.
    if (!session.empty()) SendSetting(session);
}

std::string AuthExtension::ConfigExpression() {
    Json::Value config;
    config["own"] = Json::arrayValue;
    config["watch"] = Json::arrayValue;
    for (const std::string& host : m_ownHosts) config["own"].append(host);
    for (const std::string& host : m_watched) config["watch"].append(host);
    return Compact(config);
}

AuthExtension::Done AuthExtension::Warn(const std::string& what) {
    return [this, what](const Json::Value&, const std::string& error) {
        if (!error.empty())
            m_engine->Log("WARNING: the station's extension " + what + ": " + error);
    };
}

uint64_t AuthExtension::Generation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

bool AuthExtension::NoteGiven(const std::string& origin, uint64_t generation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation) return false;
    m_given.insert(origin);
    return true;
}

std::vector<std::string> AuthExtension::TakeGiven() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    std::vector<std::string> given(m_given.begin(), m_given.end());
    m_given.clear();
    return given;
}

void AuthExtension::Restore(const std::vector<std::string>& origins) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_given.insert(origins.begin(), origins.end());
}

void AuthExtension::Run(const std::string& expression, Done done) {
    std::string session;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        session = m_session;
        if (session.empty()) {
            ticket = ++m_lastTicket;
            m_waiting.push_back({ticket, expression, done});
        }
    }
    if (!session.empty()) return RunNow(session, expression, std::move(done));
    WakeWorker();
    // Still waiting at the bound: failed, not held for good.
    m_engine->Post(
        TID_IO,
        [this, ticket] {
            Done failed;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                             [&](const Waiting& w) { return w.ticket == ticket; });
                if (it == m_waiting.end()) return;
                failed = std::move(it->done);
                m_waiting.erase(it);
            }
            if (failed) failed(Json::Value(), "the station's extension did not start");
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(kWorkerBound));
}

void AuthExtension::RunNow(const std::string& session, const std::string& expression, Done done) {
    Json::Value params;
    params["expression"] = expression;
    params["awaitPromise"] = true;
    params["returnByValue"] = true;
    const bool sent = m_engine->Pipe().Send(
        "Runtime.evaluate", params, session,
        [done](const Json::Value& result, const std::string& error) {
            if (!done) return;
            if (!error.empty()) return done(Json::Value(), error);
            if (result.isMember("exceptionDetails"))
                return done(Json::Value(),
                            result["exceptionDetails"]["exception"]
                                .get("description", result["exceptionDetails"]["text"])
                                .asString());
            done(result["result"]["value"], std::string());
        });
    if (!sent && done) done(Json::Value(), "the DevTools pipe is closed");
}

void AuthExtension::WakeWorker() {
    // A worker that runs unattended (its session was lost) is attached again; one that ended is
    // started: Chromium starts an extension's worker for its events only, but a page's session
    // can ask for it by its scope. Either way it then attaches like any other.
    if (m_workerUrl.empty()) return;
    m_engine->Pipe().Send(
        "Target.getTargets", Json::Value(), {},
        [this](const Json::Value& result, const std::string&) {
            for (const auto& target : result["targetInfos"])
                if (target["url"].asString() == m_workerUrl) {
                    Json::Value attach;
                    attach["targetId"] = target["targetId"];
                    attach["flatten"] = true;
                    m_engine->Pipe().Send("Target.attachToTarget", attach);
                    return;
                }
            Json::Value scope;
            scope["scopeURL"] = m_workerUrl.substr(0, m_workerUrl.rfind('/') + 1);
            for (const auto& browser : m_engine->Browsers()) {
                if (browser->Closed()) continue;
                const std::string session = browser->SessionId();
                m_engine->Pipe().Send("ServiceWorker.enable", Json::Value(), session);
                m_engine->Pipe().Send("ServiceWorker.startWorker", scope, session);
                m_engine->Pipe().Send("ServiceWorker.disable", Json::Value(), session);
                return;
            }
        });
}

}  // namespace chromium_engine
