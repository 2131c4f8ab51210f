/*
 * Checks which address the reference-help manager hands to the shell, depending on the injected
 * reachability answer, the partner edition and the host in the network environment file.
 * OpenedTargets replaces the shell handler for its own lifetime and gathers requests under a
 * mutex, and the test waits for them before comparing. The two managers' requests may arrive in
 * either order, so the results are searched, not indexed.
 */
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/QxInfoUtil.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"
#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "win32/Process.h"

using namespace std::chrono_literals;

namespace {

// Collects what the shell was asked to open (on the manager's worker threads).
class OpenedTargets {
public:
    OpenedTargets() {
        m_previous = win32::SetShellHandler([this](const win32::ShellRequest& r) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_files.push_back(r.file);
            m_changed.notify_all();
            return 1u;
        });
    }
    // The installed handler captures this object, so it has to be replaced before the object goes
    // away.
    ~OpenedTargets() { win32::SetShellHandler(m_previous); }
    // Returns a copy made under the lock, as soon as count entries exist or after ten seconds with
    // whatever has arrived; the caller must therefore check the size.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, 10s, [&] { return m_files.size() >= count; });
        return m_files;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_files;
    win32::ShellHandler m_previous;
};

}  // namespace

TEST_F(ControllerTest, ReferenceHelpOpensTheOnlineManualWhenReachableElseTheLocalGuide) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // manager reads it.
    std::ofstream(NetworkEnvironment::ConfigFilePath())
        << R"({"services": [{"service": 4, "platform": 0, "host": "help.example.org"}]})";
    OpenedTargets opened;
    LogCapture log;
    VixaReferenceHelpManager online([] { return true; });
    VixaReferenceHelpManager offline([] { return false; });
    EXPECT_TRUE(online.ShowReferenceManual());
    // Still true when offline: falling back to the local guide counts as success, and the log line
    // checked below tells the two paths apart.
    EXPECT_TRUE(offline.ShowReferenceManual());
    const auto files = opened.WaitFor(2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(
        std::count(files.begin(), files.end(),
                   "https://help.example.org/Current/WinVIXA/Content/Vixa/Vixa%20Overview.htm"));
    EXPECT_TRUE(
        std::count(files.begin(), files.end(), offline.GetQuickReferenceManualUrl().string()));
    EXPECT_EQ(offline.GetQuickReferenceManualUrl().filename(),
              "Helmstead_Quick_Reference_Guide.pdf");
    EXPECT_TRUE(
        log.Contains("Failed to show the Reference Manual. Trying the Quick Reference Guide..."));

    // The edition is static state, not part of a manager: the existing online object picks it up
    // at once, and it must be switched back for later tests.
    QxInfoUtil::setPartnerEdition(true, "partner.example.org");
    EXPECT_EQ(
        online.GetReferenceManualUrl(),
        "https://help.example.org/Current/WinVIXA/Content/Vixa/Cavrel%20Telepresence%20Manual.pdf");
    EXPECT_EQ(online.GetQuickReferenceManualUrl().filename(),
              "Cavrel_Telepresence_Quick_Reference_Guide.pdf");
    QxInfoUtil::setPartnerEdition(false, "");

    std::ofstream(NetworkEnvironment::ConfigFilePath()) << R"({"services": []})";
    EXPECT_EQ(VixaReferenceHelpManager([] { return true; }).GetReferenceManualUrl(),
              "https:///Current/WinVIXA/Content/Vixa/Vixa%20Overview.htm");
}
