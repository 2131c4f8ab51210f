/*
 * Answers the page's movie requests with one handler per request. Create checks who is asking,
 * then picks the handler by method: a file stream for GET, an upload handler for POST, an empty
 * answer for OPTIONS. Upload handlers live for one request only, so the open movie (its id, path,
 * and encoder or file) sits in a state object they share with the factory. Within an upload,
 * ProcessRequest does all the work and records the outcome, which GetResponseHeaders then turns
 * into the status.
 */
#include "apps/Wardmere/WebHost/MovieScheme.h"

#include <cctype>

#include "Anvelle/Logger.h"
#include "Anvelle/PageLog.h"
#include "Anvelle/Verify.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/ChildProcessStandardInputWriter.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Session/MediaFolders.h"
#include "apps/Wardmere/WebHost/CefStreamResourceHandlerFix.h"
#include "apps/Wardmere/WebHost/CorsResponseHeaders.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"
#include "cef/CefBrowser.h"
#include "os/LoggableUrl.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/RestAPI/RequestGate.h"
#include "shared/portable/lib/Url/UrlQuery.h"

// Usable inside a condition: a failed check is reported with its source text and place, and the
// expression then yields false so that the caller can refuse or stop.
#define MOVIE_VERIFY(condition) \
    ((condition) ? true : (QxhVerifyFail(#condition, __FILE__, __LINE__, nullptr), false))

namespace {

constexpr const char* kAllowedMethods = "GET, POST, OPTIONS";
// Any page can ask the scheme as often as it likes: a refusal is a page-caused line.
constexpr Anvelle::PageLineKind kRefusedRequest{"refused movie request", 5};
constexpr int kMovieFileType = 2;

// The answer to a request the scheme refuses: 403, nothing else.
class RefusedHandler : public CefResourceHandler {
public:
    // There is nothing to wait for, so the headers are announced as ready at once. Returning true
    // keeps the request handled here, which lets the 403 go out.
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        response->SetStatus(403);
        response->SetMimeType("text/plain");
        // Unlike the upload and preflight answers, this one gets no cross-origin headers.
        CefResponse::HeaderMap headers;
        headers.emplace("X-Content-Type-Options", "nosniff");
        response->SetHeaderMap(headers);
        length = 0;
    }
    bool ReadResponse(void*, int, int& bytesRead, CefRefPtr<CefCallback>) override {
        bytesRead = 0;
        return false;
    }
    void Cancel() override {}

private:
    IMPLEMENT_REFCOUNTING(RefusedHandler);
};

}  // namespace

// --- state ------------------------------------------------------------------------------

MovieSchemePersistentState::MovieSchemePersistentState() {
    // Read once, when the factory builds the state, so a changed setting has no effect on a
    // running factory. Without the entry the encoder is used.
    IniUtils::ReadValue(IniUtils::GetGenericIniPath(), "System", "DisableFFmpeg", &m_disableFFmpeg,
                        false, 1024);
}

// Defined here because the header only forward-declares the encoder writer, and the unique_ptr
// needs the complete type to delete it.
MovieSchemePersistentState::~MovieSchemePersistentState() = default;

// --- factory ----------------------------------------------------------------------------

MovieSchemeResourceHandlerFactory::MovieSchemeResourceHandlerFactory(Farrowby& engine)
    : m_engine(engine),
      m_spData(std::make_shared<MovieSchemePersistentState>()),
      m_allowedOrigin(AllowedOriginForHost(WebAssetServer::WebApplicationHost())) {}

std::filesystem::path MovieSchemeResourceHandlerFactory::EncoderPath() {
    return QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false) / "ffmpeg";
}

// The family is compared case-sensitively and must be followed by a subtype: "video/mp4" passes,
// while "Video/mp4" and a bare "image/" do not.
bool MovieSchemeResourceHandlerFactory::IsServableMimeType(const std::string& mimeType) {
    std::string prefix;
    for (const char* allowed : {"video/", "audio/", "image/"})
        if (mimeType.rfind(allowed, 0) == 0) prefix = allowed;
    if (prefix.empty() || mimeType.size() == prefix.size()) return false;
    // Only the part after the family is checked here. Parameters are refused too: "video/mp4;
    // codecs=x" fails at the semicolon.
    for (size_t i = prefix.size(); i < mimeType.size(); ++i) {
        const unsigned char c = mimeType[i];
        if (!std::isalnum(c) && c != '-' && c != '+' && c != '.' && c != '_') return false;
    }
    // SVG pictures carry script.
    return mimeType != "image/svg+xml";
}

pid_t MovieSchemeResourceHandlerFactory::EncoderProcessId() const {
    return m_spData && m_spData->m_spChildProcessStdIn
               ? m_spData->m_spChildProcessStdIn->ProcessId()
               : 0;
}

// Picks the handler for one request. A refusal returns a handler that answers 403, whereas a null
// result means the request could not be served at all: an unsupported method, a missing query
// parameter or a file that does not open.
CefRefPtr<CefResourceHandler> MovieSchemeResourceHandlerFactory::Create(
    CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const CefString&,
    CefRefPtr<CefRequest> request) {
    if (!MOVIE_VERIFY(m_spData.get() && request.get())) return nullptr;
    const std::string method = request->GetMethod().ToString();
    const std::string url = request->GetURL().ToString();

    // The page's media and recordings are patient data: only the front-end application's
    // frames may read or write them (the preflight stays open, as for REST).
    if (method != "OPTIONS") {
        // Gathers all that is known about the asking page, since a request may come without a
        // frame or without some of the headers; what is missing stays an empty string.
        RequestInitiator initiator;
        initiator.frameUrl = frame ? frame->GetURL().ToString() : std::string();
        initiator.originHeader = request->GetHeaderByName("Origin").ToString();
        initiator.referer = request->GetHeaderByName("Referer").ToString();
        if (initiator.referer.empty()) initiator.referer = request->GetReferrerURL().ToString();
        initiator.topLevelNavigation = request->GetResourceType() == RT_MAIN_FRAME;
        if (!IsRequestAllowed(m_allowedOrigin, initiator, true, false)) {
            // The method is text the page chooses, so only its first 16 characters reach the log,
            // and of the initiator only the origin.
            QX_LOG_FROM_PAGE(kRefusedRequest, "Refused movie request " + method.substr(0, 16) +
                                                  " " + os::LoggableUrl(url) + " from \"" +
                                                  OriginOfUrl(InitiatorUrl(initiator)) + "\"");
            return new RefusedHandler();
        }
    }

    CefRefPtr<CefResourceHandler> handler;
    if (method == "OPTIONS") {
        handler = new MovieSchemeResourceHandlerOptions();
    } else if (method == "GET") {
        const UrlQuery query(url);
        const auto spFileStreamPath = query.Get("file_stream_path");
        const auto spMimeType = query.Get("mime_type");
        if (MOVIE_VERIFY(spFileStreamPath.get() && spMimeType.get())) {
            // Decoded before the folder check, so that the check judges the real path, with "%20"
            // already turned into a space.
            const std::string path =
                CefURIDecode(*spFileStreamPath, false, UU_NORMAL | UU_SPACES).ToString();
            // Served on the application's own origin, a page-chosen file or type would let any
            // readable file, or script, through: only media files of the media folders, only
            // media types.
            const std::filesystem::path file = MediaFolders::ResolveMediaFile(path, m_engine);
            if (file.empty() || !IsServableMimeType(*spMimeType)) {
                QX_LOG(
                    "%s",
                    "Refused a movie stream outside the media folders or of a type that is not media.");
                return new RefusedHandler();
            }
            // Opens the path that ResolveMediaFile returned, not the text the page sent, so the
            // file checked is the file served.
            CefRefPtr<CefStreamReader> spStreamReader =
                CefStreamReader::CreateForFile(file.string());
            if (MOVIE_VERIFY(spStreamReader.get()))
                handler = CefStreamResourceHandlerFix::Create(*spMimeType, request, spStreamReader);
        }
    } else if (method == "POST") {
        // The new handler shares the factory's state; that is how the next chunk finds the movie
        // the previous one opened.
        handler = new MovieSchemeResourceHandlerPost(m_spData, m_engine);
    }
    // Also reached with a null handler after a GET that failed above, so such a request is
    // reported a second time here.
    MOVIE_VERIFY(handler.get());
    return handler;
}

// --- OPTIONS ----------------------------------------------------------------------------

bool MovieSchemeResourceHandlerOptions::ProcessRequest(CefRefPtr<CefRequest> request,
                                                       CefRefPtr<CefCallback> callback) {
    if (!MOVIE_VERIFY(request.get() && callback.get())) return false;
    callback->Continue();
    return true;
}

void MovieSchemeResourceHandlerOptions::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                           int64_t& responseLength, CefString&) {
    response->SetStatus(200);
    CefResponse::HeaderMap headers;
    // Names the same three methods that Create dispatches on; a method added there has to be added
    // to this list as well.
    AddCorsResponseHeaders(headers, kAllowedMethods);
    response->SetHeaderMap(headers);
    responseLength = 0;
}

