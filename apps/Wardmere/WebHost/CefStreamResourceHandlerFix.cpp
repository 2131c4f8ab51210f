/*
 * Serves a stream as an HTTP response, whole or as one byte range. Create picks the status and
 * leaves the stream at the first byte to send, GetResponseHeaders reports the result, and
 * ReadResponse delivers the body. A stream that cannot block is read directly. Otherwise
 * ReadResponse posts a fill and returns true with no bytes; the fill calls Continue, and the
 * engine's next call copies from the buffer. The count of remaining bytes ends a range before the
 * stream itself ends.
 */
#include "apps/Wardmere/WebHost/CefStreamResourceHandlerFix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "cef/CefTask.h"

namespace {

// Staging arrays of finished handlers, kept for the next ones: a media element asks for one
// range after another, and a fresh array per range costs more in page faults than the copy.
// Handed-out bytes are always ones the fill wrote, so an array's old contents never leak.
class StagingArrays {
public:
    // Takes the first kept array that is large enough, not the best fit, and reports its real
    // size. With 64 and 256 kept and 100 wanted, the caller gets the 256 one and capacity becomes
    // 256.
    static std::unique_ptr<char[]> Take(int wanted, int& capacity) {
        std::lock_guard<std::mutex> lock(s_mutex);
        for (auto it = s_free.begin(); it != s_free.end(); ++it) {
            if (it->second >= wanted) {
                capacity = it->second;
                std::unique_ptr<char[]> array = std::move(it->first);
                s_free.erase(it);
                return array;
            }
        }
        capacity = wanted;
        return std::unique_ptr<char[]>(new char[wanted]());
    }
    // A null array, as a handler has before its first fill, is ignored. When the list is full the
    // array is freed as the parameter goes away.
    static void Give(std::unique_ptr<char[]> array, int capacity) {
        if (!array) return;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_free.size() < kKept) s_free.emplace_back(std::move(array), capacity);
    }

private:
    static constexpr size_t kKept = 4;
    static inline std::mutex s_mutex;
    static inline std::vector<std::pair<std::unique_ptr<char[]>, int>> s_free;
};

void AddNoSniff(CefResponse::HeaderMap& headers) {
    headers.emplace("X-Content-Type-Options", "nosniff");
}

CefResponse::HeaderMap NoSniffOnly() {
    CefResponse::HeaderMap headers;
    AddNoSniff(headers);
    return headers;
}

}  // namespace

CefRefPtr<CefStreamResourceHandlerFix> CefStreamResourceHandlerFix::Create(
    const std::string& mimeType, CefRefPtr<CefRequest> request, CefRefPtr<CefStreamReader> stream) {
    std::string range;
    if (IsRangeSupportedMimeType(mimeType) && GetRangeHeader(request, range)) {
        CefResponse::HeaderMap headers;
        int64_t length = -1;
        int64_t limit = -1;
        if (ParseRangeHeader(range, stream, headers, length, limit)) {
            AddNoSniff(headers);
            return new CefStreamResourceHandlerFix(206, "Partial Content", mimeType, headers,
                                                   stream, length, limit);
        }
        // The zero limit makes Allowed return 0, so the first ReadResponse ends the body without
        // touching the stream.
        return new CefStreamResourceHandlerFix(416, "Requested Range Not Satisfiable", mimeType,
                                               NoSniffOnly(), stream, 0, 0);
    }
    return new CefStreamResourceHandlerFix(200, "OK", mimeType, NoSniffOnly(), stream, -1);
}

// Sends the whole stream and adds no headers; the body limit takes its default of -1.
CefStreamResourceHandlerFix::CefStreamResourceHandlerFix(const std::string& mimeType,
                                                         CefRefPtr<CefStreamReader> stream)
    : CefStreamResourceHandlerFix(200, "OK", mimeType, {}, stream, -1) {}

// The blocking check reads the member m_stream, since the parameter has been moved from by then.
// This relies on m_stream being declared before m_readOnFileThread.
CefStreamResourceHandlerFix::CefStreamResourceHandlerFix(int statusCode,
                                                         const std::string& statusText,
                                                         const std::string& mimeType,
                                                         CefResponse::HeaderMap headerMap,
                                                         CefRefPtr<CefStreamReader> stream,
                                                         int64_t responseLength, int64_t bodyLimit)
    : m_statusCode(statusCode),
      m_responseLength(responseLength),
      m_statusText(statusText),
      m_mimeType(mimeType),
      m_headerMap(std::move(headerMap)),
      m_stream(std::move(stream)),
      m_readOnFileThread(m_stream && m_stream->MayBlock()),
      m_remaining(bodyLimit) {}

