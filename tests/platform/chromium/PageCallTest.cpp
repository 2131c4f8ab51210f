// The pure parts of the Chromium engine: value conversion for page calls, the binding script,
// document injection and the engine choice.

#include <gtest/gtest.h>

#include <cstdlib>

#include "chromium/ChromiumEngine.h"
#include "chromium/EngineChoice.h"
#include "chromium/PageCall.h"

using namespace chromium_engine;

namespace {

// The text must be valid JSON, because a parse failure is not reported here.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

TEST(PageCallTest, ValuesRoundTripBetweenJsonAndScriptValues) {
    // 4294967295 is 2^32 - 1, past the signed 32-bit range, so a conversion that narrows to int
    // fails on it.
    for (const char* text : {"null", "true", "42", "-7", "4294967295", "2.5", "\"text \\u00e9\"",
                             "[1,\"a\",[null]]", "{\"a\":{\"b\":[true,1.5]}}"}) {
        const Json::Value in = Parse(text);
        // Json equality compares types as well as values, so 42 coming back as 42.0 would fail.
        EXPECT_EQ(PageCall::ToJson(PageCall::FromJson(in)), in) << text;
    }
    // Whole numbers arrive as integers, as the page's functions expect them.
    EXPECT_TRUE(PageCall::FromJson(Parse("3.0"))->IsInt());
    // Undefined and functions have no JSON form: they become null.
    EXPECT_TRUE(PageCall::ToJson(CefV8Value::CreateUndefined()).isNull());
    EXPECT_TRUE(PageCall::ToJson(CefV8Value::CreateFunction("f", nullptr)).isNull());
}

TEST(PageCallTest, ScriptBindsOnlyPlainNamesAndCarriesTheToken) {
    // The third name would close a quoted string and run its own call if pasted into the script;
    // names that are not plain are left out whole, not escaped.
    const std::string script =
        PageCall::Script({"QXH_Add", "bad name", "x'); alert(1); ('"}, "tok123");
    EXPECT_NE(script.find("\"QXH_Add\""), std::string::npos);
    EXPECT_EQ(script.find("bad name"), std::string::npos);
    EXPECT_EQ(script.find("alert"), std::string::npos);
    EXPECT_NE(script.find("\"tok123\""), std::string::npos);
    // With no names there is no script at all, even with a token, and InjectScript leaves a
    // document unchanged when given an empty script.
    EXPECT_TRUE(PageCall::Script({}, "tok").empty());
}

TEST(PageCallTest, CallPathIsRecognisedOnlyAtTheStartOfThePath) {
    EXPECT_TRUE(PageCall::IsCall("https://app.test/__wardmere__/call/QXH_Add"));
    EXPECT_FALSE(PageCall::IsCall("https://app.test/x/__wardmere__/call/QXH_Add"));
    // Here the marker sits in the query; the path itself is just "/".
    EXPECT_FALSE(PageCall::IsCall("https://app.test/?/__wardmere__/call/"));
    EXPECT_FALSE(PageCall::IsCall("not a url"));
}

TEST(PageCallTest, ScriptGoesAfterTheDoctype) {
    EXPECT_EQ(InjectScript("<!DOCTYPE html><p>", "s()"), "<!DOCTYPE html><script>s()</script><p>");
    // Leading spaces and lower case still count as a doctype. The script lands right after its
    // ">", before the newline, since a doctype that no longer came first would put the page in
    // quirks mode.
    EXPECT_EQ(InjectScript("  <!doctype html>\n<p>", "s()"),
              "  <!doctype html><script>s()</script>\n<p>");
    EXPECT_EQ(InjectScript("<p>", "s()"), "<script>s()</script><p>");
    EXPECT_EQ(InjectScript("<p>", ""), "<p>");
}

TEST(EngineChoiceTest, SettingEnvironmentAndInstallationChooseTheEngine) {
    // A null engineEnv or display means the variable is unset for that row.
    struct Case {
        const char* engineEnv;
        const char* display;
        bool preferBuiltIn;
        const char* binary;
        bool chromium;
        bool headless;
    };
    // /bin/sh stands in for an installed browser: the choice needs a path that exists.
    const Case cases[] = {
        {nullptr, nullptr, false, "/bin/sh", true, true},
        {nullptr, ":99", false, "/bin/sh", true, false},
        {"builtin", ":99", false, "/bin/sh", false, true},
        {nullptr, nullptr, true, "/bin/sh", false, true},
        {"chromium", nullptr, true, "/bin/sh", true,
         true},  // the environment overrides the setting
        {nullptr, nullptr, false, "/nonexistent/chromium", false, true},
    };
    for (const Case& c : cases) {
        // Each row sets or clears both variables, so nothing carries over from the row before or
        // the calling shell.
        c.engineEnv ? setenv("WARDMERE_ENGINE", c.engineEnv, 1) : unsetenv("WARDMERE_ENGINE");
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        // Cleared so that a developer's Wayland session cannot turn the expected headless rows
        // into windowed ones.
        unsetenv("WAYLAND_DISPLAY");
        const EngineChoice choice = ChooseEngine(c.preferBuiltIn, c.binary);
        EXPECT_EQ(choice.chromium, c.chromium) << choice.why;
        // Headless matters only for Chromium, so that column is not checked in the built-in rows.
        if (choice.chromium) {
            EXPECT_EQ(choice.headless, c.headless) << choice.why;
        }
        EXPECT_FALSE(choice.why.empty());
    }
    unsetenv("WARDMERE_ENGINE");
    unsetenv("DISPLAY");
}

}  // namespace
