// Downloads as the real program takes them on headless Chromium: files a page saves under a name
// already taken, two snapshots saved at one instant, a large study streamed from a server, and
// downloads that would leave a disk under the station's floor.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "os/DiskSpace.h"
#include "tests/apps/Wardmere/StationCallbacksOnChromium.h"

namespace station_chromium {

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// The byte at an offset of every study: a period prime to the chunk size, so a chunk lost,
// doubled or misplaced shows.
char StudyByte(int64_t offset) {
    return static_cast<char>(offset % 251);
}

// A loopback server of studies: /study?name=N&bytes=B streams B bytes made as they go (never
// held whole), as an attachment named N; announce=0 leaves the size out (chunked);
// holdAfter=H sends H bytes and then waits, bounded, until the server goes.
class StudyServer {
public:
    StudyServer() {
        m_server.Get("/study", [this](const httplib::Request& req, httplib::Response& res) {
            const int64_t bytes = std::stoll(req.get_param_value("bytes"));
            const int64_t holdAfter =
                req.has_param("holdAfter") ? std::stoll(req.get_param_value("holdAfter")) : bytes;
            res.set_header("Content-Disposition",
                           "attachment; filename=\"" + req.get_param_value("name") + "\"");
            const auto send = [this, bytes, holdAfter](size_t offset, httplib::DataSink& sink) {
                const auto at = static_cast<int64_t>(offset);
                if (at >= bytes) return true;
                if (at >= holdAfter && !Hold()) return false;
                const int64_t end = std::min(bytes, at < holdAfter ? holdAfter : bytes);
                std::string chunk(static_cast<size_t>(std::min(end - at, kMiB)), '\0');
                for (size_t i = 0; i < chunk.size(); ++i)
                    chunk[i] = StudyByte(at + static_cast<int64_t>(i));
                return sink.write(chunk.data(), chunk.size());
            };
            if (req.get_param_value("announce") != "0") {
                res.set_content_provider(static_cast<size_t>(bytes), "application/octet-stream",
                                         [send](size_t offset, size_t, httplib::DataSink& sink) {
                                             return send(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider(
                    "application/octet-stream",
                    [send, bytes](size_t offset, httplib::DataSink& sink) {
                        if (static_cast<int64_t>(offset) >= bytes) {
                            sink.done();
                            return true;
                        }
                        return send(offset, sink);
                    });
            }
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~StudyServer() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_ended.notify_all();
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& name, int64_t bytes, bool announce = true,
                    int64_t holdAfter = -1) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/study?name=" + name +
               "&bytes=" + std::to_string(bytes) + "&announce=" + (announce ? "1" : "0") +
               (holdAfter >= 0 ? "&holdAfter=" + std::to_string(holdAfter) : "");
    }

private:
    // False once the server ends (or after a minute): the rest is never sent.
    bool Hold() {
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, std::chrono::minutes(1), [this] { return m_ending; });
        return false;
    }
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
};

// Whether the file holds exactly the study's bytes; read a chunk at a time.
bool HoldsTheStudy(const fs::path& file, int64_t bytes) {
    std::error_code ec;
    if (static_cast<int64_t>(fs::file_size(file, ec)) != bytes || ec) return false;
    std::ifstream in(file, std::ios::binary);
    std::string chunk(static_cast<size_t>(kMiB), '\0');
    for (int64_t at = 0; at < bytes; at += kMiB) {
        const auto n = static_cast<size_t>(std::min(kMiB, bytes - at));
        if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return false;
        for (size_t i = 0; i < n; ++i)
            if (chunk[i] != StudyByte(at + static_cast<int64_t>(i))) return false;
    }
    return true;
}

// The most memory the process has held (VmHWM), in MiB; -1 when it cannot be read.
int64_t PeakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) / 1024;
    return -1;
}

// A small disk: a tmpfs of the given size over the folder while this lives (root only).
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, int64_t bytes) : m_folder(folder) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs",
                                                MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    // The disk made smaller (or larger) with what it holds, as another program filling it would.
    bool Resize(int64_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        return ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                       options.c_str()) == 0;
    }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

}  // namespace