// A posted fill holds a reference to the handler, so the array cannot be given back while a fill
// is still writing to it.
CefStreamResourceHandlerFix::~CefStreamResourceHandlerFix() {
    if (m_buffer) StagingArrays::Give(std::move(m_buffer->m_data), m_buffer->m_capacity);
}

// The match is exact and case-sensitive, so a type with parameters such as a codecs suffix is not
// in the list and gets the whole stream.
bool CefStreamResourceHandlerFix::IsRangeSupportedMimeType(const std::string& mimeType) {
    static const char* const kTypes[] = {"audio/ogg",  "video/ogg",        "audio/webm",
                                         "video/webm", "video/x-matroska", "audio/wav"};
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* t) { return mimeType == t; });
}

bool CefStreamResourceHandlerFix::GetRangeHeader(CefRefPtr<CefRequest> request,
                                                 std::string& value) {
    if (!request) return false;
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    for (const auto& [name, headerValue] : headers) {
        std::string lower = name.ToString();
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower == "range") {
            value = headerValue.ToString();
            return true;
        }
    }
    return false;
}

// For a stream of 1000 bytes, "bytes=200-299" sends 100 bytes and names "bytes 200-299/1000";
// "bytes=-100" sends 900 to 999; "bytes=950-2000" is cut to 950 to 999. "bytes=1000-" starts past
// the end and returns false, which Create turns into a 416.
bool CefStreamResourceHandlerFix::ParseRangeHeader(const std::string& value,
                                                   CefRefPtr<CefStreamReader> stream,
                                                   CefResponse::HeaderMap& headerMap,
                                                   int64_t& responseLength, int64_t& bodyLimit) {
    if (value.size() < 6 || value.compare(0, 6, "bytes=") != 0) return false;
    // Several ranges would need a multipart body, which this handler does not produce.
    if (value.find(',') != std::string::npos) return false;
    const size_t dash = value.find('-', 6);
    if (dash == std::string::npos) return false;
    const std::string firstText = value.substr(6, dash - 6);
    const std::string lastText = value.substr(dash + 1);
    const bool suffix = firstText.empty() && !lastText.empty();
    // An empty text reads as 0, so the open-ended "bytes=500-" arrives with last equal to 0 and is
    // extended to the end below.
    int64_t first = std::atoll(firstText.c_str());
    int64_t last = std::atoll(lastText.c_str());

    if (stream->Seek(0, SEEK_END) != 0)
        return true;  // cannot seek: the whole stream, no range headers
    const int64_t size = stream->Tell();
    // Without a usable size no range can be named, so the caller's -1 values stand and reading
    // goes on to the end of the stream.
    if (size < 1) {
        stream->Seek(first, SEEK_SET);
        return true;
    }
    if (suffix) {
        // "bytes=-N": the last N bytes.
        if (last <= 0) return false;
        // A suffix longer than the stream means all of it: 5000 asked of 1000 bytes starts at 0.
        first = std::max<int64_t>(0, size - last);
        last = size - 1;
    } else if (last == 0 || last >= size) {
        last = size - 1;  // also "bytes=0-0": the whole stream, as media elements expect
    }
    if (first < 0 || last < first) return false;

    // Both ends are inclusive, hence the added one.
    const int64_t count = last - first + 1;
    headerMap.emplace("Content-Range", "bytes " + std::to_string(first) + "-" +
                                           std::to_string(last) + "/" + std::to_string(size));
    headerMap.emplace("Content-Length", std::to_string(count));
    responseLength = count;
    bodyLimit = count;
    // Measuring the size left the stream at its end, and ReadResponse reads from wherever the
    // stream stands.
    stream->Seek(first, SEEK_SET);
    return true;
}

bool CefStreamResourceHandlerFix::ProcessRequest(CefRefPtr<CefRequest>,
                                                 CefRefPtr<CefCallback> callback) {
    // The headers are already known, so the engine may go on at once.
    callback->Continue();
    return true;
}

