/*
 * Exercises small demo components by placing them in a World, stepping it or calling them, and
 * reading back the result: a level-of-detail label, a camera-driven level, a help panel, cloth
 * sliders, sky settings and collision layers. The log, engine flags, render settings and physics
 * layers are reached through static calls and outlast a World. Tests that depend on them therefore
 * reset them around their work.
 */
#include "customisation/demo_helpers.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/engine_flags.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

class LODDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedLog::clear();
        engineFlags().developmentBuild = true;
        SceneObject& camera = world.createObject("Camera");
        camera.setTag("MainCamera");
        camera.addComponent<Camera>();
        cameraTransform = &camera.transform();
        cameraTransform->setPosition({0, 1, -10});
    }
    void TearDown() override { engineFlags().developmentBuild = true; }

    // An avatar object with a hand-set level of detail and a display.
    LODDisplay& display(bool withTemplate) {
        SceneObject& avatar = world.createObject("Avatar");
        avatar.transform().setPosition({4, 0, 3});
        // The member tracks the newest avatar, so setLevel() acts on the display just returned
        // even when a test calls this twice.
        lod = &avatar.addComponent<SimpleLod>();
        // With camera following left on, the level would be worked out from the distance and
        // replace the one a test sets by hand.
        lod->followCamera = false;
        LODDisplay& shown = avatar.addComponent<LODDisplay>();
        if (withTemplate) {
            SceneObject& label = world.createObject("LODLabel");
            label.addComponent<Text3D>();
            label.setActive(false);
            shown.LODDisplayPrefab = label;
        }
        return shown;
    }

    World world;
    Transform* cameraTransform = nullptr;
    SimpleLod* lod = nullptr;
};

