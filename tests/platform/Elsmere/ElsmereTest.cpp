#include <gtest/gtest.h>

#include "Elsmere/Elsmere.h"

namespace {

TEST(Elsmere, AForcedExitEndsARunningWizardOnce) {
    std::vector<ElsmereBase::Outcome> ends;
    ElsmereCEF wizard([&](ElsmereBase::Outcome outcome) { ends.push_back(outcome); });
    EXPECT_EQ(wizard.IsWizardActive(), 0);  // not started
    wizard.ForcedExit();
    EXPECT_TRUE(ends.empty());

    wizard.Start(1);
    EXPECT_NE(wizard.IsWizardActive(), 0);
    wizard.SelectDevices("Mic: USB; Speaker: Line");
    EXPECT_EQ(wizard.ListDeviceSelections(), "Mic: USB; Speaker: Line");
    wizard.ForcedExit();
    wizard.Exit();  // already ended: nothing
    EXPECT_EQ(wizard.IsWizardActive(), 0);
    EXPECT_EQ(ends, std::vector<ElsmereBase::Outcome>{ElsmereBase::Outcome::Forced});
}

TEST(Elsmere, CompletionAndLevelChecks) {
    ElsmereCEF wizard;
    wizard.Start(0);
    wizard.CheckMicSoundLevel();
    wizard.CheckSpeakerSoundLevel();
    wizard.CheckSpeakerSoundLevel();
    EXPECT_EQ(wizard.MicChecks(), 1);
    EXPECT_EQ(wizard.SpeakerChecks(), 2);
    wizard.Complete();
    EXPECT_EQ(wizard.GetOutcome(), ElsmereBase::Outcome::Completed);
}

}  // namespace
