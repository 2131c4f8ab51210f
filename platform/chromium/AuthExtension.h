#pragma once
// The station's own extension in Chromium: its way to Chromium's HTTP authentication (internal).
//
// Chromium keeps the credentials a person gives and sends them itself, as a browser does: with
// the origin's documents, background requests, service workers and WebSocket handshakes, never
// with a request that asked for none, and for every scheme Chromium speaks (Basic, Digest, NTLM,
// Negotiate). DevTools cannot bring that about: it announces a challenge only for a request it
// paused at its start, which would pause (and carry the body of) every upload, and no DevTools
// command empties Chromium's authentication cache. An extension's webRequest listener hears
// every challenge, a server's and a proxy's, of a page's request or a worker's, and an extension
// can make Chromium forget the credentials of the origins it names. The station writes this one
// into its Chromium folder at each start, from the text below and nothing else, owner-only: a
// background service worker with no page, no action and nothing a page can reach (no
// externally_connectable, no web_accessible_resources).
//
// Its price: Chromium routes every request through its webRequest layer once an extension with
// the webRequest permission is loaded, whatever its listeners listen to, and that layer copies a
// body held in memory and hands it on once more (an upload of a 32 MiB string takes about a
// third longer; a Blob or a file passes as a handle). No narrower listener avoids it.
//
// The engine attaches to the worker (as to every target, at the browser level), which keeps it
// running (an idle worker of an extension stops after 30 s otherwise), and gives it a binding
// through which it hands over each challenge; the engine answers by calling the worker. A worker
// that ends anyway (its process crashed) is started again by Chromium for the next challenge and
// attached again, paused until its binding is there; work for a worker while none runs wakes one.

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace chromium_engine {

class ChromiumEngine;

class AuthExtension {
public:
    // A challenge the worker handed over (a JSON object; AuthRequests.cpp reads it), with the
    // session of the worker that heard it, which alone can answer it.
    using ChallengeHandler =
        std::function<void(const Json::Value& challenge, const std::string& workerSession)>;
    // done(error): empty once the worker ran the expression (and settled what it returned).
    using Done = std::function<void(const Json::Value& result, const std::string& error)>;

    explicit AuthExtension(ChromiumEngine* engine) : m_engine(engine) {}

    // Launch: writes the extension into folder (replacing whatever was there) and returns the
    // switches that load it and no other; empty, with the reason logged, when it cannot.
    std::vector<std::string> Prepare(const std::filesystem::path& folder);
    // Chromium's id of the unpacked extension in folder (from its canonical path).
    static std::string IdOf(const std::filesystem::path& folder);

    void SetChallengeHandler(ChallengeHandler handler) { m_onChallenge = std::move(handler); }
    // Whether a worker runs with its listeners in place and the latest setting taken, waiting up
    // to the bound: a challenge that comes before (in the first moments after Chromium's start)
    // is Chromium's own.
    bool WaitUntilReady(std::chrono::milliseconds bound);
    // Target.attachedToTarget at the browser level (reader thread): true when the target is the
    // extension's worker, which is then the engine's to run.
    bool Attach(const Json::Value& params);
    // Target.detachedFromTarget (reader thread).
    void Detached(const std::string& sessionId);
    // Runtime.bindingCalled (reader thread): true when it came from the worker.
    bool OnBinding(const std::string& sessionId, const Json::Value& params);

    // Answers the challenge `id` of that worker's run: with credentials, or declined (null).
    void Answer(const std::string& workerSession, int64_t id, const Json::Value& credentials);
    // Makes Chromium forget the HTTP credentials of these origins (and close its connections,
    // which an NTLM or Negotiate handshake authenticated); done once it has.
    void Forget(const std::vector<std::string>& origins, Done done);
    // The hosts of the station's own pages, whose frames keep their cookies and credentials as
    // first parties do (as the embedded engine kept them; Chromium otherwise keeps a frame of
    // another site from both and hands its challenges to no one), and the hosts whose requests
    // that are not paused the worker reports when a server refuses them with 401 (the observed
    // hosts, ObservedRequests.h).
    void Configure(const std::set<std::string>& ownHosts, const std::set<std::string>& watched);

    // The origins the client gave credentials for. A credential given with an older generation
    // (a prompt answered after the sign-out that forgot everything) is not noted: false.
    uint64_t Generation();
    bool NoteGiven(const std::string& origin, uint64_t generation);
    // Every origin noted so far, forgotten; the generation moves on.
    std::vector<std::string> TakeGiven();
    void Restore(const std::vector<std::string>& origins);  // a Forget that failed

private:
    // Runs the expression in the worker (its promise awaited), now or once a worker runs; fails
    // after the bound when none comes.
    void Run(const std::string& expression, Done done);
    void RunNow(const std::string& session, const std::string& expression, Done done);
    void WakeWorker();
    std::string ConfigExpression();      // under m_mutex
    Done Warn(const std::string& what);  // logs a failure

    ChromiumEngine* m_engine;
    ChallengeHandler m_onChallenge;  // set before Chromium starts
    std::string m_workerUrl;         // chrome-extension://<id>/<worker>, set before Chromium starts

    // The worker's answer to the setting of that version.
    void Configured(const std::string& session, uint64_t version, const Json::Value& result,
                    const std::string& error);
    void SendSetting(const std::string& session);  // the current one

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_readyChanged;
    std::string m_session;          // the worker's, once it has its binding
    uint64_t m_settingVersion = 1;  // moves on with each change of the hosts below
    uint64_t m_takenVersion = 0;    // the setting the worker's run took last (0: none)
    struct Waiting {
        uint64_t ticket;
        std::string expression;
        Done done;
    };
    std::vector<Waiting> m_waiting;  // until a worker runs
    uint64_t m_lastTicket = 0;
    std::set<std::string> m_ownHosts;
    std::set<std::string> m_watched;
    std::set<std::string> m_given;
    uint64_t m_generation = 0;
};

}  // namespace chromium_engine
