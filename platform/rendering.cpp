/*
 * Keeps the values that drawing and sound would use, and computes world boxes from them. Material
 * parameters and particle counts live in their own objects, while lighting and volume share one
 * process-wide state reached through state(). The static accessors read and write that state
 * directly, so a change is seen by the next reader.
 */
#include "platform/rendering.h"

#include <cmath>

namespace kelo {
namespace {

constexpr Color kDefaultAmbient{0.2f, 0.2f, 0.2f, 1.0f};

struct RenderState {
    Color ambient = kDefaultAmbient;
    float ambientIntensity = 1;
    MaterialRef skybox;
    float volume = 1;
};

RenderState& state() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static RenderState s;
    return s;
}

}  // namespace

Bounds Renderer::bounds() const {
    const Affine& toWorld = transform().localToWorld();
    // The world half-size of a turned, scaled box: each world axis gathers the absolute reach
    // of the three local half-axes.
    Vector3 half = localBounds.extents();
    Vector3 worldHalf;
    // A unit cube turned 45 degrees about y has a half-size of 0.5 × 0.707 + 0.5 × 0.707 = 0.707
    // on x, so the box grows to about 1.41 wide.
    for (int row = 0; row < 3; ++row)
        worldHalf[row] = std::fabs(toWorld.m[row][0] * half.x) + std::fabs(toWorld.m[row][1] * half.y) +
                         std::fabs(toWorld.m[row][2] * half.z);
    return Bounds{toWorld.point(localBounds.center), worldHalf * 2.0f};
}

void Material::setFloat(std::string_view parameter, float value) {
    // A linear search by name keeps each name at most once in the list.
    for (Parameter& p : floats_) {
        if (p.name == parameter) {
            p.value = value;
            return;
        }
    }
    floats_.push_back({std::string(parameter), value});
}

float Material::getFloat(std::string_view parameter) const {
    for (const Parameter& p : floats_)
        if (p.name == parameter) return p.value;
    return 0;
}

bool Material::hasFloat(std::string_view parameter) const {
    for (const Parameter& p : floats_)
        if (p.name == parameter) return true;
    return false;
}

void ParticleSystem::emit(int count) {
    // Returning before both counters keeps a negative count from lowering the total.
    if (count <= 0) return;
    emitted_ += count;
    ++calls_;
}

Color RenderSettings::ambientLight() { return state().ambient; }
void RenderSettings::setAmbientLight(Color colour) { state().ambient = colour; }
float RenderSettings::ambientIntensity() { return state().ambientIntensity; }
void RenderSettings::setAmbientIntensity(float intensity) { state().ambientIntensity = intensity; }
const MaterialRef& RenderSettings::skybox() { return state().skybox; }
void RenderSettings::setSkybox(MaterialRef material) { state().skybox = std::move(material); }
// Leaves the listener's volume alone, although it sits in the same state.
void RenderSettings::reset() {
    RenderState& s = state();
    s.ambient = kDefaultAmbient;
    s.ambientIntensity = 1;
    s.skybox = nullptr;
}

float AudioListener::volume() { return state().volume; }
void AudioListener::setVolume(float volume) {
    if (!std::isnan(volume)) state().volume = clamp01(volume);
}

}  // namespace kelo
