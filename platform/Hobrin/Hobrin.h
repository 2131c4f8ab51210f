#pragma once
// The fleet monitor: posts events and queries to the fleet service over HTTP (libcurl).
// The service's address is the host of network service 3 (platform 0) of the
// network-environment configuration, with its scheme. Requests carry the current auth token
// as a bearer token; the token is never logged. Without a configured host a post fails and is
// logged. Every event and query is also kept by HobrinEventRecorder.
//
// Wire forms (ours): a query is POST <scheme>://<host>/<path> with the XML body
// ("application/xml"); the answer is parsed by the caller's SAX handler. An event is POST
// <scheme>://<host>/client/event with a JSON object: "type", "subType", "severity",
// "reportingType", "details", "localUserName", "number", "wideNumber".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Hobrin/Fms2PostData.h"
#include "Hobrin/Fms2ProductData.h"
#include "Hobrin/FmsEnums.h"

class QxSAXXMLContentHandler;
namespace Json {
class Value;
}

struct HobrinResponseInfo {
    long httpStatus = 0;
    std::string body;
};

class Hobrin {
public:
    // What the monitor asks of the station; defined in Hobrin/Fms2PostDataCallbacks.h.
    class Fms2PostDataCallbacks;

    // POSTs body to path. handler (may be null) reads the answer. contentType null means
    // "application/xml"; info (may be null) receives status and answer; timeoutMs 0 means the
    // default time-out. True for a 2xx answer that the handler could parse (when given).
    // The two flags are kept for callers; this monitor posts at once and caches nothing.
    static bool monitor__query(const std::string& body, const std::string& path,
                               QxSAXXMLContentHandler* handler, bool cacheOnFailure,
                               const char* contentType, HobrinResponseInfo* info, int timeoutMs,
                               bool background);

    // Posts an event record; true when the service took it (2xx).
    static bool ReportQuellinEvent(const Fms2PostData::EventData& record,
                                   ReportingType reportingType);
    static bool ReportQuellinEvent(int type, int subType, const std::string& details,
                                   uint32_t number, int64_t wideNumber, int severity,
                                   int reportingType);

    // Posts the product record (HobrinProductPost.cpp): POST <service>/client/productinfo with
    // its JSON form; true when the service took it (2xx). The flag is kept for callers; info
    // (may be null) receives status and answer.
    static bool ReportProductInfo(const Fms2PostData::WinKzProductData& record, bool flag,
                                  HobrinResponseInfo* info);
    static std::string ProductInfoJson(const Fms2PostData::WinKzProductData& record);

    // The token sent with every later request; empty sends none.
    static void SetAuthToken(const std::string& token);
    static bool HasAuthToken();

    // The client identity under which this station reports to the fleet (from the network
    // card, the same on every call).
    static std::string GetClientId();

    // The largest answer kept; a longer one (a broken or hostile host that keeps sending) is
    // aborted as it arrives and the request fails, logged. Far above any real answer.
    static constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

    // Start of the monitor: its working folder, the decryption of stored SIP credentials and the
    // station's callback object (kept, not owned; it outlives the monitor). The numbered flags
    // are kept for callers. Reports that failed before this call stay queued for
    // RetryPreInitFailureReports.
    using DecryptFunction =
        std::function<bool(const std::string& encryptedUser, const std::string& encryptedPassword,
                           std::string& user, std::string& password)>;
    static void monitor__initialize(const std::string& folder, int level, bool flag1,
                                    DecryptFunction decrypt, Fms2PostDataCallbacks* callbacks,
                                    bool flag2, bool flag3, bool flag4, bool flag5);
    static bool IsInitialized();
    static Fms2PostDataCallbacks* GetPostDataCallbacks();
    // Posts again every event report that failed so far (kept in order); those delivered now
    // are dropped from the queue. Returns how many were delivered.
    static int RetryPreInitFailureReports();
    static size_t PendingFailureReports();
    // The station's way to raise page events for the monitor (events from the fleet service).
    using PageEventCallback = std::function<void(const std::string& path, const Json::Value& body)>;
    static void SetCEFInvokeEventCallback(PageEventCallback callback);
    // Raises a page event through that callback; false when none is set.
    static bool RaisePageEvent(const std::string& path, const Json::Value& body);
    // Test-control surface: forgets the initialisation, the queue and the callback.
    static void ResetMonitorForTesting();

    // Whether the fleet service answers at all: 1 when it gave any HTTP answer to a check
    // request within 3 s, 0 when it could not be reached (or no host is configured).
    static int monitor__checkFms2Service();

    // Default time-out of one request (5,000 ms at start).
    static void SetDefaultTimeoutMs(int timeoutMs);

    // Pending failure posts (HobrinPendingPosts.cpp). A query posted with cacheOnFailure, or an
    // event of ReportingType_ImmediateAndCached, that fails is kept in a store under the
    // monitor folder (one file per post, shared by the product's processes) until a flush
    // delivers it.
    //
    // From now on every such query and every event goes straight to the store instead of the
    // network: for a process that must not block on the network any more (a renderer whose
    // crash report is written inside the crash handler). The browser process's flush sends them.
    static void ForceCacheFailurePosts();
    // Posts the stored posts, oldest first, and removes each delivered one; a post that fails
    // again stays. background: on the process thread pool instead of the caller's thread.
    // force: also while posts are forced into the store. Returns the posts delivered (0 when
    // run in the background).
    static int FlushPendingFailurePosts(bool background, bool force);
    static size_t PendingFailurePostCount();
    // Ends the monitor at exit: waits for background flushes, then keeps every later post in the
    // store for the next run.
    static void Shutdown();

    // ---- start and elements (HobrinStart.cpp) ----
    // Starts the monitor (once; a second start is refused, false). The flag is recorded.
    static bool Start(bool withStation);
    static bool IsStarted();
    // Elements the monitor watches and reports on (the reachability monitor).
    static void AddElement(std::shared_ptr<void> element);
    static size_t ElementCount();
    // Page events of the monitor: SetCEFInvokeEventCallback / RaisePageEvent above.
    static void ResetStartForTests();
};

// The fleet monitor's clock: UTC seconds for its reports, set up once per process.
class UTC_Timepiece_FMS {
public:
    static void InitializeSystem();
    static bool IsInitialized();
    static std::int64_t NowUtcSeconds();  // 0 before InitializeSystem
};
