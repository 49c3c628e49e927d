#pragma once
// A small HUD scene for the tests: a world with an event system, and objects with animators
// whose controllers hold the states a test names.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/headless/animator_recording.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace kelo::test {

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        events = &world.createObject("EventSystem").addComponent<EventSystem>();
    }

    // A UI object with an animator in the first of `states`; its play requests are recorded.
    Animator& animated(const std::string& name, std::initializer_list<std::string> states) {
        auto controller = std::make_shared<AnimatorController>();
        controller->name = name + " controller";
        controller->layers.push_back({"Base Layer", std::vector<std::string>(states)});
        auto& animator = world.createObject<RectTransform>(name).addComponent<Animator>();
        animator.setController(controller);
        AnimatorRecording::watch(animator);
        return animator;
    }

    // The states requested on the animator since the last call, oldest first.
    static std::vector<std::string> played(Animator& animator) {
        std::vector<std::string> names;
        for (const auto& r : AnimatorRecording::records(animator)) names.push_back(r.state);
        AnimatorRecording::clear(animator);
        return names;
    }

    static bool loggedError() {
        for (const LogLine& line : RecordedLog::lines())
            if (line.level == LogLevel::Error) return true;
        return false;
    }

    World world;
    EventSystem* events = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace kelo::test
