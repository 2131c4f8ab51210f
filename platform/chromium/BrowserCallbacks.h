#pragma once
// The client handler's network callbacks that Chromium reports as DevTools events (internal):
// downloads (Browser.downloadWillBegin / downloadProgress), HTTP authentication (through the
// station's extension), certificate errors (Security.certificateError) and the network errors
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
// A message of the station's extension (reader thread; AuthExtension.h): a challenge goes to
// GetAuthCredentials of its browser's client on the IO thread, answered once to the worker that
// heard it; a refusal (401) of an observed host's request that was not paused goes to the
// client's OnResourceLoadComplete.
void OnAuthExtensionMessage(ChromiumEngine* engine, const Json::Value& message,
                            const std::string& worker);
// The client's resource-request handler hears that the request (webRequest's resource type,
// from a document of the initiator origin) ended refused with 401 (IO thread).
void ReportRefusedRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                          const std::string& url, const std::string& method,
                          const std::string& type, const std::string& initiator);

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

// ---- Paused requests (InterceptedRequest.cpp) -----------------------------------------------
// The client's resource-request handler for a request of the page; null without one.
CefRefPtr<CefResourceRequestHandler> ClientRequestHandler(CefRefPtr<ChromiumBrowser> browser,
                                                          CefRefPtr<ChromiumFrame> frame,
                                                          CefRefPtr<CefRequest> request,
                                                          bool isNavigation);

// Chromium's name of a network error (Fetch's ErrorReason, or a net::ERR_ name without its
// prefix) as the engine layer's code.
cef_errorcode_t ErrorCodeOf(const std::string& reason);

}  // namespace chromium_engine
