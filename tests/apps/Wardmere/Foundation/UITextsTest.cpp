/*
 * Checks the interface texts and the placeholders in them, such as <Kz> or <Robot>. The fixture
 * first sets station, remote and support names, then LoadUITexts fills a manager with the table
 * and the placeholder values, and GetText returns finished text by id. The lower-level table is
 * also tested alone, to pin when and in what order replacements happen. The names are global, so
 * they are set back after each test.
 */
#include "apps/Wardmere/Foundation/UITexts.h"

#include <gtest/gtest.h>

#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

namespace {

class UITextsTest : public ::testing::Test {
protected:
    // Distinct short and full names, so that a mix-up between <Kz> and <KzFull>, or <Robot> and
    // <RobotFull>, shows in the result.
    void SetUp() override {
        g_stationConfig.setRemoteName("Cart", "Cart Endpoint");
        QxHelmsteadConfig::SetLocalName("Desk", "Desk Station");
        QxInfoUtil::setTechSupportContact("support at 555-0100");
    }
    void TearDown() override {
        g_stationConfig.setRemoteName("Robot", "YV Endpoint");
        QxHelmsteadConfig::SetLocalName("Helmstead", "Helmstead Station");
        QxInfoUtil::setTechSupportContact("Morvessa Vuradi Technical Support");
    }
    // A new manager for each test, so no table is loaded until the test does it.
    UIManager ui;
};

TEST_F(UITextsTest, EveryPlaceholderIsReplaced) {
    ASSERT_TRUE(LoadUITexts(ui));
    const std::pair<int, std::string> cases[] = {
        {127, "Desk Station"},                                      // <KzFull>
        {128, "Desk"},                                              // <Kz>
        {68, "Cart Wireless Signal Quality"},                       // <Robot>
        {73, "Connect to Cart Endpoint"},                           // <RobotFull>
        {117, "For support, please contact support at 555-0100."},  // <TechSupport>
        {113, "Launch Quellin Caredeck in browser"},                // <Caredeck>
        {79, "Minimize Desk"},
        {129, "Desk Station Login"},
        {122, "Cart Endpoint's ID Number:"},
        {98, "Allow <JoinRequestGuest> to join this session as a guest"},  // no value: stays
        {93, "Cart battery level is too low for safe driving.\nHead movements only allowed."},
        {139,
         "You have chosen to default to allowing PluriSENCE for your connections.\r\nNote that "
         "this may cause slight degradation for non-PluriSENCE sessions."},
        {88,
         "The Auxiliary Video on the Cart cannot be used from this Desk Station because of an "
         "incompatible software release upon the Cart.\nFor assistance, contact support at 555-0100."},
        {63, "Automatically adjusts bandwidth based on network conditions (recommended)"},
        {143, "Welcome to the Desk Station"},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(ui.GetText(id), text) << id;
    // Only angle-bracket placeholders are replaced; the %d marks stay in the text for whoever
    // formats the size into it.
    EXPECT_NE(ui.GetText(136).find("at least %dx%d."), std::string::npos);
}

// Counts the ids from -5 to 299 that have text. Adding or removing a text means changing 76 here,
// and the ids listed below must stay unused.
TEST_F(UITextsTest, TableHoldsExactlyTheKnownIds) {
    LoadUITexts(ui);
    int count = 0;
    for (int id = -5; id < 300; ++id) count += ui.GetText(id).empty() ? 0 : 1;
    EXPECT_EQ(count, 76);
    for (int missing : {62, 87, 111, 124, 134, 141, 144})
        EXPECT_EQ(ui.GetText(missing), "") << missing;
}

TEST_F(UITextsTest, LoadsIntoTheApplicationsManager) {
    // LoadUITexts takes the application object too, and the texts land in the manager that
    // GetUIManager returns.
    ASSERT_TRUE(LoadUITexts(theApp));
    EXPECT_EQ(theApp.GetUIManager().GetText(127), "Desk Station");
}

// Both calls are allowed before loading: an unknown text is empty, and setting a placeholder does
// not create a table.
TEST_F(UITextsTest, NoTextBeforeLoad) {
    EXPECT_EQ(ui.GetText(127), "");
    ui.SetTextPlaceholder("<Kz>", "ignored without a table");
    EXPECT_EQ(ui.GetText(128), "");
}

TEST(UITextTableTest, PlaceholdersApplyInByteOrderOnEveryRead) {
    UITextTable table;
    // Id 1 appears twice on purpose: the first row wins, and the call still succeeds.
    const UITextEntry rows[] = {{1, "<Robot> / <Caredeck>"}, {2, "<Kz>"}, {1, "second text for 1"}};
    EXPECT_FALSE(table.AddTexts(nullptr, 1));
    EXPECT_FALSE(table.AddTexts(rows, 0));
    ASSERT_TRUE(table.AddTexts(rows, 3));
    // "<Robot>" is replaced before "<TechSupport>", after "<Caredeck>".
    table.SetPlaceholder("<Robot>", "R <TechSupport> <Caredeck>");
    table.SetPlaceholder("<TechSupport>", "TS");
    table.SetPlaceholder("<Caredeck>", "CD");
    // Traced: <Caredeck> goes first and turns the row into "<Robot> / CD". Then <Robot> brings in
    // "R <TechSupport> <Caredeck>", and <TechSupport> becomes "TS". The <Caredeck> that came in
    // with <Robot> stays, because its turn is over.
    EXPECT_EQ(table.GetText(1), "R TS <Caredeck> / CD");
    // The stored row keeps its placeholders, so a new value shows on the next read without loading
    // the texts again.
    table.SetPlaceholder("<TechSupport>", "later");
    EXPECT_EQ(table.GetText(1), "R later <Caredeck> / CD");
    EXPECT_EQ(table.GetText(2), "<Kz>");
    EXPECT_EQ(table.GetText(3), "");
}

// A second load only adds ids that are not there yet: 127 keeps its early text, while 128 is
// filled in from the full table.
TEST_F(UITextsTest, LoadingTwiceKeepsTheFirstTexts) {
    const UITextEntry early[] = {{127, "early"}};
    ui.LoadTexts(early, 1);
    LoadUITexts(ui);
    EXPECT_EQ(ui.GetText(127), "early");
    EXPECT_EQ(ui.GetText(128), "Desk");
}

}  // namespace
