#pragma once
// A station in its own process under a temporary product root, with the loopback peer as its
// identity provider and fleet service. The test plays the page, the SIP registrar and the
// robot through the control line (StationControl.h); the station itself is the real program.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/Deadline.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/StationControl.h"

namespace station_e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Tokens {
    std::string access, refresh;
};

class StationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: the product's sockets live below it, and socket paths are short.
        static int tests = 0;
        root = fs::temp_directory_path() /
               ("wm-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++tests));
        fs::remove_all(root);
        peer.WriteNetworkEnvironment(root);
        fs::create_directories(root / "programs" / "WebAssets" / "app");
        std::ofstream(root / "programs" / "WebAssets" / "app" / "index.html") << "<html></html>";
        const char* previous = std::getenv("WARDMERE_ROOT");
        savedRoot = previous ? previous : "";
        setenv("WARDMERE_ROOT", root.c_str(), 1);  // for the INI path below
        // The connection wizard's network tests have no peer here.
        ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                         "DisableConnectionWizard", true));
        environment = {{"WARDMERE_ROOT", root.string()},
                       {"WARDMERE_ENGINE", "builtin"},
                       {station_control::kSocketVariable, (root / "control.sock").string()}};
    }
    void TearDown() override {
        control.Disconnect();
        setenv("WARDMERE_ROOT", savedRoot.c_str(), 1);
        fs::remove_all(root);
    }

    // Starts the station and waits until its start-up has run; the engine's requests to the
    // identity provider's host reach the loopback peer.
    std::unique_ptr<station_process::RunningStation> StartStation() {
        EXPECT_TRUE(control.Listen(root / "control.sock"));
        auto station = std::make_unique<station_process::RunningStation>(
            CONTROLLED_STATION_EXE, std::vector<std::string>{}, environment);
        EXPECT_TRUE(control.AcceptStation(30000));
        Json::Value serve;
        serve["host"] = "127.0.0.1";
        serve["origin"] = peer.Origin();
        EXPECT_TRUE(Ask("serve-host", serve)["ok"].asBool());
        EXPECT_TRUE(WaitForLog("Return. result=1", 1));
        // The main page and the identity provider's header page have loaded.
        EXPECT_TRUE(Eventually([&] {
            const auto browsers = Browsers();
            return browsers.size() == 2 && !browsers[1].second.empty();
        })) << Log();
        return station;
    }
    // Ashcombe closes every program of the product; the station ends normally.
    void CloseWithAshcombe(station_process::RunningStation& station) {
        control.Disconnect();
        EXPECT_EQ(station_process::ExitCode(station_process::RunAshcombe(environment)), 0);
        EXPECT_EQ(station_process::ExitCode(station.Wait()), 0);
    }

    Json::Value Ask(const std::string& op, Json::Value request = Json::objectValue) {
        request["op"] = op;
        return control.Request(request);
    }
    Json::Value AskPage(const std::string& op, int browser,
                        Json::Value request = Json::objectValue) {
        request["browser"] = browser;
        return Ask(op, std::move(request));
    }
    Json::Value Call(int browser, const std::string& name, const Json::Value& args) {
        Json::Value request;
        request["name"] = name;
        request["args"] = args;
        return AskPage("call", browser, request);
    }
    // Waits until the browser's page address holds the part and that page has loaded.
    bool PageShows(int browser, const std::string& part) {
        return Eventually([&] {
            for (const auto& [id, url] : Browsers())
                if (id == browser && url.find(part) != std::string::npos)
                    return AskPage("wait-load", browser)["loaded"].asBool();
            return false;
        });
    }
    // Browser ids by creation: the main browser comes first, then the identity provider's.
    std::vector<std::pair<int, std::string>> Browsers() {
        std::vector<std::pair<int, std::string>> list;
        const Json::Value answer = Ask("browsers");
        for (const auto& b : answer["browsers"])
            list.emplace_back(b["id"].asInt(), b["url"].asString());
        return list;
    }
    std::vector<std::string> Scripts(int browser) {
        std::vector<std::string> codes;
        const Json::Value answer = AskPage("scripts", browser);
        for (const auto& code : answer["scripts"]) codes.push_back(code.asString());
        return codes;
    }
    bool ScriptRuns(int browser, const std::string& part) {
        Json::Value request;
        request["part"] = part;
        return AskPage("wait-script", browser, request)["found"].asBool();
    }
    std::vector<std::string> SentLines() {
        std::vector<std::string> lines;
        const Json::Value answer = Ask("sip-lines");
        for (const auto& line : answer["lines"]) lines.push_back(line.asString());
        return lines;
    }
    bool LineSent(const std::string& line) {
        Json::Value request;
        request["line"] = line;
        return Ask("wait-line", request)["found"].asBool();
    }
    bool WaitForLog(const std::string& text, int count) {
        return station_process::WaitForLog(root, text, count);
    }
    std::string Log() { return station_process::LogOf(root); }

    // The other process changes state on its own: look again until it holds or the bound ends.
    static bool Eventually(const std::function<bool()>& holds,
                           std::chrono::milliseconds bound = 15s) {
        return testing_support::WaitUntil(holds, bound);
    }

    // The page's sign-in: the header page shows the identity provider's browser, whose
    // redirect hands the page the token request; the page fetches the tokens and signs in
    // with them; the registrar accepts the SIP registration. Returns the tokens.
    Tokens SignInThroughThePage(const std::string& enterpriseDomain) {
        const int main = Browsers().at(0).first;
        const int header = Browsers().at(1).first;
        EXPECT_TRUE(AskPage("listen", main)["ok"].asBool());
        Json::Value show;
        show.append(2);
        show.append(true);
        EXPECT_TRUE(Call(header, "QXH_showBrowser", show)["handled"].asBool());
        Json::Value wanted;
        wanted["path"] = "/idp/oauth/token-request";
        const Json::Value event = AskPage("wait-event", main, wanted);
        EXPECT_TRUE(event["found"].asBool()) << Log();
        const Json::Value& tokenRequest = event["value"];
        Json::Value fetch;
        fetch["url"] = tokenRequest["tokenRequestUrl"];
        fetch["method"] = "POST";
        fetch["body"] = tokenRequest["tokenRequestBody"];
        fetch["contentType"] = "application/x-www-form-urlencoded";
        const Json::Value answer = AskPage("fetch", main, fetch);
        EXPECT_EQ(answer["status"].asInt(), 200) << answer;
        Json::Value tokens;
        station_control::FromLine(answer["body"].asString(), &tokens);
        Tokens result{tokens["access_token"].asString(), tokens["refresh_token"].asString()};

        Json::Value login;
        for (const Json::Value& item :
             {Json::Value("bob"), Json::Value(""), Json::Value(true), Json::Value(enterpriseDomain),
              Json::Value(result.access), Json::Value(result.refresh), Json::Value("")})
            login.append(item);
        EXPECT_TRUE(Call(main, "QXH_doFMSLogin", login)["handled"].asBool());
        // The registrar accepts the registration once the sign-in has started the SIP manager
        // and watches it; until then the answer is given again (a change is what it sees).
        const std::string completed = "Posting LOGIN_FLOW_FMS2_AUTH_COMPLETED";
        const int before = station_process::CountOf(Log(), completed);
        EXPECT_TRUE(Eventually([&] {
            Json::Value registered;
            registered["registered"] = false;
            Ask("sip-registered", registered);
            registered["registered"] = true;
            Ask("sip-registered", registered);
            return station_process::CountOf(Log(), completed) > before;
        })) << Log();
        EXPECT_TRUE(ScriptRuns(main, "loginSuccess();")) << Log();
        return result;
    }

    loopback::IdentityAndFleetPeer peer;
    fs::path root;
    std::string savedRoot;
    station_process::Environment environment;
    station_control::Client control;
};

}  // namespace station_e2e
