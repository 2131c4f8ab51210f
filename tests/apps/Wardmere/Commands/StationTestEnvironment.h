/*
 * Stands in for the station around a session command. The fixture builds a set of link functions
 * over its own fields and swaps them into env, so a command's lookups read contacts, lastOutbound,
 * signedIn and defaultRole as they are at the time of the call. What the command sends back to the
 * page is stored in env under a mutex, because launches arrive on another thread. SetUp must have
 * run before a command uses env, since env starts with empty links.
 */
#pragma once
// The station's session environment over the Gallwent simulation, with a scripted contact
// list, a recorded page, and message boxes answered by win32::MessageBoxScript. The test
// thread is the UI thread. The fixture hands env to the commands and routes it makes.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "tests/support/Deadline.h"
#include "win32/MessageBox.h"
#include "win32/Sync.h"

struct CareLocationEntry {
    std::int64_t locationId;
    std::string serial;
    std::string sipUri;
    std::string name;
};

class StationTestEnvironment : public StationSessionEnvironment {
public:
    // The base starts with no link functions set. InstallLinks supplies them through ReplaceLinks
    // once the fixture's members exist.
    StationTestEnvironment() : StationSessionEnvironment(Links()) {}
    // Ignores the requested time, so a command that waits in steps for a session to end reaches
    // its timeout quickly, yet still gives other threads time to run.
    void Pause(std::chrono::milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Returns a copy made under the lock, so a test can walk through it while a launch thread
    // appends.
    std::vector<std::pair<std::string, Json::Value>> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Satisfied by count or more events. A test that needs an exact number must check the size
    // afterwards.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds timeout) {
        return testing_support::WaitUntil([&] { return Events().size() >= count; }, timeout);
    }

    std::mutex mutex;  // guards events and scripts; the launch thread writes events
    std::vector<std::pair<std::string, Json::Value>> events;
    std::vector<std::string> scripts;
};

class SessionCommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        UiDispatcher::SetUiThread(GetCurrentThreadId());
        contacts = {{1001, "SN-1", "sip:robot1@example.org", "Ward 1"},
                    {1002, "SN-2", "sip:robot2@example.org", "Ward 2"}};
        InstallLinks(true);
    }
    void TearDown() override {
        UiDispatcher::SetUiThread(0);
        GallwentTestControl::Reset();
    }

    // May be called again within a test: the whole set of links is replaced, while env and the
    // events it has recorded stay.
    void InstallLinks(bool withContactList) {
        StationSessionEnvironment::Links links;
        // A typed null, so that both return statements of each lookup below have the same pointer
        // type. A bare nullptr there would not compile.
        const CareLocationEntry* none = nullptr;
        auto byId = [this, none](std::int64_t id) {
            for (const auto& c : contacts)
                if (c.locationId == id) return &c;
            return none;
        };
        auto bySerial = [this, none](const std::string& s) {
            for (const auto& c : contacts)
                if (c.serial == s) return &c;
            return none;
        };
        // Taken by value, unlike the fields read through this, so a change needs a new
        // InstallLinks call.
        links.hasContactList = [withContactList] { return withContactList; };
        // On a miss the output string is left as it was and the result is false. The three lookups
        // after it follow the same rule.
        links.createSipUriFromLocationId = [byId](std::int64_t id, std::string& out) {
            const auto* c = byId(id);
            if (c) out = c->sipUri;
            return c != nullptr;
        };
        links.getFriendlyNameFromLocationId = [byId](std::int64_t id, std::string& out) {
            const auto* c = byId(id);
            if (c) out = c->name;
            return c != nullptr;
        };
        links.createSipUriFromSerialNumber = [bySerial](const std::string& s, std::string& out) {
            const auto* c = bySerial(s);
            if (c) out = c->sipUri;
            return c != nullptr;
        };
        links.getFriendlyNameFromSerialNumber = [bySerial](const std::string& s, std::string& out) {
            const auto* c = bySerial(s);
            if (c) out = c->name;
            return c != nullptr;
        };
        links.lastOutboundConnection = [this] { return lastOutbound; };
        links.endRunningSession = [] { Gallwent::Inst().Disconnect(1, nullptr); };
        // Holds a plain pointer on purpose: env owns these links, so a shared pointer to env
        // inside them would keep it alive for ever.
        links.raisePageEvent = [e = env.get()](const std::string& path, const Json::Value& v) {
            std::lock_guard<std::mutex> lock(e->mutex);
            e->events.emplace_back(path, v);
        };
        links.runPageScript = [e = env.get()](const std::string& s) {
            std::lock_guard<std::mutex> lock(e->mutex);
            e->scripts.push_back(s);
        };
        links.isUserSignedIn = [this](const FMS2UserAuthentication&) { return signedIn; };
        links.defaultSessionRole = [this] { return defaultRole; };
        env->ReplaceLinks(links);
    }

    // The connected flag lives in the simulation and the endpoint's name and URI in lastOutbound.
    // Both are set together, since a command compares its target with the second when the first is
    // true.
    void ConnectTo(const std::string& sipUri, const std::string& displayName) {
        GallwentTestControl::SetConnected(true);
        lastOutbound.sipUri = sipUri;
        lastOutbound.displayName = displayName;
    }

    void SetUserSettings(int pluriSenceRole, bool hostRoleRequest) {
        auto settings = std::make_shared<SipUserSettings>();
        settings->pluriSenceRole = pluriSenceRole;
        settings->hostRoleRequest = hostRoleRequest;
        GallwentTestControl::SetSipUserSettings(settings);
    }

    // Message boxes run on threads of their own (no command waits for the user): waits until
    // n boxes have been shown, at most the bound.
    bool WaitForBoxes(size_t n, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        return testing_support::WaitUntil([&] { return boxes.Calls().size() >= n; }, bound);
    }

    // Made with the fixture, so a member of a derived fixture can hand it on.
    std::shared_ptr<StationTestEnvironment> env = std::make_shared<StationTestEnvironment>();
    std::vector<CareLocationEntry> contacts;
    OutboundConnectionResult lastOutbound;
    // Read through the link at each call, so a test can change it after SetUp without installing
    // the links again.
    bool signedIn = true;
    int defaultRole = 0;
    win32::MessageBoxScript boxes;
    LogCapture log;
};
