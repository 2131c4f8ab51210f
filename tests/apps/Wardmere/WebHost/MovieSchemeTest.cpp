/*
 * Drives the movie scheme through the engine: GET requests play files of the media folder, POST
 * requests record a movie chunk by chunk. The fixture starts and stops the engine around each
 * test, and a test calls Register before it fetches. A movie opens with its first chunk, grows
 * under the same id and closes with a POST without a body; meanwhile other ids are refused. With
 * an encoder in place the chunks pass through a child process, otherwise they go straight to the
 * file. The URL and range parsers are also called directly, without the engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Cindral/ChildProcessStandardInputWriter.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/CefStreamResourceHandlerFix.h"
#include "apps/Wardmere/WebHost/MovieScheme.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/RestTestRoot.h"
#include "tests/support/FileText.h"

using cef_engine::FetchRequest;
using cef_engine::FetchResult;
using cef_engine::PostElement;
using cef_engine::TestSurface;
using namespace std::chrono_literals;

namespace {

const std::string kApp = "https://app.example.org";

// Returns what the command writes to standard output. The exit status is dropped and a failed
// start gives an empty string, so callers have to check the output.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class MovieSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        media = theApp.GetFarrowby().GetMediaFolder();
        std::filesystem::create_directories(media);
        ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    }
    void TearDown() override {
        // The engine goes first; then the encoder processes get up to 20 seconds to end, so that
        // none carries on into the next test.
        CefShutdown();
        EXPECT_TRUE(ChildProcessStandardInputWriter::WaitForAllChildren(20s));
    }
    // Left to the tests because the encoder test has to put its encoder in place first. The
    // factory is kept so that tests can ask it for the encoder's process and the open movie.
    void Register() {
        factory = new MovieSchemeResourceHandlerFactory(theApp.GetFarrowby());
        CefRegisterSchemeHandlerFactory("https", "movie", factory);
    }

    static FetchResult Get(const std::string& query, const std::string& range = "",
                           const std::string& origin = kApp) {
        FetchRequest request;
        request.url = "https://movie/stream?" + query;
        request.headers.emplace("Origin", origin);
        // An empty range sends no header at all, which is answered with 200; a header that cannot
        // be read gives 206 or 416.
        if (!range.empty()) request.headers.emplace("Range", range);
        request.resourceType = RT_MEDIA;
        return TestSurface::Fetch(request);
    }
    static FetchResult Post(const std::string& query, const std::string* chunk) {
        FetchRequest request;
        request.url = "https://movie/write?" + query;
        request.method = "POST";
        request.headers.emplace("Origin", kApp);
        // Without a chunk the request has no body, which is the sign to close the movie.
        if (chunk) request.postData = {PostElement::Bytes(*chunk)};
        return TestSurface::Fetch(request);
    }
    // The name filter leaves out other files that tests put in the folder, such as clip.webm.
    // Directory order is unspecified, hence the sort.
    std::vector<std::filesystem::path> Movies() const {
        std::vector<std::filesystem::path> movies;
        for (const auto& e : std::filesystem::directory_iterator(media))
            if (e.path().extension() == ".webm" &&
                e.path().filename().string().rfind("Movie_", 0) == 0)
                movies.push_back(e.path());
        std::sort(movies.begin(), movies.end());
        return movies;
    }

    RestTestRoot root;
    std::filesystem::path media;
    CefRefPtr<MovieSchemeResourceHandlerFactory> factory;
};

}  // namespace

TEST_F(MovieSchemeTest, RangesGetExactStatusHeadersAndBytes) {
    Register();
    std::string bytes(1000, '\0');
    // 7 shares no factor with 256, so the pattern repeats only after 256 bytes and a body shifted
    // by less shows. Offset 100 holds 700 mod 256 = 188.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(media / "clip.webm", std::ios::binary) << bytes;
    const std::string query =
        "file_stream_path=" + (media / "clip.webm").string() + "&mime_type=video/webm";

    // An end past the file is cut: 990-5000 gives 990 to 999, 10 bytes. A bare -10 means the last
    // 10. 0-0 and abc- give the whole file as 206, while a start past the end, a reversed,
    // multiple or empty range and a foreign unit give 416.
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string contentLength;
        int64_t reported;
        size_t first, count;
    } cases[] = {
        {"", 200, "", "", -1, 0, 1000},
        {"bytes=0-99", 206, "bytes 0-99/1000", "100", 100, 0, 100},
        {"bytes=100-", 206, "bytes 100-999/1000", "900", 900, 100, 900},
        {"bytes=-10", 206, "bytes 990-999/1000", "10", 10, 990, 10},
        {"bytes=990-5000", 206, "bytes 990-999/1000", "10", 10, 990, 10},
        {"bytes=0-0", 206, "bytes 0-999/1000", "1000", 1000, 0, 1000},
        {"bytes=abc-", 206, "bytes 0-999/1000", "1000", 1000, 0, 1000},
        {"bytes=5000-", 416, "", "", 0, 0, 0},
        {"bytes=500-100", 416, "", "", 0, 0, 0},
        {"bytes=0-10,20-30", 416, "", "", 0, 0, 0},
        {"items=0-", 416, "", "", 0, 0, 0},
        {"bytes=-0", 416, "", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const FetchResult r = Get(query, c.range);
        ASSERT_TRUE(r.ok) << c.range << ": " << r.failure;
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.mimeType, "video/webm");
        EXPECT_EQ(r.Header("Content-Range"), c.contentRange) << c.range;
        EXPECT_EQ(r.Header("Content-Length"), c.contentLength) << c.range;
        EXPECT_EQ(r.reportedLength, c.reported) << c.range;
        EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
        // The 416 rows have a count of 0, so this also requires their body to be empty.
        EXPECT_EQ(r.body, bytes.substr(c.first, c.count)) << c.range;
    }
    // A body that ends exactly where an engine read ends: one more fill finds the end.
    const std::string exact(64 * 1024, 'x');
    std::ofstream(media / "exact.webm", std::ios::binary) << exact;
    FetchRequest whole;
    whole.url = "https://movie/stream?file_stream_path=" + (media / "exact.webm").string() +
                "&mime_type=video/webm";
    whole.headers.emplace("Origin", kApp);
    whole.readChunkSize = 32 * 1024;
    const FetchResult all = TestSurface::Fetch(whole);
    ASSERT_TRUE(all.ok) << all.failure;
    EXPECT_EQ(all.body, exact);
    // 65536 bytes at 32768 a read make exactly 2; an end noticed only on a further read would make
    // it 3.
    EXPECT_EQ(all.reads, 2);

    // A type outside the range table ignores the header.
    const FetchResult mp4 = Get(
        "file_stream_path=" + (media / "clip.webm").string() + "&mime_type=video/mp4", "bytes=0-9");
    // All 1000 bytes come with status 200, not the 10 that the range asked for.
    EXPECT_EQ(mp4.status, 200);
    EXPECT_EQ(mp4.body.size(), 1000u);
}

TEST_F(MovieSchemeTest, StreamsOnlyMediaFilesOfTheMediaFoldersAsMediaToTheApplication) {
    Register();
    std::ofstream(media / "page.html") << "<script>alert(1)</script>";
    std::ofstream(root.root / "secret.webm") << "SECRET";
    const std::string inside = "file_stream_path=" + (media / "page.html").string();
    // The first three name a file inside the media folder and fail on the type alone; video/ lacks
    // a subtype. The last two ask for a proper type but a file outside, once directly and once by
    // way of the parent folder.
    for (const std::string& query :
         {inside + "&mime_type=text/html", inside + "&mime_type=image/svg+xml",
          inside + "&mime_type=video/",
          "file_stream_path=" + (root.root / "secret.webm").string() + "&mime_type=video/webm",
          "file_stream_path=" + (media / ".." / "secret.webm").string() +
              "&mime_type=video/webm"}) {
        const FetchResult r = Get(query);
        ASSERT_TRUE(r.ok) << query;
        EXPECT_EQ(r.status, 403) << query;
        EXPECT_EQ(r.body, "") << query;
    }
    const FetchResult foreign = Get(inside + "&mime_type=video/webm", "", "https://evil.example");
    EXPECT_EQ(foreign.status, 403);
    // The same page is served once it is asked for as video/webm: neither its name nor its content
    // is checked, so the nosniff header is what keeps a browser from taking it for HTML.
    const FetchResult served = Get(inside + "&mime_type=video/webm");
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.Header("X-Content-Type-Options"), "nosniff");
}

TEST_F(MovieSchemeTest, WithoutAnEncoderChunksLandUnchangedAndAForeignIdIsRefused) {
    Register();  // no "<programs>/ffmpeg": the first movie switches to writing straight
    const std::string first = "first chunk|", second = "second chunk";
    const std::string foreign = "FOREIGN";
    EXPECT_EQ(Post("id=7&offset=0", nullptr).status, 200);  // closing while idle
    EXPECT_TRUE(Movies().empty());

    const FetchResult opened = Post("id=7&offset=0", &first);
    EXPECT_EQ(opened.status, 200);
    EXPECT_EQ(opened.Header("Access-Control-Allow-Origin"), kApp);
    EXPECT_EQ(opened.Header("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    ASSERT_EQ(Movies().size(), 1u);
    EXPECT_EQ(opened.statusText, Movies()[0].string());
    // Movie 7 is open, so another id is refused, as are an id that is no number and a missing
    // offset. The final comparison shows that none of these bytes reached the file.
    EXPECT_EQ(Post("id=8&offset=0", &foreign).status, 400);
    EXPECT_EQ(Post("id=x&offset=0", &foreign).status, 400);
    EXPECT_EQ(Post("id=7", &foreign).status, 400);
    EXPECT_EQ(Post("id=8&offset=0", nullptr).status, 400);  // nor may another movie close it
    // The offset must be present but does not place the chunk: with 999 it still lands right
    // behind the first 12 bytes.
    EXPECT_EQ(Post("id=7&offset=999", &second).status, 200);
    const FetchResult closed = Post("id=7&offset=0", nullptr);
    EXPECT_EQ(closed.status, 200);
    EXPECT_EQ(closed.statusText, "");
    EXPECT_EQ(testing_support::ReadFile(Movies()[0]), first + second);
}

TEST_F(MovieSchemeTest, TheEncoderTakesBothChunksAndALostEncoderEndsOnlyItsMovie) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/deps.sh installs it)";
    std::filesystem::create_directories(root.root / "programs");
    // The link has to exist before the first chunk arrives; without an encoder the movie would be
    // written straight to the file.
    std::filesystem::create_symlink("/usr/bin/ffmpeg",
                                    MovieSchemeResourceHandlerFactory::EncoderPath());
    const auto source = root.root / "source.webm";
    RunCommand(
        "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v libvpx -b:v 200k -f webm \"" +
        source.string() + "\"");
    const std::string movie = testing_support::ReadFile(source);
    ASSERT_GT(movie.size(), 100u);
    // Cut in the middle, so that all 10 frames (one second at 10 a second) come out only if the
    // encoder gets both halves in order.
    const std::string part1 = movie.substr(0, movie.size() / 2),
                      part2 = movie.substr(movie.size() / 2);
    const std::string foreign = "FOREIGN";
    Register();

    EXPECT_EQ(Post("id=7&offset=0", &part1).status, 200);
    EXPECT_GT(factory->EncoderProcessId(), 0);
    EXPECT_EQ(Post("id=8&offset=0", &foreign).status, 400);
    EXPECT_EQ(Post("id=7&offset=1", &part2).status, 200);
    EXPECT_EQ(Post("id=7&offset=2", nullptr).status, 200);
    // The encoder can still be working after the closing POST; its file is complete only once it
    // has exited.
    ASSERT_TRUE(ChildProcessStandardInputWriter::WaitForAllChildren(20s));
    ASSERT_EQ(Movies().size(), 1u);
    const auto frames = [](const std::filesystem::path& file) {
        return RunCommand(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \"" +
            file.string() + "\"");
    };
    EXPECT_EQ(frames(Movies()[0]), "10\n");

    // The encoder dies in the middle of movie 9: that movie ends with a 400, the next one works.
    EXPECT_EQ(Post("id=9&offset=0", &part1).status, 200);
    const pid_t encoder = factory->EncoderProcessId();
    ASSERT_GT(encoder, 0);
    ::kill(encoder, SIGKILL);
    // True once the process is gone (no stat text) or is a zombie. The state letter stands two
    // characters after the bracket that closes the process name; the search runs from the end
    // because the name may contain brackets itself.
    const auto exited = [encoder] {
        const std::string stat =
            testing_support::ReadFile("/proc/" + std::to_string(encoder) + "/stat");
        const auto close = stat.rfind(')');
        return stat.empty() ||
               (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
    };
    // Gives the kill up to 10 seconds to take effect, so that the next chunk meets a dead encoder
    // and not one about to die.
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !exited() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::yield();
    ASSERT_TRUE(exited());
    EXPECT_EQ(Post("id=9&offset=1", &part2).status, 400);
    EXPECT_EQ(factory->OpenMovieId(), INVALID_MOVIE_ID);
    const FetchResult next = Post("id=10&offset=0", &part1);
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(Post("id=10&offset=1", &part2).status, 200);
    EXPECT_EQ(Post("id=10&offset=2", nullptr).status, 200);
    ASSERT_TRUE(ChildProcessStandardInputWriter::WaitForAllChildren(20s));
    // The file comes from the status text, since the folder now holds more than one recording.
    EXPECT_EQ(frames(next.statusText), "10\n");
}

TEST(MovieSchemeUrlTest, WriteUrlsParseLikeTheirNumbers) {
    // 4294967295 is 2^32 - 1 and becomes -1 as an int; one more does not fit and fails. %2012 is
    // an escaped space and 12, read as 12. That writer passes shows that the path is matched by
    // its beginning.
    struct Case {
        const char* url;
        bool ok;
        int id;
    } cases[] = {{"https://movie/write?id=7&offset=0", true, 7},
                 {"https://movie/writer?id=7&offset=0", true, 7},
                 {"https://movie/write?id=4294967295&offset=0", true, -1},
                 {"https://movie/write?id=4294967296&offset=0", false, 0},
                 {"https://movie/write?id=x&offset=0", false, 0},
                 {"https://movie/write?id=7", false, 0},
                 {"https://movie/read?id=7&offset=0", false, 0},
                 {"https://movie/write?id=%2012&offset=1", true, 12}};
    for (const auto& c : cases) {
        int id = 0, offset = 0;
        EXPECT_EQ(MovieSchemeResourceHandlerPost::ParseUrl(c.url, id, offset), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.url;
        }
    }
}

namespace {
// A stream that cannot seek (a pipe or device): reads work, seeks fail.
class UnseekableReader : public CefReadHandler {
public:
    explicit UnseekableReader(std::string data) : m_data(std::move(data)) {}
    size_t Read(void* ptr, size_t size, size_t n) override {
        // Gives at most what is left, so 0 at the end; the result counts whole items of size
        // bytes, as fread does.
        const size_t count = std::min(size * n, m_data.size() - m_pos);
        std::memcpy(ptr, m_data.data() + m_pos, count);
        m_pos += count;
        return count / size;
    }
    int Seek(int64_t, int) override { return -1; }
    int64_t Tell() override { return static_cast<int64_t>(m_pos); }
    int Eof() override { return m_pos == m_data.size(); }
    bool MayBlock() override { return false; }

private:
    std::string m_data;
    size_t m_pos = 0;
    IMPLEMENT_REFCOUNTING(UnseekableReader);
};
}  // namespace

TEST(StreamRangeTest, AStreamThatCannotSeekGetsTheWholeStreamAsPartialContentWithoutRangeHeaders) {
    CefRefPtr<CefStreamReader> stream =
        CefStreamReader::CreateForHandler(new UnseekableReader("0123456789"));
    CefResponse::HeaderMap headers;
    // Both start at -1 to show that the call leaves them alone: it succeeds, yet sets no length,
    // limit or header, so nothing claims a range that was not applied.
    int64_t length = -1, limit = -1;
    EXPECT_TRUE(
        CefStreamResourceHandlerFix::ParseRangeHeader("bytes=2-5", stream, headers, length, limit));
    EXPECT_TRUE(headers.empty());
    EXPECT_EQ(length, -1);
    EXPECT_EQ(limit, -1);
    // The type is compared with regard to case, so this spelling does not count as video/webm.
    EXPECT_FALSE(CefStreamResourceHandlerFix::IsRangeSupportedMimeType("Video/WebM"));
}