class DownloadsOnChromium : public StationCallbacksOnChromium {
protected:
    // A page saves the bytes (a script's expression) under the name, as a link with the
    // download attribute does.
    void Save(const std::string& page, const std::string& name, const std::string& bytes) {
        ClickRun(page, "var a = document.createElement('a'); a.download = '" + name +
                           "'; a.href = URL.createObjectURL(new Blob([" + bytes +
                           "])); document.body.appendChild(a); a.click()");
    }
    // A person follows a link to a file the server hands over as an attachment.
    void Follow(const std::string& page, const std::string& url) {
        ClickRun(page, "var a = document.createElement('a'); a.href = '" + url +
                           "'; document.body.appendChild(a); a.click()");
    }
    // Where Chromium writes downloads, beside its profile (empty until the station made it).
    fs::path EngineFolder() {
        fs::path found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == "chromium-downloads") found = it->path();
        return found;
    }
    size_t Entries(const fs::path& folder) {
        std::error_code ec;
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
    }
    fs::path Documents() const { return root / "Documents"; }
};

TEST_F(DownloadsOnChromium, FilesNeverReplaceOneThereAndTwoSnapshotsAtOneInstantKeepTwo) {
    fs::create_directories(Documents());
    std::ofstream(Documents() / "report.txt") << "the ward's own report";
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    // A page saves two files named like the report already there.
    Save(page, "report.txt", "'first'");
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return fs::exists(Documents() / "report (1).txt"); }, 20s,
                                   testing_support::Sleep, 20ms))
        << Log();
    Save(page, "report.txt", "'second'");
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return fs::exists(Documents() / "report (2).txt"); }, 20s,
                                   testing_support::Sleep, 20ms))
        << Log();
    EXPECT_EQ(testing_support::ReadFile(Documents() / "report.txt"), "the ward's own report");
    EXPECT_EQ(testing_support::ReadFile(Documents() / "report (1).txt"), "first");
    EXPECT_EQ(testing_support::ReadFile(Documents() / "report (2).txt"), "second");

    // Snapshots of one name in one click: they are named while none is saved yet, and each
    // keeps a file of its own.
    std::set<std::string> snapshots;
    std::string script;
    for (const char* end : {"AAAA", "AQAA", "AgAA", "AwAA"}) {
        const std::string data = std::string(kJpegBase64, 36) + end;
        std::string bytes;
        ASSERT_TRUE(QXHBase64::Base64Decode(data, bytes));
        snapshots.insert(bytes);
        script +=
            "var a = document.createElement('a'); a.download = 'Snapshot-ward.jpg';"
            "a.href = 'data:image/jpeg;base64," +
            data + "'; document.body.appendChild(a); a.click();";
    }
    ClickRun(page, script);
    ASSERT_TRUE(station_process::WaitForLog(root, "Snapshot Snapshot-ward.jpg saved", 4)) << Log();
    std::set<std::string> saved;
    for (const auto& entry : fs::directory_iterator(root / "media"))
        saved.insert(testing_support::ReadFile(entry.path()));
    EXPECT_EQ(saved, snapshots);
    EXPECT_EQ(Entries(root / "media"), 4u);
    CloseWithAshcombe(*station);
    EXPECT_EQ(Entries(Documents()), 3u);
}

// A study larger than any fixed bound would let through arrives whole where the disk has room,
// streamed from the server to the disk: the station never holds it. The suite's size is 256 MiB;
// WARDMERE_LARGE_DOWNLOAD_MIB=1024 runs it with a 1 GiB study.
TEST_F(DownloadsOnChromium, ALargeStudyArrivesWholeWhereTheDiskHasRoom) {
    const char* mib = std::getenv("WARDMERE_LARGE_DOWNLOAD_MIB");
    const int64_t bytes = (mib ? std::atoll(mib) : 256) * kMiB;
    const os::DiskSpace space = os::SpaceAt(root.parent_path());
    if (!space.known ||
        static_cast<int64_t>(space.available) < bytes + chromium_engine::kDownloadDiskFloorBytes)
        GTEST_SKIP() << "no room for a study of " << bytes / kMiB << " MiB";
    StudyServer server;
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    const auto started = std::chrono::steady_clock::now();
    Follow(page, server.Url("study.bin", bytes));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return fs::exists(Documents() / "study.bin"); },
                                           std::chrono::seconds(150), testing_support::Sleep, 50ms))
        << Log();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    const int64_t peak = PeakMiB(station->pid);
    int64_t chromiumPeak = 0;  // the largest of Chromium's processes
    for (const std::string& process : ProcessesUnder(root))
        chromiumPeak = std::max(chromiumPeak, PeakMiB(std::stoi(process)));
    EXPECT_TRUE(HoldsTheStudy(Documents() / "study.bin", bytes));
    EXPECT_EQ(Entries(EngineFolder()), 0u);
    EXPECT_EQ(station_process::CountOf(Log(), "Download refused"), 0) << Log();
    std::printf(
        "A study of %lld MiB arrived in %lld ms; the station held at most %lld MiB, the largest "
        "of Chromium's processes %lld MiB\n",
        static_cast<long long>(bytes / kMiB), static_cast<long long>(took.count()),
        static_cast<long long>(peak), static_cast<long long>(chromiumPeak));
    // Well below the study's size: it passed the processes by.
    if (bytes >= 1024 * kMiB) {
        EXPECT_LT(peak, bytes / kMiB / 2);
        EXPECT_LT(chromiumPeak, bytes / kMiB / 2);
    }
    CloseWithAshcombe(*station);
}

