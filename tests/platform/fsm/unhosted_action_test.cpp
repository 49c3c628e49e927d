// A state action that no state holds reaches the assert handler when it is run, instead of
// following a null state.

#include <gtest/gtest.h>

#include "platform/fsm/action.h"
#include "tests/support/throwing_asserts.h"

namespace kelo {
namespace {

class Stray final : public FsmStateAction {
    KELO_FSM_ACTION(Stray)
public:
    const FsmActionInfo& info() const override {
        static const FsmActionInfo kInfo{"Tests", "Belongs to no state.", {}};
        return kInfo;
    }
};

TEST(UnhostedAction, UsingItsStateGraphOrOwnerTripsItsCheck) {
    if (!kAssertsOn) GTEST_SKIP() << "checks are off in this build";
    Stray stray;
    const auto trips = [](auto use) {
        testing::ThrowingAsserts asserts;
        EXPECT_THROW(use(), testing::AssertTripped);
    };
    trips([&] { (void)stray.state(); });
    trips([&] { (void)stray.graph(); });
    trips([&] { (void)stray.owner(); });
}

}  // namespace
}  // namespace kelo
