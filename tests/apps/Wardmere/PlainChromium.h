#pragma once
// Chromium as it comes, with nothing of the station: headless, a profile of its own and a
// DevTools port, for what the station's Chromium is compared with. It gives credentials the way
// a browser takes them without a prompt, from the address (http://user:password@host/...), and
// keeps and sends them by its own rules.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Deadline.h"
#include "tests/support/DevToolsPort.h"

namespace station_chromium {

class PlainChromium {
public:
    PlainChromium() {
        char pattern[] = "/tmp/wm-plain-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        m_profile = pattern;
        std::vector<std::string> args = {"/usr/lib/chromium/chromium",
                                         "--headless",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--remote-debugging-port=0",
                                         "--user-data-dir=" + m_profile.string(),
                                         "about:blank"};
        if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        testing_support::WaitUntil(
            [&] {
                m_port = devtools_port::FindPort(m_profile);
                for (const auto& target : devtools_port::Targets(m_port))
                    if (m_port && target["type"].asString() == "page")
                        m_page = target["id"].asString();
                return !m_page.empty();
            },
            std::chrono::seconds(30), testing_support::Sleep, std::chrono::milliseconds(50));
    }
    ~PlainChromium() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_profile, ec);
    }
    PlainChromium(const PlainChromium&) = delete;
    PlainChromium& operator=(const PlainChromium&) = delete;

    bool Running() const { return !m_page.empty(); }
    // Loads the address in the page and waits for a document whose address starts with `shown`.
    bool Load(const std::string& url, const std::string& shown) {
        Json::Value params;
        params["url"] = url;
        devtools_port::Call(m_port, m_page, "Page.navigate", params);
        return testing_support::WaitUntil(
            [&] {
                return Evaluate("location.href + ' ' + document.readyState")
                               .asString()
                               .rfind(shown, 0) == 0 &&
                       Evaluate("document.readyState").asString() == "complete";
            },
            std::chrono::seconds(30), testing_support::Sleep, std::chrono::milliseconds(50));
    }
    // The script's value in the page, a promise awaited.
    Json::Value Evaluate(const std::string& script) {
        Json::Value params;
        params["expression"] = script;
        params["returnByValue"] = true;
        params["awaitPromise"] = true;
        return devtools_port::Call(m_port, m_page, "Runtime.evaluate", params)["result"]["value"];
    }

private:
    std::filesystem::path m_profile;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_page;
};

}  // namespace station_chromium