// On small disks (a tmpfs over the engine's folder, and one over the Documents folder), the
// downloads that would leave either under the floor are refused, from their announced size
// before they arrive or while they arrive from the disks, and leave nothing behind; one that
// fits goes on. Mounting needs root (and the right to mount): skipped otherwise.
TEST_F(DownloadsOnChromium, DownloadsThatWouldCrossTheDiskFloorAreRefusedAndLeaveNothing) {
    constexpr int64_t kFloor = chromium_engine::kDownloadDiskFloorBytes;
    fs::create_directories(Documents());
    SmallDisk documents(Documents(), kFloor + 128 * kMiB);
    if (!documents.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted (the test needs root, and the right to mount)";
    StudyServer server;
    std::string page;
    auto station = StartOnTheSignInPage(page);
    ASSERT_FALSE(page.empty()) << observer.Text() << Log();
    const fs::path engineFolder = EngineFolder();
    ASSERT_FALSE(engineFolder.empty());
    SmallDisk engine(engineFolder, kFloor + 64 * kMiB);
    ASSERT_TRUE(engine.Mounted());

    // The engine's disk has 64 MiB over the floor; the Documents disk 128 MiB, later 32 MiB.
    struct Case {
        const char* name;
        int64_t bytes;
        bool announce;
        int64_t holdAfter;      // the server waits there: what is refused is refused meanwhile
        int64_t documentsRoom;  // the Documents disk's size over the floor
        fs::path disk;          // the folder whose disk refuses it; empty: it arrives
    };
    const Case cases[] = {
        {"fits.bin", 8 * kMiB, true, -1, 128 * kMiB, {}},
        {"announced-over-the-engines.bin", 96 * kMiB, true, kMiB, 128 * kMiB, engineFolder},
        {"streamed-over-the-engines.bin", 96 * kMiB, false, 80 * kMiB, 128 * kMiB, engineFolder},
        {"announced-over-the-documents.bin", 48 * kMiB, true, kMiB, 32 * kMiB, Documents()},
        {"streamed-over-the-documents.bin", 48 * kMiB, false, 40 * kMiB, 32 * kMiB, Documents()},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(documents.Resize(kFloor + c.documentsRoom));
        Follow(page, server.Url(c.name, c.bytes, c.announce, c.holdAfter));
        if (c.disk.empty()) {
            EXPECT_TRUE(testing_support::WaitUntil([&] { return fs::exists(Documents() / c.name); },
                                                   30s, testing_support::Sleep, 20ms))
                << Log();
            EXPECT_TRUE(HoldsTheStudy(Documents() / c.name, c.bytes));
            continue;
        }
        const std::string refusal = "free on the disk of " + c.disk.string() + " (";
        const int before = station_process::CountOf(Log(), refusal);
        EXPECT_TRUE(station_process::WaitForLog(
            root, "Download refused: it would leave less than 512 MiB free on the disk of ",
            ++refused))
            << Log();
        EXPECT_EQ(station_process::CountOf(Log(), refusal), before + 1) << Log();
        // Nothing of it stays: not in its place, not in the engine's folder.
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] { return Entries(engineFolder) == 0 && Entries(Documents()) == 1; }, 20s,
            testing_support::Sleep, 50ms))
            << Entries(engineFolder) << " " << Entries(Documents());
    }
    CloseWithAshcombe(*station);
    EXPECT_EQ(Entries(Documents()), 1u);
    EXPECT_EQ(Entries(engineFolder), 0u);
}

}  // namespace station_chromium
