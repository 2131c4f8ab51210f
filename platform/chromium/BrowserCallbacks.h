#pragma once
// The client handler's network callbacks that Chromium reports as DevTools events (internal):
// downloads (Browser.downloadWillBegin / downloadProgress), HTTP authentication
// (Fetch.authRequired), certificate errors (Security.certificateError) and the network errors
// of documents. Each is answered the way the built-in engine answers it: the handler decides,
// on the thread the engine layer promises, and a request is never left waiting for good.

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cef/CefRequest.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {

// ---- Downloads (Downloads.cpp) --------------------------------------------------------------
// The room a download leaves on every disk it is written to (512 MiB): a page must not fill the
// disk that the station's own files need to go on working. On the product root's disk those
// are the logs (up to 40 MiB for each of the four programs), Chromium's profile (its disk cache,
// which Chromium sizes to some 80 MiB at such room, its code and GPU caches, crash reports),
// the preferences, INI files and login cache with the copies their atomic saves make, and the
// session's snapshots: some 300 MiB at most, and the rest covers what a fast download writes
// between two looks at the disk. A download is refused once its announced size or, while it
// arrives, the disk itself says it would go below; nothing of it stays on disk.
inline constexpr int64_t kDownloadDiskFloorBytes = 512LL * 1024 * 1024;
// Where Chromium puts the bytes of every download until the handler has named their place.
std::filesystem::path DownloadFolder(const std::string& userDataDir);
// Browser.downloadWillBegin and Browser.downloadProgress (reader thread).
void OnDownloadEvent(ChromiumEngine* engine, const std::string& method, const Json::Value& params);
// Forgets every download (their unfinished files go); at shutdown.
void DropDownloads();

// ---- Authentication (AuthRequests.cpp) ------------------------------------------------------
// Fetch.authRequired (reader thread): a proxy's challenge goes to GetAuthCredentials on the IO
// thread, answered once; a server's is handed back to Chromium unanswered (its 401 comes to the
// response stage), so that Chromium's own cache never holds a server's credentials.
void AnswerAuthRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                       const Json::Value& params, const std::string& sessionId);
// A 401 response at Fetch's response stage. A challenge of a page's address (a document asked
// for with GET, Basic) is the client's, asked on the IO thread: true when the engine answers
// the request so (given credentials, the address is asked for again with them; declined or
// dropped, `declined` runs on the IO thread and the response goes its usual way). False for
// any other response, which goes on as the server sent it.
bool AnswerServerChallenge(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                           const Json::Value& params, const std::string& sessionId,
                           std::function<void()> declined);
// A request paused at its start (the Fetch.requestPaused parameters), going on to `url`, from a
// frame showing frameUrl: its headers with the credentials the client gave for url's origin
// added, to send in place of its own; empty when it goes as it is (no credentials, the page
// set its own, or a document of another origin asks).
std::vector<std::pair<std::string, std::string>> WithRememberedCredentials(
    const std::string& url, const Json::Value& paused, const std::string& frameUrl);
// Forgets every credential the client gave; a prompt still open then keeps nothing. Returns
// the number of origins that had some.
size_t ForgetChallenges();

// ---- Certificate errors (CertificateErrors.cpp) ---------------------------------------------
// Security.certificateError (reader thread): OnCertificateError on the UI thread; without the
// handler's consent the request is refused, before anything of it renders, and a document
// refused so fails its load with the certificate's error.
void AnswerCertificateError(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                            const Json::Value& params, const std::string& sessionId);
// A document request of the frame is on its way (Fetch's request stage): a certificate error
// of that address is the frame's load error.
void NoteDocumentRequest(CefRefPtr<ChromiumBrowser> browser, const std::string& frameId,
                         const std::string& url);

// True once for a document address whose certificate the client refused: its failed response
// keeps the certificate's error and shows nothing.
bool TakeRefusedCertificate(CefRefPtr<ChromiumBrowser> browser, const std::string& url);

// ---- Network errors (InterceptedRequest.cpp) ------------------------------------------------
// Chromium's name of a network error (Fetch's ErrorReason, or a net::ERR_ name without its
// prefix) as the engine layer's code.
cef_errorcode_t ErrorCodeOf(const std::string& reason);

}  // namespace chromium_engine
