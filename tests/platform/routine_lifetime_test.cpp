// Routines whose targets go away while they wait: other objects, their own component, their own
// object, and the whole world. Run under the address sanitizer, nothing here may touch freed
// memory: a routine's frame (with everything it holds) goes before the components it refers to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world.h"

namespace kelo {
namespace {

// Keeps a light switched on while a routine runs; the routine's guard turns it off when the
// routine's frame goes, however it goes.
class Lamp final : public Component {
    KELO_COMPONENT(Lamp)
public:
    bool lit = false;
};

class Flicker final : public Component {
    KELO_COMPONENT(Flicker)
public:
    Ref<Lamp> lamp;
    Ref<SceneObject> target;
    std::vector<std::string>* log = nullptr;
    std::string state = "a state long enough to live on the heap, not inside the string";

    // Marks the component's own state when its frame goes, however it goes.
    Routine markOnExit() {
        struct Guard {
            Flicker& owner;
            ~Guard() { owner.state += " (routine ended)"; }
        } guard{*this};
        for (;;) co_await nextFrame();
    }

    // Lights the lamp for as long as the routine runs; switches it off through the weak
    // reference when the frame goes.
    Routine keepLit() {
        struct Guard {
            Ref<Lamp> lamp;
            ~Guard() {
                if (lamp) lamp->lit = false;
            }
        } guard{lamp};
        lamp->lit = true;
        for (;;) co_await nextFrame();
    }

    // Holds a heap string in its frame and follows `target` until it has gone, then destroys
    // its own object and keeps waiting.
    Routine followThenLeave() {
        std::string note = "following " + target->name();
        while (target) co_await nextFrame();
        log->push_back(note + ", which has gone");
        sceneObject().destroy();
        for (;;) {
            co_await nextFrame();
            log->push_back("still running after its object went");
        }
    }
};

class RoutineLifetimeTest : public ::testing::Test {
protected:
    World world;
    std::vector<std::string> log;
};

TEST_F(RoutineLifetimeTest, ARoutineOutlivesItsTargetAndThenItsOwnObject) {
    SceneObject& follower = world.createObject("follower");
    SceneObject& target = world.createObject("target");
    Flicker& flicker = follower.addComponent<Flicker>();
    flicker.log = &log;
    flicker.target = Ref<SceneObject>(target);
    flicker.startRoutine(flicker.followThenLeave());
    world.step(0.02f, 0);
    target.destroy();
    for (int i = 0; i < 4; ++i) world.step(0.02f, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"following target, which has gone"}));
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(RoutineLifetimeTest, AGuardInARoutineFrameStillFindsWhatItRefersTo) {
    SceneObject& room = world.createObject("room");
    Lamp& lamp = room.addComponent<Lamp>();
    Flicker& flicker = room.addComponent<Flicker>();
    flicker.lamp = Ref<Lamp>(lamp);
    flicker.startRoutine(flicker.keepLit());
    world.step(0.02f, 0);
    EXPECT_TRUE(lamp.lit);

    flicker.stopAllRoutines();
    EXPECT_FALSE(lamp.lit) << "the guard ran when the routine was stopped";
}

TEST_F(RoutineLifetimeTest, DestroyingAnObjectOrTheWorldEndsRoutinesBeforeTheirTargets) {
    // The lamp comes first on its object, so it is destroyed before the routine's component.
    for (int destroyWorld = 0; destroyWorld < 2; ++destroyWorld) {
        SCOPED_TRACE(destroyWorld ? "the whole world" : "the object");
        auto scene = std::make_unique<World>();
        SceneObject& room = scene->createObject("room");
        Lamp& lamp = room.addComponent<Lamp>();
        Flicker& flicker = room.addComponent<Flicker>();
        flicker.lamp = Ref<Lamp>(lamp);
        flicker.startRoutine(flicker.keepLit());
        scene->step(0.02f, 0);
        if (destroyWorld) {
            scene.reset();  // must not run the guard against the freed lamp
        } else {
            room.destroy();
            scene->step(0.02f, 0);
            EXPECT_TRUE(scene->roots().empty());
        }
    }
}

TEST_F(RoutineLifetimeTest, ARoutineFrameGoesBeforeTheComponentThatRunsIt) {
    for (int destroyWorld = 0; destroyWorld < 2; ++destroyWorld) {
        SCOPED_TRACE(destroyWorld ? "the whole world" : "the object");
        auto scene = std::make_unique<World>();
        SceneObject& room = scene->createObject("room");
        Flicker& flicker = room.addComponent<Flicker>();
        flicker.startRoutine(flicker.markOnExit());
        scene->step(0.02f, 0);
        if (destroyWorld) {
            scene.reset();  // the guard must run while the component's fields are still there
        } else {
            Ref<Flicker> ref(flicker);
            flicker.stopAllRoutines();
            EXPECT_TRUE(flicker.state.ends_with("(routine ended)")) << flicker.state;
            flicker.startRoutine(flicker.markOnExit());
            room.destroy();
            scene->step(0.02f, 0);
            EXPECT_FALSE(ref.alive());
        }
    }
}

TEST_F(RoutineLifetimeTest, ARoutineOnAnotherObjectSeesTheLampGoMidFrame) {
    SceneObject& room = world.createObject("room");
    SceneObject& switcher = world.createObject("switch");
    Lamp& lamp = room.addComponent<Lamp>();
    Flicker& flicker = switcher.addComponent<Flicker>();
    flicker.lamp = Ref<Lamp>(lamp);
    flicker.startRoutine(flicker.keepLit());
    room.destroy();
    world.step(0.02f, 0);
    EXPECT_FALSE(flicker.lamp.alive());
    switcher.destroy();  // the guard then finds no lamp
    world.step(0.02f, 0);
    EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace kelo
