#pragma once
// Answers a page request with the bytes of a local stream (a media file of the movie
// scheme), with one HTTP byte range (RFC 7233) for the audio and video types whose elements
// seek. Blocking streams (files) are read on the engine's user-blocking file thread, one
// staging buffer refilled per engine read, never on the IO thread.
//
// Threads: made and driven on the IO thread; FillBufferOnFileThread on the file thread. The
// engine makes no ReadResponse call between a posted fill and its Continue, so the buffer is
// touched by one thread at a time. Lifetime: held by the engine and by a posted fill.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cef/CefResourceHandler.h"

class CefStreamResourceHandlerFix : public CefResourceHandler {
public:
    // 200 "OK", 206 "Partial Content" or 416 "Requested Range Not Satisfiable" by the
    // request's Range header (only for the range types). Every answer says
    // "X-Content-Type-Options: nosniff", so the MIME type given is the one the page gets.
    static CefRefPtr<CefStreamResourceHandlerFix> Create(const std::string& mimeType,
                                                         CefRefPtr<CefRequest> request,
                                                         CefRefPtr<CefStreamReader> stream);

    CefStreamResourceHandlerFix(const std::string& mimeType, CefRefPtr<CefStreamReader> stream);
    CefStreamResourceHandlerFix(int statusCode, const std::string& statusText,
                                const std::string& mimeType, CefResponse::HeaderMap headerMap,
                                CefRefPtr<CefStreamReader> stream, int64_t responseLength,
                                int64_t bodyLimit = -1);
    ~CefStreamResourceHandlerFix() override;

    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength,
                            CefString& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefCallback> callback) override;
    void Cancel() override {}

    // The parts of Create, as pure as the stream allows.
    static bool IsRangeSupportedMimeType(const std::string& mimeType);
    static bool GetRangeHeader(CefRefPtr<CefRequest> request, std::string& value);
    // True when satisfiable; fills Content-Range and Content-Length for a range it can name,
    // sets the reported length and the number of bytes to send (-1 = to the end), and leaves
    // the stream at the first byte to send.
    static bool ParseRangeHeader(const std::string& value, CefRefPtr<CefStreamReader> stream,
                                 CefResponse::HeaderMap& headerMap, int64_t& responseLength,
                                 int64_t& bodyLimit);

private:
    struct StreamReadBuffer {
        std::unique_ptr<char[]> m_data;
        int m_capacity = 0;
        int m_bytesRequested = 0;
        int m_bytesWritten = 0;
        int m_bytesRead = 0;
    };

    void FillBufferOnFileThread(int bytesToRead, CefRefPtr<CefCallback> callback);
    int Allowed(int bytesToRead) const;  // bytesToRead cut to what the range still allows

    int m_statusCode;
    int64_t m_responseLength;
    CefString m_statusText;
    CefString m_mimeType;
    CefResponse::HeaderMap m_headerMap;
    CefRefPtr<CefStreamReader> m_stream;
    bool m_readOnFileThread;
    std::unique_ptr<StreamReadBuffer> m_buffer;
    int64_t m_remaining;  // bytes still to send; -1 = to the end of the stream

    IMPLEMENT_REFCOUNTING(CefStreamResourceHandlerFix);
};
