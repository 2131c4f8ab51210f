// Which beforeunload questions a navigation explains: every document the navigation unloads may
// ask once (a framed site's from its own process, at the same time as the page's), and a
// document that asks again asks for something else: its window's close.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromium/ChromiumEngine.h"

namespace {

using chromium_engine::ChromiumBrowser;

TEST(UnloadQuestions, ANavigationExplainsOneQuestionOfEachDocumentItUnloads) {
    struct Case {
        const char* what;
        std::vector<std::string> askers;  // the frames whose documents ask, in turn
        std::vector<bool> explained;      // whether the navigation explains each
    };
    const Case cases[] = {
        {"the page, then its framed site", {"page", "lab"}, {true, true}},
        {"the framed site, then the page", {"lab", "page"}, {true, true}},
        {"the page twice: the second is a close", {"page", "page"}, {true, false}},
        {"the framed site twice, then the page", {"lab", "lab", "page"}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CefRefPtr<ChromiumBrowser> browser =
            new ChromiumBrowser(nullptr, 1, nullptr, "page", "session", false);
        browser->AddFrame("lab", "page", "lab-session");
        browser->NoteNavigation("page", "https://elsewhere.example/");
        for (size_t i = 0; i < c.askers.size(); ++i)
            EXPECT_EQ(browser->NavigationUnloading(c.askers[i]).has_value(), c.explained[i]) << i;
    }
}

// A navigation of the page that a framed site asked for stays refused for every question it
// causes, and for its request when that comes (once).
TEST(UnloadQuestions, ARefusedNavigationIsRefusedForEveryQuestionAndItsRequestOnce) {
    CefRefPtr<ChromiumBrowser> browser =
        new ChromiumBrowser(nullptr, 1, nullptr, "page", "session", false);
    browser->RefuseMainNavigation("https://elsewhere.example/#top");
    EXPECT_TRUE(browser->IsRefusedMainNavigation("https://elsewhere.example/"));
    EXPECT_TRUE(browser->IsRefusedMainNavigation("https://elsewhere.example/"));
    EXPECT_TRUE(browser->TakeRefusedMainNavigation("https://elsewhere.example/"));
    EXPECT_FALSE(browser->TakeRefusedMainNavigation("https://elsewhere.example/"));
    EXPECT_FALSE(browser->IsRefusedMainNavigation("https://elsewhere.example/"));
}

}  // namespace
