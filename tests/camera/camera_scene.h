#pragma once
// A scene for the camera tests: the avatar scene with a UI event system and one camera object,
// driven frame by frame at 50 frames a second.

#include "platform/avatar/avatar_component.h"
#include "platform/camera.h"
#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"
#include "platform/ui.h"
#include "tests/support/avatar_scene.h"
#include "tests/support/expect_math.h"

namespace kelo::testing {

class CameraScene : public AvatarScene {
public:
    void SetUp() override {
        AvatarScene::SetUp();
        events = &world.createObject("EventSystem").addComponent<EventSystem>();
        camera = &world.createObject("Camera");
        camera->addComponent<Camera>();
    }

    ScriptedInput input() { return ScriptedInput(world); }
    // A plain object to aim at.
    Transform& marker(Vector3 position, const char* name = "Marker") {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(position);
        return o.transform();
    }
    static Transform& bone(AvatarComponent& avatar, const char* name) {
        Transform* t = avatar.data()->skeleton->boneTransform(nameHash(name));
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    size_t warnings() const {
        size_t n = 0;
        for (const LogLine& line : RecordedLog::lines()) n += line.level == LogLevel::Warning;
        return n;
    }

    EventSystem* events = nullptr;
    SceneObject* camera = nullptr;
};

}  // namespace kelo::testing