// A length of -1 tells the engine the size is unknown, and it then reads until ReadResponse
// returns false.
void CefStreamResourceHandlerFix::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                     int64_t& responseLength, CefString&) {
    response->SetStatus(m_statusCode);
    response->SetStatusText(m_statusText);
    response->SetMimeType(m_mimeType);
    if (!m_headerMap.empty()) response->SetHeaderMap(m_headerMap);
    responseLength = m_responseLength;
}

int CefStreamResourceHandlerFix::Allowed(int bytesToRead) const {
    if (m_remaining < 0) return bytesToRead;
    // The minimum is taken in 64 bits before narrowing, so a remainder above the int range cannot
    // be truncated.
    return static_cast<int>(std::min<int64_t>(bytesToRead, m_remaining));
}

// Returning false ends the body. True with bytesRead at 0 means the data will follow once the
// callback's Continue is called.
bool CefStreamResourceHandlerFix::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                               CefRefPtr<CefCallback> callback) {
    bytesRead = 0;
    const int wanted = Allowed(bytesToRead);
    if (wanted <= 0 || !m_stream) return false;
    if (!m_readOnFileThread) {
        auto* out = static_cast<char*>(dataOut);
        // A read may return fewer bytes than asked, so the loop goes on until the request is met
        // or a read yields nothing.
        while (bytesRead < wanted) {
            const size_t got =
                m_stream->Read(out + bytesRead, 1, static_cast<size_t>(wanted - bytesRead));
            if (got == 0) break;
            bytesRead += static_cast<int>(got);
        }
        if (m_remaining >= 0) m_remaining -= bytesRead;
        return bytesRead > 0;
    }
    // Bytes left from the last fill go out before a new one is posted. If a fill wrote 65536 and
    // the engine now asks for 30000 at a time, three calls copy 30000, 30000 and 5536. The
    // remaining count drops only here, as bytes are handed out, not when they are read.
    if (m_buffer && m_buffer->m_bytesRead < m_buffer->m_bytesWritten) {
        const int count = std::min(wanted, m_buffer->m_bytesWritten - m_buffer->m_bytesRead);
        std::memcpy(dataOut, m_buffer->m_data.get() + m_buffer->m_bytesRead,
                    static_cast<size_t>(count));
        m_buffer->m_bytesRead += count;
        bytesRead = count;
        if (m_remaining >= 0) m_remaining -= count;
        return count > 0;
    }
    // Before the first fill there is no buffer at all, so an empty one can only mean that a fill
    // read nothing.
    if (m_buffer && m_buffer->m_bytesWritten == 0) return false;  // the last fill found the end
    // The captured reference keeps the handler and its buffer alive until the fill has run, even
    // if the engine lets go of it meanwhile.
    CefRefPtr<CefStreamResourceHandlerFix> self(this);
    CefPostTask(TID_FILE_USER_BLOCKING,
                [self, wanted, callback] { self->FillBufferOnFileThread(wanted, callback); });
    return true;
}

void CefStreamResourceHandlerFix::FillBufferOnFileThread(int bytesToRead,
                                                         CefRefPtr<CefCallback> callback) {
    if (!m_buffer) m_buffer = std::make_unique<StreamReadBuffer>();
    // The array only ever grows. The old one is given back first, and Take sets the new capacity.
    if (m_buffer->m_capacity < bytesToRead) {
        StagingArrays::Give(std::move(m_buffer->m_data), m_buffer->m_capacity);
        m_buffer->m_data = StagingArrays::Take(bytesToRead, m_buffer->m_capacity);
    }
    m_buffer->m_bytesRequested = bytesToRead;
    m_buffer->m_bytesWritten = 0;
    m_buffer->m_bytesRead = 0;
    while (m_buffer->m_bytesWritten < m_buffer->m_bytesRequested) {
        const size_t got = m_stream->Read(
            m_buffer->m_data.get() + m_buffer->m_bytesWritten, 1,
            static_cast<size_t>(m_buffer->m_bytesRequested - m_buffer->m_bytesWritten));
        if (got == 0) break;
        m_buffer->m_bytesWritten += static_cast<int>(got);
    }
    // This must stay last: after it the engine may call ReadResponse on its own thread, which uses
    // the same buffer without a lock.
    callback->Continue();
}
