// Avatar event handlers whose owners, avatars and bones go away around the events: handlers
// destroyed before a build, handlers that destroy the avatar or rebuild it from inside an event,
// and handlers that keep the avatar's bones after the avatar has gone. Under the address
// sanitizer nothing here may touch freed memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/avatar_scene.h"
#include "platform/avatar/name_hash.h"

namespace kelo {
namespace {

// Listens to one avatar's events and does what the test asks from inside them.
class AvatarListener final : public Component {
    KELO_COMPONENT(AvatarListener)
public:
    Ref<AvatarComponent> avatar;
    std::vector<std::string>* calls = nullptr;
    std::string label = "listener";
    bool destroyAvatar = false;
    std::string changeRaceTo;  // once, from inside character updated
    Ref<Transform> heldBone;   // a bone kept from the last update

    void subscribe() {
        avatar->characterCreated.add(*this, &AvatarListener::created);
        avatar->characterUpdated.add(*this, &AvatarListener::updated);
    }
    void created(AvatarData& data) {
        record("created", data);
        if (destroyAvatar) avatar->sceneObject().destroy();
    }
    void updated(AvatarData& data) {
        record("updated", data);
        heldBone = Ref<Transform>(data.skeleton->boneTransform(nameHash("Head")));
        if (!changeRaceTo.empty()) {
            std::string race = std::move(changeRaceTo);
            changeRaceTo.clear();
            avatar->changeRace(race);  // a whole build inside this event
        }
    }

private:
    void record(const char* what, AvatarData& data) {
        // Reads the data it was given, which must still be whole.
        calls->push_back(label + " " + what + " " + std::to_string(data.skeleton->boneCount()) + " bones");
    }
};

class AvatarEventLifetime : public testing::AvatarScene {
protected:
    AvatarListener& listenerOn(AvatarComponent& avatar, const std::string& label) {
        AvatarListener& l = world.createObject(label).addComponent<AvatarListener>();
        l.avatar = Ref<AvatarComponent>(avatar);
        l.calls = &calls;
        l.label = label;
        l.subscribe();
        return l;
    }
    std::vector<std::string> calls;
};

TEST_F(AvatarEventLifetime, ADestroyedHandlerIsSkippedAndTheOthersStillRun) {
    AvatarComponent& avatar = addAvatar();
    AvatarListener& first = listenerOn(avatar, "first");
    listenerOn(avatar, "second");
    first.sceneObject().destroy();
    frame();  // the listener goes at the end of this frame, the avatar builds in it
    calls.clear();
    avatar.forceUpdate(true, false, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("second updated", 0), 0u) << calls[0];
    EXPECT_EQ(avatar.characterUpdated.count(), 1);
}

TEST_F(AvatarEventLifetime, AHandlerThatDestroysTheAvatarLetsTheBuildFinish) {
    AvatarComponent& avatar = addAvatar();
    AvatarListener& killer = listenerOn(avatar, "killer");
    AvatarListener& other = listenerOn(avatar, "other");
    killer.destroyAvatar = true;
    frame();
    EXPECT_EQ(calls.front().rfind("killer created", 0), 0u);
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("other updated", 0) == 0; }),
              calls.end()) << "the build that was under way raised all its events";
    frame();
    EXPECT_FALSE(killer.avatar.alive());
    EXPECT_FALSE(other.heldBone.alive()) << "the bones went with the avatar";
    frame();
}

TEST_F(AvatarEventLifetime, ARebuildFromInsideAnEventLeavesEveryHandlerWholeData) {
    AvatarComponent& avatar = addAvatar("HumanFemale");
    AvatarListener& changer = listenerOn(avatar, "changer");
    listenerOn(avatar, "reader");
    frame();
    calls.clear();
    changer.changeRaceTo = "o3n Female";  // another rig: the old bones go
    avatar.forceUpdate(true, false, false);
    frame();
    frame();
    EXPECT_EQ(avatar.activeRaceName(), "o3n Female");
    EXPECT_GE(calls.size(), 4u) << "both handlers saw the outer and the inner build";
    EXPECT_TRUE(changer.heldBone.alive()) << "the last update's bone is the new rig's";
}

TEST_F(AvatarEventLifetime, BonesHeldAfterTheAvatarGoesReadAsGone) {
    AvatarComponent& avatar = addAvatar();
    AvatarListener& listener = listenerOn(avatar, "holder");
    frame();
    ASSERT_TRUE(listener.heldBone.alive());
    avatar.sceneObject().destroy();
    frame();
    EXPECT_FALSE(listener.heldBone.alive());
    EXPECT_FALSE(listener.avatar.alive());
    EXPECT_THROW(listener.heldBone->position(), MissingReferenceError);
}

}  // namespace
}  // namespace kelo
