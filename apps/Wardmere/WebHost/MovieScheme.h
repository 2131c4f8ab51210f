#pragma once
// The scheme "https" with the domain "movie": a GET streams a local media file of the
// station's media folders (CefStreamResourceHandlerFix, byte ranges); POSTs to
// "https://movie/write?id=<n>&offset=<n>" hand over a movie the page records, chunk by chunk,
// which goes through the movie encoder (Debian's ffmpeg as "<programs>/ffmpeg", streams
// copied) or, when the encoder cannot start or DisableFFmpeg is set, straight into the file;
// a POST without a body closes the movie. OPTIONS answers the preflight.
//
// Only the front-end application may use it (same origin gate as the REST routes): others get
// 403. A GET serves only files inside the media folders and only "video/", "audio/" and
// "image/" types.
//
// Threads: the engine's IO thread runs Create and every handler call, one at a time, so the
// upload state has no lock. Lifetime: the factory (and its state) from InitInstance to
// ExitInstance; an encoder still running then ends on its own input.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "cef/CefResourceHandler.h"

class ChildProcessStandardInputWriter;
class Farrowby;

constexpr int INVALID_MOVIE_ID = -1;

struct MovieSchemePersistentState {
    MovieSchemePersistentState();
    ~MovieSchemePersistentState();

    std::unique_ptr<ChildProcessStandardInputWriter> m_spChildProcessStdIn;
    std::ofstream m_movieFileToWrite;
    bool m_disableFFmpeg = false;
    int m_movieId = INVALID_MOVIE_ID;
    std::filesystem::path m_movieFilePath;
};

class MovieSchemeResourceHandlerFactory : public CefSchemeHandlerFactory {
public:
    // engine: the media engine, whose folder is a media folder and names new movies.
    explicit MovieSchemeResourceHandlerFactory(Farrowby& engine);
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         const CefString& schemeName,
                                         CefRefPtr<CefRequest> request) override;

    // The encoder's path: "<programs>/ffmpeg".
    static std::filesystem::path EncoderPath();
    // "video/...", "audio/..." or "image/..." with a non-empty subtype of token characters.
    static bool IsServableMimeType(const std::string& mimeType);

    // Test surface (IO thread or with the engine idle): the running encoder's process id (0
    // when none) and the open movie's id.
    pid_t EncoderProcessId() const;
    int OpenMovieId() const { return m_spData ? m_spData->m_movieId : INVALID_MOVIE_ID; }

private:
    Farrowby& m_engine;
    std::shared_ptr<MovieSchemePersistentState> m_spData;  // handlers share it
    std::string m_allowedOrigin;
    IMPLEMENT_REFCOUNTING(MovieSchemeResourceHandlerFactory);
};

class MovieSchemeResourceHandlerOptions : public CefResourceHandler {
public:
    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength,
                            CefString& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefCallback> callback) override;
    void Cancel() override {}

private:
    IMPLEMENT_REFCOUNTING(MovieSchemeResourceHandlerOptions);
};

class MovieSchemeResourceHandlerPost : public CefResourceHandler {
public:
    MovieSchemeResourceHandlerPost(std::shared_ptr<MovieSchemePersistentState> state,
                                   Farrowby& engine)
        : m_engine(engine), m_state(std::move(state)), m_persistentState(*m_state) {}
    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength,
                            CefString& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefCallback> callback) override;
    void Cancel() override {}

    // Movie id and offset of a write URL; false when it is not one or a number does not read.
    static bool ParseUrl(const std::string& url, int& movieId, int& offset);

private:
    bool EnsureMovieOutput(int movieId, bool hasBody);
    bool StartNewMovie();
    bool WriteDataElements(const CefPostData::ElementVector& elements);
    void FinishMovie();

    Farrowby& m_engine;
    std::shared_ptr<MovieSchemePersistentState> m_state;
    MovieSchemePersistentState& m_persistentState;
    bool m_requestOk = false;
    std::vector<char> m_readBuffer;
    IMPLEMENT_REFCOUNTING(MovieSchemeResourceHandlerPost);
};
