/*
 * Checks the editor descriptions of four actions against the parameters those actions really bind.
 * The first test walks the bound parameters and looks each one up by name, so a renamed or added
 * parameter without a description fails; the second compares selected descriptions with exact
 * values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actions/android_vibrate_advance.h"
#include "actions/game_object_motion_fx.h"
#include "actions/look_at2.h"
#include "actions/touch_object_event2.h"

namespace kelo {
namespace {

// Every parameter the graph binds has its editor description, under the same name.
TEST(ActionEditorMetadata, EveryBoundParameterIsDescribed) {
    // A new action type has to be added to this list by hand to be covered.
    std::unique_ptr<FsmStateAction> actions[] = {
        std::make_unique<AndroidVibrateAdvance>(), std::make_unique<GameObjectMotionFx>(),
        std::make_unique<LookAt2>(), std::make_unique<TouchObjectEvent2>()};
    for (auto& action : actions) {
        SCOPED_TRACE(action->typeName());
        EXPECT_FALSE(action->info().category.empty());
        action->visitParameters([&](std::string_view name, FsmParameterRef) {
            // The lookup returns null for an unknown name, and the message then names the
            // parameter at fault.
            EXPECT_NE(action->info().parameter(name), nullptr) << name;
        });
    }
}

TEST(ActionEditorMetadata, CarriesTheSectionsMarksAndSliderOfTheParameters) {
    // The temporary action dies at the end of this statement while the reference is still read
    // below, so info() has to return data that outlives the action.
    const FsmActionInfo& touch = TouchObjectEvent2().info();
    EXPECT_EQ(touch.category, "Device");
    EXPECT_TRUE(touch.parameter("gameObject")->required);
    EXPECT_TRUE(touch.parameter("pickDistance")->required);
    EXPECT_TRUE(touch.parameter("storeHitPoint")->mustBeVariable);
    EXPECT_EQ(touch.parameter("storeFingerId")->section, "Store Results");

    // The same lifetime rule holds for this pointer into the description. A wrong name gives null,
    // and the lines below would dereference it.
    const FsmParameterInfo* speed = GameObjectMotionFx().info().parameter("speed");
    EXPECT_EQ(speed->help, "How quickly the object moves");
    EXPECT_EQ(speed->sliderMin, 0.01f);
    EXPECT_EQ(speed->sliderMax, 2.0f);

    const FsmActionInfo& vibrate = AndroidVibrateAdvance().info();
    EXPECT_EQ(vibrate.parameter("milliseconds")->section, "Setup");
    EXPECT_EQ(vibrate.parameter("repeat")->help, "-1 means do not repeat");
    EXPECT_EQ(LookAt2().info().parameter("debug")->title, "Draw Debug Line");
}

}  // namespace
}  // namespace kelo