bool MovieSchemeResourceHandlerOptions::ReadResponse(void*, int, int& bytesRead,
                                                     CefRefPtr<CefCallback>) {
    bytesRead = 0;
    return false;
}

// --- POST -------------------------------------------------------------------------------

bool MovieSchemeResourceHandlerPost::ParseUrl(const std::string& url, int& movieId, int& offset) {
    if (url.size() < 19 || url.compare(0, 19, "https://movie/write") != 0) return false;
    const UrlQuery query(url);
    const auto id = query.Get("id");
    const auto off = query.Get("offset");
    if (!id || !off) return false;
    try {
        // stoul throws on text without a leading number and on values too big for its type; the
        // catch below turns both into false. The full unsigned 32-bit range is accepted and its
        // bits are kept in an int, so 3000000000 is stored as -1294967296.
        const unsigned long idValue = std::stoul(*id, nullptr, 10);
        const unsigned long offsetValue = std::stoul(*off, nullptr, 10);
        if (idValue > 0xFFFFFFFFul || offsetValue > 0xFFFFFFFFul) return false;
        movieId = static_cast<int>(static_cast<unsigned int>(idValue));
        offset = static_cast<int>(static_cast<unsigned int>(offsetValue));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Runs the whole upload step before the headers are asked for. Each stage runs only if the one
// before it succeeded: checking the pointers, reading the URL, making sure the right movie is
// open, then writing or closing.
bool MovieSchemeResourceHandlerPost::ProcessRequest(CefRefPtr<CefRequest> request,
                                                    CefRefPtr<CefCallback> callback) {
    m_requestOk = MOVIE_VERIFY(request.get() && callback.get());
    int movieId = INVALID_MOVIE_ID;
    int offset = 0;
    if (m_requestOk) {
        const std::string url = request->GetURL().ToString();
        m_requestOk = MOVIE_VERIFY(ParseUrl(url, movieId, offset));
    }
    CefRefPtr<CefPostData> postData = m_requestOk ? request->GetPostData() : nullptr;
    // Comes before both writing and closing, so a POST without a body can close only the movie
    // whose id it names.
    if (m_requestOk) m_requestOk = EnsureMovieOutput(movieId, postData.get() != nullptr);
    if (m_requestOk) {
        if (!postData) {
            FinishMovie();
        } else {
            CefPostData::ElementVector elements;
            const size_t elementCount = postData->GetElementCount();
            postData->GetElements(elements);
            // An empty list, or one shorter than the announced count, is refused before anything
            // is written, so that no chunk is stored with a piece missing.
            m_requestOk =
                MOVIE_VERIFY((elements.size() > 0) && (elements.size() == elementCount)) &&
                WriteDataElements(elements);
        }
    }
    // Continues after a failure as well, and returns true, because the page learns of the failure
    // from the 400 that GetResponseHeaders sends.
    if (callback) callback->Continue();
    return true;
}

// Makes the shared state fit this request. Either a movie is open and its id must match, or none
// is open and a request with a body starts one. A refused id leaves the open movie untouched, so
// its own chunks can go on.
bool MovieSchemeResourceHandlerPost::EnsureMovieOutput(int movieId, bool hasBody) {
    MovieSchemePersistentState& state = m_persistentState;
    const bool fileOpen = state.m_disableFFmpeg && state.m_movieFileToWrite.is_open();
    const bool encoderOpen = !state.m_disableFFmpeg && state.m_spChildProcessStdIn;
    if (encoderOpen && !state.m_spChildProcessStdIn->IsValid()) {
        // The encoder ended in the middle of a movie: that movie is over; the page gets 400 for
        // this request and the next movie starts afresh.
        QX_LOG("The movie encoder stopped during movie %d; the movie is closed.", state.m_movieId);
        FinishMovie();
        return false;
    }
    if (fileOpen || encoderOpen) {
        if (!MOVIE_VERIFY(m_persistentState.m_movieId != INVALID_MOVIE_ID)) return false;
        // Chunks of another movie would be spliced into this one.
        if (movieId != state.m_movieId) {
            QX_LOG("Refused a chunk of movie %d while movie %d is open.", movieId, state.m_movieId);
            return false;
        }
        return true;
    }
    // With no output open, the id must have been reset by FinishMovie; a leftover id would mean
    // that the state is out of step.
    if (!MOVIE_VERIFY(m_persistentState.m_movieId == INVALID_MOVIE_ID)) return false;
    if (!hasBody) return true;  // closing while idle: nothing to close, no empty file
    if (!StartNewMovie()) return false;
    // Set only after the output has opened, so a failed start leaves the id invalid and the next
    // chunk can try again.
    state.m_movieId = movieId;
    return true;
}

bool MovieSchemeResourceHandlerPost::StartNewMovie() {
    MovieSchemePersistentState& state = m_persistentState;
    // The name is chosen once and serves both ways of writing, so falling back from the encoder
    // keeps the same path.
    state.m_movieFilePath = m_engine.GetUniqueMediaSaveName(kMovieFileType);
    if (state.m_movieFilePath.empty()) return false;
    if (!state.m_disableFFmpeg) {
        state.m_spChildProcessStdIn = std::make_unique<ChildProcessStandardInputWriter>();
        MOVIE_VERIFY(m_persistentState.m_spChildProcessStdIn.get());
        // Appended piece by piece: GCC 12's optimiser misreads a chain of + on temporaries here
        // as a copy of over 2^63 bytes and fails the optimised build.
        std::string commandLine = "\"";
        commandLine += MovieSchemeResourceHandlerFactory::EncoderPath().string();
        // ffmpeg reads the movie from its standard input and copies the streams without
        // re-encoding. As that input carries the movie, "-y" is needed so that it does not ask
        // there before overwriting a file. The quotes keep paths with spaces in one piece.
        commandLine += "\" -y -i pipe:0 -c copy \"";
        commandLine += state.m_movieFilePath.string();
        commandLine += "\"";
        if (state.m_spChildProcessStdIn->LaunchChildProcess(commandLine, false) &&
            state.m_spChildProcessStdIn->IsValid())
            return true;
        QX_LOG(
            "%s",
            "The movie encoder did not start; movies are written straight into their files from now on.");
        // The flag is part of the shared state, so this movie and all later ones skip the encoder
        // for as long as the factory lives. Control then falls through to opening the file.
        state.m_spChildProcessStdIn.reset();
        state.m_disableFFmpeg = true;
    }
    state.m_movieFileToWrite.open(state.m_movieFilePath,
                                  std::ios::binary | std::ios::out | std::ios::trunc);
    return MOVIE_VERIFY(m_persistentState.m_movieFileToWrite.is_open());
}

// Appends the request's pieces in list order to whichever output is in use. It relies on
// EnsureMovieOutput having opened that output in the same request.
bool MovieSchemeResourceHandlerPost::WriteDataElements(const CefPostData::ElementVector& elements) {
    MovieSchemePersistentState& state = m_persistentState;
    for (const auto& element : elements) {
        const size_t bytesCount = element ? element->GetBytesCount() : 0;
        // An empty or null piece fails the request; this also guarantees that the buffer below has
        // a first element to point at.
        if (!MOVIE_VERIFY(bytesCount > 0)) return false;
        m_readBuffer.resize(bytesCount);
        const size_t bytesRead = element->GetBytes(bytesCount, m_readBuffer.data());
        if (!MOVIE_VERIFY(bytesRead == bytesCount)) return false;
        if (state.m_disableFFmpeg) {
            state.m_movieFileToWrite.write(m_readBuffer.data(),
                                           static_cast<std::streamsize>(bytesCount));
            if (!MOVIE_VERIFY(m_persistentState.m_movieFileToWrite.good())) return false;
        } else if (!MOVIE_VERIFY(
                       m_persistentState.m_spChildProcessStdIn.get() &&
                       m_persistentState.m_spChildProcessStdIn->WriteToChildProcessStandardInput(
                           &m_readBuffer[0], bytesCount))) {
            // The encoder's input broke: the encoder is gone, and so is this movie.
            FinishMovie();
            return false;
        }
    }
    return true;
}

// Returns the state to idle, and does no harm when it is idle already. The encoder switch is left
// alone, because it holds for all movies and not just for this one.
void MovieSchemeResourceHandlerPost::FinishMovie() {
    MovieSchemePersistentState& state = m_persistentState;
    state.m_spChildProcessStdIn.reset();
    if (state.m_movieFileToWrite.is_open()) state.m_movieFileToWrite.close();
    state.m_movieId = INVALID_MOVIE_ID;
    state.m_movieFilePath.clear();
}

void MovieSchemeResourceHandlerPost::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                        int64_t& responseLength, CefString&) {
    response->SetStatus(m_requestOk ? 200 : 400);
    // While a movie is open, each successful answer tells the page the file's path in the status
    // text. After a closing POST the path has been cleared by FinishMovie, so that answer is a
    // plain 200.
    if (m_requestOk && !m_persistentState.m_movieFilePath.empty())
        response->SetStatusText(m_persistentState.m_movieFilePath.string());
    CefResponse::HeaderMap headers;
    AddCorsResponseHeaders(headers, kAllowedMethods);
    response->SetHeaderMap(headers);
    responseLength = 0;
}

bool MovieSchemeResourceHandlerPost::ReadResponse(void*, int, int& bytesRead,
                                                  CefRefPtr<CefCallback>) {
    // The answer lies wholly in the status line and headers, matching the length of 0 announced
    // above.
    bytesRead = 0;
    return false;
}
