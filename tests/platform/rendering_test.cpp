/*
 * Checks particle counting, named material floats, static light and volume settings, and world
 * bounds, through values the code itself reports, with no drawn frame.
 */
#include <gtest/gtest.h>

#include "platform/rendering.h"
#include "platform/world.h"
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

TEST(Material, FloatParametersByName) {
    Material m("Dissolve");
    EXPECT_FALSE(m.hasFloat("_Progress"));
    EXPECT_EQ(m.getFloat("_Progress"), 0.0f);
    m.setFloat("_Progress", 0.25f);
    m.setFloat("_Progress", 0.5f);
    EXPECT_EQ(m.getFloat("_Progress"), 0.5f);
}

TEST(ParticleSystem, EmitsCountedParticles) {
    World world;
    auto& ps = world.createObject("Sparks").addComponent<ParticleSystem>();
    ps.emit(5);
    ps.emit(0);
    // Zero and negative counts add neither particles nor a call, so the totals stay at 5 and 1.
    ps.emit(-3);
    EXPECT_EQ(ps.emittedCount(), 5);
    EXPECT_EQ(ps.emitCalls(), 1);
}

TEST(RenderSettings, AmbientLightAndListenerVolume) {
    RenderSettings::setAmbientLight({0.3f, 0.3f, 0.3f, 1});
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.3f, 0.3f, 0.3f, 1));
    // The ambient light is static and outlives any World, so only this reset brings back the
    // default of 0.2 per channel.
    RenderSettings::reset();
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.2f, 0.2f, 0.2f, 1));
    // Volume is capped at 1, so 1.5 reads back as 1.0.
    AudioListener::setVolume(1.5f);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(0.4f);
    EXPECT_EQ(AudioListener::volume(), 0.4f);
}

TEST(Renderer, WorldBoundsFollowThePlacementTurnAndScale) {
    World world;
    SceneObject& crate = world.createObject("Crate");
    auto& renderer = crate.addComponent<MeshRenderer>();
    renderer.localBounds = {{0, 1, 0}, {2, 2, 0}};  // a flat panel standing on its object
    crate.transform().setPosition({5, 0, 0});
    crate.transform().setLocalScale({3, 1, 1});
    crate.transform().setEulerAngles({0, 90, 0});  // local x now runs along world -z
    const Bounds b = renderer.bounds();
    // The centre lies on the turn's axis, so it only shifts by 5 along x. The width 2 is scaled to
    // 6 and then turned onto z.
    expectNear(b.center, {5, 1, 0});
    expectNear(b.size, {0, 2, 6});
}

}  // namespace
}  // namespace kelo
