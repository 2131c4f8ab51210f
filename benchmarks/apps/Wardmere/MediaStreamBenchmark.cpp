// A 1 GiB local media file read in 1 MiB ranges: through the movie scheme's media handler
// (the engine's IO thread, the file thread's staging buffer, a range request per MiB) against
// plain reads of the same file in the same run. The file is written at the start of the run
// (so both read it from the page cache) and removed at the end.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "Anvelle/NetworkEnvironment.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/CefStreamResourceHandlerFix.h"
#include "apps/Wardmere/WebHost/MovieScheme.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"

namespace {

constexpr int64_t kFileSize = int64_t(1) << 30;
constexpr int64_t kRange = int64_t(1) << 20;

struct MediaFile {
    std::filesystem::path path;
    MediaFile() {
        const auto media = theApp.GetFarrowby().GetMediaFolder();
        std::filesystem::create_directories(media);
        std::filesystem::create_directories(NetworkEnvironment::ConfigFilePath().substr(
            0, NetworkEnvironment::ConfigFilePath().rfind('/')));
        std::ofstream(NetworkEnvironment::ConfigFilePath())
            << R"({"services": [{"service": 6, "platform": 0, "host": "app.example.org"}]})";
        path = media / "bench.webm";
        std::ofstream out(path, std::ios::binary);
        std::vector<char> block(kRange);
        for (int64_t written = 0; written < kFileSize; written += kRange) {
            for (size_t i = 0; i < block.size(); i += 4096)
                block[i] = static_cast<char>(written >> 20);
            out.write(block.data(), kRange);
        }
    }
    ~MediaFile() { std::filesystem::remove(path); }
};

MediaFile& File() {
    static MediaFile file;
    return file;
}

void BM_PlainReads1MiB(benchmark::State& state) {
    const auto& path = File().path;
    std::vector<char> buffer(kRange);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        int64_t total = 0;
        for (int64_t offset = 0; offset < kFileSize; offset += kRange)
            total += ::pread(fd, buffer.data(), kRange, offset);
        ::close(fd);
        if (total != kFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void MediaHandler(benchmark::State& state, int engineReadSize) {
    const auto& path = File().path;
    if (!CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr)) {
        state.SkipWithError("engine did not start");
        return;
    }
    CefRegisterSchemeHandlerFactory("https", "movie",
                                    new MovieSchemeResourceHandlerFactory(theApp.GetFarrowby()));
    cef_engine::FetchRequest request;
    request.url =
        "https://movie/stream?file_stream_path=" + path.string() + "&mime_type=video/webm";
    request.headers.emplace("Origin", "https://app.example.org");
    request.resourceType = RT_MEDIA;
    request.readChunkSize = engineReadSize;
    for (auto _ : state) {
        int64_t total = 0;
        for (int64_t offset = 0; offset < kFileSize; offset += kRange) {
            request.headers.erase("Range");
            request.headers.emplace("Range", "bytes=" + std::to_string(offset) + "-" +
                                                 std::to_string(offset + kRange - 1));
            const cef_engine::FetchResult result = cef_engine::TestSurface::Fetch(request);
            if (result.status != 206) {
                state.SkipWithError("range not answered");
                break;
            }
            total += static_cast<int64_t>(result.body.size());
        }
        if (total != kFileSize) state.SkipWithError("short stream");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    CefShutdown();
}

// The engine asks for 1 MiB per read (one staging fill per range) and for 64 KiB (a
// browser's usual read size: sixteen fills per range).
void BM_MediaHandlerRanges1MiB_Reads1MiB(benchmark::State& state) {
    MediaHandler(state, static_cast<int>(kRange));
}
void BM_MediaHandlerRanges1MiB_Reads64KiB(benchmark::State& state) {
    MediaHandler(state, 64 * 1024);
}

// The engine's callback: Continue wakes the reader.
class WakeCallback : public CefCallback {
public:
    void Continue() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_continued = true;
        m_cv.notify_one();
    }
    void Cancel() override { Continue(); }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_continued; });
        m_continued = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_continued = false;
    IMPLEMENT_REFCOUNTING(WakeCallback);
};

// The media handler driven as the engine drives it (range request, headers, reads with the
// fill on the engine's file thread), without the engine's own request plumbing around it.
void BM_MediaHandlerOnlyRanges1MiB(benchmark::State& state) {
    const auto& path = File().path;
    if (!CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr)) {
        state.SkipWithError("engine did not start");
        return;
    }
    std::vector<char> out(kRange);
    CefRefPtr<WakeCallback> callback = new WakeCallback();
    for (auto _ : state) {
        int64_t total = 0;
        for (int64_t offset = 0; offset < kFileSize; offset += kRange) {
            CefRefPtr<CefRequest> request = CefRequest::Create();
            request->SetHeaderByName(
                "Range",
                "bytes=" + std::to_string(offset) + "-" + std::to_string(offset + kRange - 1),
                true);
            CefRefPtr<CefStreamResourceHandlerFix> handler = CefStreamResourceHandlerFix::Create(
                "video/webm", request, CefStreamReader::CreateForFile(path.string()));
            handler->ProcessRequest(request, callback);
            callback->Wait();
            CefRefPtr<CefResponse> response = CefResponse::Create();
            int64_t length = 0;
            CefString redirect;
            handler->GetResponseHeaders(response, length, redirect);
            int got = 0;
            while (handler->ReadResponse(out.data(), static_cast<int>(kRange), got, callback)) {
                if (got == 0) callback->Wait();
                total += got;
            }
        }
        if (total != kFileSize) state.SkipWithError("short stream");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    CefShutdown();
}

}  // namespace

BENCHMARK(BM_MediaHandlerOnlyRanges1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReads1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MediaHandlerRanges1MiB_Reads1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MediaHandlerRanges1MiB_Reads64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
