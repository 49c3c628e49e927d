// The engine's own phases of the frame (input, timeline, animation) are for its own components:
// a game component that derives from EngineComponent cannot be made, because only the engine's
// components can make the key its constructor asks for.

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/animator.h"
#include "platform/timeline.h"
#include "platform/ui.h"

namespace kelo {
namespace {

class Intruder final : public EngineComponent {
    KELO_COMPONENT(Intruder)

protected:
    void onAnimationPhase() override { ++phases; }

public:
    int phases = 0;
};

TEST(EngineComponent, OnlyTheEnginesOwnComponentsCanBeMade) {
    static_assert(!std::is_default_constructible_v<Intruder>);
    static_assert(std::is_default_constructible_v<Animator>);
    static_assert(std::is_default_constructible_v<EventSystem>);
    static_assert(std::is_default_constructible_v<TimelinePlayer>);
    static_assert(std::is_base_of_v<EngineComponent, Animator>);
    SUCCEED();
}

}  // namespace
}  // namespace kelo
