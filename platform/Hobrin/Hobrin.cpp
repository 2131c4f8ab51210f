/*
 * Sends events and queries to the fleet service as HTTP POSTs through libcurl and decides what
 * becomes of one that fails. The query and event functions build a body and hand it to Post, which
 * takes the address from the network configuration, and the token and default time-out from state
 * shared here. A failed post may go to the store on disk, an undelivered event also to the
 * monitor's queue in memory. Each event and query is then recorded with its outcome.
 */
#include "Hobrin/Hobrin.h"

#include <curl/curl.h>
#include <json/json.h>

#include <atomic>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Cindral/HttpUtils.h"
#include "Cindral/QxSAXXMLContentHandler.h"
#include "Hobrin/HobrinEventRecorder.h"
#include "Hobrin/HobrinPendingPosts.h"

namespace {

std::mutex g_tokenMutex;  // guards g_authToken
std::string g_authToken;
std::atomic<int> g_defaultTimeoutMs{5000};

// libcurl needs its global initialisation before the first handle is made; call_once lets several
// threads post for the first time together, the others waiting until it is done.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// body points into the caller's HobrinResponseInfo, which must outlive the transfer. tooLong tells
// Post that Collect stopped it for its size, since libcurl itself reports just a write error.
struct Answer {
    std::string* body;
    bool tooLong = false;
};

// Returning less than it was given makes libcurl abort the transfer (CURLE_WRITE_ERROR).
size_t Collect(char* data, size_t size, size_t count, void* target) {
    auto* answer = static_cast<Answer*>(target);
    const size_t bytes = size * count;
    // The check comes before the append, so the body never grows past the limit. With 16,777,000
    // bytes held, a chunk of 216 reaches 16,777,216 exactly and is kept; one of 217 aborts the
    // transfer.
    if (answer->body->size() + bytes > Hobrin::kMaxAnswerBytes) {
        answer->tooLong = true;
        return 0;
    }
    answer->body->append(data, bytes);
    return bytes;
}

}  // namespace