TEST_F(LODDisplayTest, LabelShowsTheLevelWhenItChanges) {
    LODDisplay& shown = display(true);
    world.step(0.02f);
    ASSERT_TRUE(shown._lodDisplay);
    EXPECT_EQ(shown._lodDisplay->text(), "");  // -1 at the start is the level already shown
    struct LevelCase {
        int level;
        const char* text;
    };
    // Levels below zero read as 0 followed by the real number, so -3 gives "LOD #0/-3". The -1
    // case has to come after another level: the display starts at -1, so as the first case it
    // would count as no change and leave the text empty.
    const LevelCase cases[] = {{2, "LOD #2"}, {0, "LOD #0"}, {-3, "LOD #0/-3"}, {-1, "LOD #0/-1"}, {12, "LOD #12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lod->setLevel(c.level);
        world.step(0.02f);
        EXPECT_EQ(shown._lodDisplay->text(), c.text);
        EXPECT_EQ(shown._lastSetLevel, c.level);
    }
}

TEST_F(LODDisplayTest, LabelFloatsAboveTheAvatarTurnedAwayFromTheCamera) {
    LODDisplay& shown = display(true);
    world.step(0.02f);
    Transform& label = shown._lodDisplay->transform();
    EXPECT_EQ(label.parent(), &shown.transform());
    expectNear(label.localPosition(), Vector3(0, 2, 0));

    // Camera at (0, 1, -10), avatar at (4, 0, 3): the label looks along (4, 0, 13).
    const Vector3 away = Vector3(4, 0, 13).normalized();
    // The offset from camera to avatar is (4, -1, 13). Its height is left out, which keeps the
    // label upright.
    expectNear(label.forward(), away);
    // The camera now shares the avatar's x and stands at z 10 against 3, so the flat direction is
    // (0, 0, -7), or (0, 0, -1) at unit length. Being 5 units higher must not tilt the label.
    cameraTransform->setPosition({4, 5, 10});
    world.step(0.02f);
    expectNear(label.forward(), Vector3(0, 0, -1));
    expectNear(label.up(), Vector3::up());
}

TEST_F(LODDisplayTest, WithoutTemplateItWarnsOnceInDevelopmentBuildsAndWritesNothing) {
    for (bool development : {true, false}) {
        SCOPED_TRACE(development ? "development" : "release");
        engineFlags().developmentBuild = development;
        RecordedLog::clear();
        LODDisplay& shown = display(false);
        lod->setLevel(1);
        // Three frames with a changed level would bring three warnings if the missing template
        // were reported each time. The first pass's avatar is still in the world during the
        // second, and it must stay silent too.
        for (int i = 0; i < 3; ++i) world.step(0.02f);
        EXPECT_FALSE(shown._lodDisplay);
        EXPECT_EQ(shown._lastSetLevel, -1);
        EXPECT_EQ(RecordedLog::lines().size(), development ? 1u : 0u);
        EXPECT_EQ(RecordedLog::contains(LogLevel::Warning, "No LOD Display prefab set on Avatar"), development);
    }
}

TEST(SimpleLod, LevelFollowsTheCameraDistanceUpToTheLast) {
    World world;
    SceneObject& camera = world.createObject("Camera");
    camera.setTag("MainCamera");
    camera.addComponent<Camera>();
    SimpleLod& lod = world.createObject("Avatar").addComponent<SimpleLod>();
    EXPECT_EQ(lod.currentLevel(), -1);
    // The avatar stays at the origin, so the camera's z is the distance between them.
    const std::pair<float, int> cases[] = {{1, 0}, {7, 1}, {14.9f, 2}, {40, 3}};
    for (auto [distance, level] : cases) {
        camera.transform().setPosition({0, 0, distance});
        world.step(0.02f);
        EXPECT_EQ(lod.currentLevel(), level) << distance;
    }
}

TEST(DemoTextHelper, ShowsAndHidesItsPanelIfItHasOne) {
    World world;
    DemoTextHelper& helper = world.createObject("Help").addComponent<DemoTextHelper>();
    helper.Activate(true);  // no panel: nothing happens
    SceneObject& panel = world.createObject("Explanation");
    helper.Panel = panel;
    helper.Activate(false);
    EXPECT_FALSE(panel.activeSelf());
    helper.Activate(true);
    EXPECT_TRUE(panel.activeSelf());
}

TEST(ClothAccelerationPanel, SlidersDriveTheAvatarsClothOnceThereIsOne) {
    World world;
    SceneObject& avatarObject = world.createObject("Avatar");
    AvatarComponent& avatar = avatarObject.addComponent<AvatarComponent>();
    ClothAccelerationPanelScript& panel = world.createObject("ClothPanel").addComponent<ClothAccelerationPanelScript>();
    Slider* sliders[3];
    for (Slider*& s : sliders) {
        s = &world.createObject<RectTransform>("Slider").addComponent<Slider>();
        s->setRange(-10, 10);
        // The three sliders share one handler, so moving any of them has to bring the whole vector
        // up to date.
        s->onValueChanged.add(panel, &ClothAccelerationPanelScript::UpdateClothAcceleration);
    }
    panel.avatar = avatar;
    panel.xSlider = sliders[0];
    panel.ySlider = sliders[1];

    sliders[0]->setValue(2);  // the z slider is missing
    EXPECT_FALSE(panel.m_Cloth);
    panel.zSlider = sliders[2];
    sliders[1]->setValue(-3);  // no cloth on the avatar yet
    EXPECT_EQ(panel.acceleration, Vector3::zero());

    SceneObject& skirt = world.createObject("Skirt");
    skirt.transform().setParent(&avatarObject.transform());
    Cloth& cloth = skirt.addComponent<Cloth>();
    // Only this call finds all three sliders and a cloth. The 2 and -3 set earlier still arrive,
    // because the handler reads the sliders' current positions and does not rely on what its
    // previous calls stored.
    sliders[2]->setValue(4);
    EXPECT_EQ(panel.m_Cloth.get(), &cloth);
    EXPECT_EQ(panel.acceleration, Vector3(2, -3, 4));
    EXPECT_EQ(cloth.externalAcceleration, Vector3(2, -3, 4));
}

TEST(EnvPreset, EveryEnableAppliesTheSkyAndAmbientIntensity) {
    RenderSettings::reset();
    World world;
    auto sky = std::make_shared<Material>("Sunset");
    SceneObject& object = world.createObject("Environment");
    // The object stays inactive until the fields are filled, so that the first enable already sees
    // the chosen sky and intensity.
    object.setActive(false);
    EnvPreset& preset = object.addComponent<EnvPreset>();
    preset.skyboxMaterial = sky;
    preset.ambientIntensity = 0.6f;
    object.setActive(true);
    EXPECT_EQ(RenderSettings::skybox(), sky);
    EXPECT_EQ(RenderSettings::ambientIntensity(), 0.6f);

    // Other values are put in place first, so the checks below pass only if enabling the component
    // applies the preset a second time.
    RenderSettings::setSkybox(nullptr);
    RenderSettings::setAmbientIntensity(1);
    preset.setEnabled(false);
    preset.setEnabled(true);
    EXPECT_EQ(RenderSettings::skybox(), sky);
    EXPECT_EQ(RenderSettings::ambientIntensity(), 0.6f);
    RenderSettings::reset();
}

class CollisionMatrixFixerTest : public ::testing::Test {
protected:
    void SetUp() override { PhysicsLayers::reset(); }
    void TearDown() override {
        PhysicsLayers::reset();
        // The fixer keeps its layers in static members. Without this, the 12 and 20 found by the
        // named-layer test would still be there when the next test starts.
        CollisionMatrixFixer::_defaultRagdollLayer = CollisionMatrixFixer::kFallbackRagdollLayer;
        CollisionMatrixFixer::_noCollisionLayer = CollisionMatrixFixer::kFallbackNoCollisionLayer;
    }
    void fixOnFirstFrame() {
        // The World ends with this function; the checks that follow read only static state, which
        // remains.
        World world;
        world.createObject("Physics").addComponent<CollisionMatrixFixer>();
        world.step(0.02f);
    }
    // Whether `layer` collides with each layer from 0 to 31, as a bit mask.
    static uint32_t collidesWith(int layer) {
        // Bit n stands for layer n, so colliding with layers 0 to 7 gives 0xFF and adding layer 8
        // gives 0x1FF. The unsigned 1u keeps the shift to bit 31 well defined.
        uint32_t mask = 0;
        for (int other = 0; other < kLayerCount; ++other)
            if (!PhysicsLayers::collisionIgnored(layer, other)) mask |= 1u << other;
        return mask;
    }
};

TEST_F(CollisionMatrixFixerTest, MissingNamesUseLayersEightAndTen) {
    fixOnFirstFrame();
    EXPECT_EQ(CollisionMatrixFixer::_defaultRagdollLayer, 8);
    EXPECT_EQ(CollisionMatrixFixer::_noCollisionLayer, 10);
    EXPECT_EQ(collidesWith(8), 0x000001FFu);   // layers 0 to 7 and itself
    EXPECT_EQ(collidesWith(10), 0x000000FFu);  // layers 0 to 7 only
    // Seen from an ordinary layer, only the two fixed layers are missing, which shows that the
    // settings hold in both directions.
    EXPECT_EQ(collidesWith(9), ~(1u << 8 | 1u << 10));
    EXPECT_EQ(collidesWith(3), 0xFFFFFFFFu);
}

TEST_F(CollisionMatrixFixerTest, NamedLayersAreTheOnesFixed) {
    PhysicsLayers::setName(12, "Ragdoll");
    PhysicsLayers::setName(20, "NoCollisions");
    fixOnFirstFrame();
    EXPECT_EQ(CollisionMatrixFixer::_defaultRagdollLayer, 12);
    EXPECT_EQ(CollisionMatrixFixer::_noCollisionLayer, 20);
    EXPECT_EQ(collidesWith(12), 0x000000FFu | 1u << 12);
    EXPECT_EQ(collidesWith(20), 0x000000FFu);
    // With both names found, layer 8 is an ordinary layer again: it loses only 12 and 20, so the
    // fallback numbers were not fixed as well.
    EXPECT_EQ(collidesWith(8), ~(1u << 12 | 1u << 20));
}

}  // namespace
}  // namespace kelo
