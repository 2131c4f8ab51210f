// The SIP connection manager and the fleet monitor are used side by side by the application
// object: both headers must build in one translation unit.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentTestControl.h"
#include "Hobrin/Fms2PostDataCallbacks.h"
#include "Hobrin/Hobrin.h"
#include "tests/support/NullCallbacks.h"

namespace {

class StationFleetCallbacks : public Hobrin::Fms2PostDataCallbacks {
public:
    std::string GetGallwentText() override { return {}; }
    int GetNetworkType(const std::string&) override { return -1; }
};

TEST(GallwentWithHobrin, StartTakesTheStationsFleetCallbacks) {
    GallwentTestControl::Reset();
    StationFleetCallbacks fleet;
    EXPECT_TRUE(Gallwent::Inst().Start(std::make_shared<testing_support::NullSessionCallbacks>(), 0,
                                       &fleet));
    EXPECT_TRUE(Gallwent::Inst().IsStarted());
    GallwentTestControl::Reset();
}

}  // namespace