// One POST; false (logged without the body or token) on any transport failure or non-2xx.
bool hobrin::Post(const std::string& path, const std::string& body, const std::string& contentType,
                  int timeoutMs, HobrinResponseInfo& info) {
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const std::string host = config.GetHost(NetworkServices::FleetMonitor, 0);
    if (host.empty()) {
        QX_LOG("ERROR: no fleet service host configured; %s not posted", path.c_str());
        return false;
    }
    const std::string url =
        config.GetScheme(NetworkServices::FleetMonitor, 0) + "://" + host + "/" + path;
    InitCurlOnce();
    const HttpUtils::PendingRequest pending;  // the exit waits for it
    CURL* curl = curl_easy_init();
    if (!curl) {
        QX_LOG("%s", "ERROR: cannot make an HTTP request");
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    {
        // Held just while the token is copied into the header list, so a slow transfer does not
        // block SetAuthToken.
        std::lock_guard<std::mutex> lock(g_tokenMutex);
        if (!g_authToken.empty())
            headers = curl_slist_append(headers, ("Authorization: Bearer " + g_authToken).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body here, so it must stay alive until curl_easy_perform returns.
    // The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // A caller's 0 or negative value selects the shared default: 0 gives 5,000 ms until
    // SetDefaultTimeoutMs changes it, while 3000 gives 3 s.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(timeoutMs > 0 ? timeoutMs : g_defaultTimeoutMs.load()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const std::string proxy = HttpUtils::ProxyForRequests();
    if (!proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    Answer answer{&info.body};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &info.httpStatus);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Tested before the transfer code, because this abort also ends in CURLE_WRITE_ERROR and would
    // otherwise get the vaguer message below. The partial answer is dropped.
    if (answer.tooLong) {
        QX_LOG("ERROR: fleet post to %s: the answer exceeds %zu bytes; transfer aborted",
               url.c_str(), Hobrin::kMaxAnswerBytes);
        info.body.clear();
        return false;
    }
    if (code != CURLE_OK) {
        QX_LOG("ERROR: fleet post to %s failed: %s", url.c_str(), curl_easy_strerror(code));
        return false;
    }
    // Redirects are not followed, so a 302 fails here just like a 404 or a 500; a 204 passes.
    if (info.httpStatus < 200 || info.httpStatus > 299) {
        QX_LOG("ERROR: fleet post to %s answered %ld", url.c_str(), info.httpStatus);
        return false;
    }
    return true;
}

using hobrin::Post;

void QueueFailedReport(const Fms2PostData::EventData& record,
                       ReportingType reportingType);  // HobrinMonitor.cpp

bool Hobrin::monitor__query(const std::string& body, const std::string& path,
                            QxSAXXMLContentHandler* handler, bool cacheOnFailure,
                            const char* contentType, HobrinResponseInfo* info, int timeoutMs,
                            bool) {
    HobrinResponseInfo response;
    const std::string type = contentType ? contentType : "application/xml";
    // Holds just for queries that may be cached; the others still try the network. A query stored
    // here returns false with handler and info untouched, as there is no answer yet.
    if (cacheOnFailure && hobrin::PostsGoToStore()) {
        hobrin::StorePendingPost({path, body, type});
        HobrinEventRecorder::Inst().Record(HobrinRecordedQuery{path, body, false});
        return false;
    }
    bool ok = Post(path, body, type, timeoutMs, response);
    if (!ok && cacheOnFailure) hobrin::StorePendingPost({path, body, type});
    // An answer that cannot be parsed makes the result false but does not store the post: the
    // service has already accepted it, and a later flush would send it again.
    if (ok && handler && !QxSAXXMLContentHandler::Parse(response.body, *handler)) {
        QX_LOG("ERROR: the fleet service's answer to %s is not XML", path.c_str());
        ok = false;
    }
    HobrinEventRecorder::Inst().Record(HobrinRecordedQuery{path, body, ok});
    if (info) *info = std::move(response);
    return ok;
}

// Fills one HobrinRecordedEvent from the record and takes both the JSON body and the recorder's
// entry from it, so the two agree. Its delivered flag stays false unless the post gets a 2xx.
bool Hobrin::ReportQuellinEvent(const Fms2PostData::EventData& record,
                                ReportingType reportingType) {
    HobrinRecordedEvent event;
    event.type = record.GetType();
    event.subType = record.GetSubType();
    event.severity = record.GetSeverity();
    event.reportingType = reportingType;
    event.details = record.GetDetails();
    event.localUserName = record.GetLocalUserName();
    event.number = record.GetNumber();
    event.wideNumber = record.GetWideNumber();

    Json::Value json;
    json["type"] = event.type;
    json["subType"] = event.subType;
    json["severity"] = event.severity;
    json["reportingType"] = event.reportingType;
    json["details"] = event.details;
    json["localUserName"] = event.localUserName;
    json["number"] = event.number;
    json["wideNumber"] = static_cast<Json::Int64>(event.wideNumber);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    HobrinResponseInfo response;
    const std::string body = Json::writeString(writer, json);
    // Once posts are forced into the store (a process that may not post any more) every event
    // waits there for the next flush; otherwise only a failed post of the cached reporting type.
    const bool cached = reportingType == ReportingType_ImmediateAndCached;
    if (hobrin::PostsGoToStore()) {
        hobrin::StorePendingPost({"client/event", body, "application/json"});
    } else {
        event.delivered = Post("client/event", body, "application/json", 0, response);
        if (!event.delivered && cached)
            hobrin::StorePendingPost({"client/event", body, "application/json"});
    }
    HobrinEventRecorder::Inst().Record(event);
    if (!event.delivered) QueueFailedReport(record, reportingType);
    return event.delivered;
}

// Wraps plain numbers in an EventData for the overload above; the casts check no range. For
// example, type 11, subType 2, severity 4 and reportingType 3 make a warning about an unreachable
// fleet service that is stored if its post fails.
bool Hobrin::ReportQuellinEvent(int type, int subType, const std::string& details, uint32_t number,
                                int64_t wideNumber, int severity, int reportingType) {
    Fms2PostData::EventData record(static_cast<FmsEnums::EventPostType>(type),
                                   static_cast<FmsEnums::EventPostSubType>(subType));
    record.SetDetails(details);
    record.SetNumbers(number, wideNumber);
    record.SetSeverity(static_cast<FmsEnums::EventPostSeverity>(severity));
    return ReportQuellinEvent(record, static_cast<ReportingType>(reportingType));
}

void Hobrin::SetAuthToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    g_authToken = token;
}

bool Hobrin::HasAuthToken() {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    return !g_authToken.empty();
}

void Hobrin::SetDefaultTimeoutMs(int timeoutMs) {
    g_defaultTimeoutMs = timeoutMs;
}
