#pragma once
// Rendering and audio: renderers, materials, particle systems, the scene's lighting and the
// audio listener, as far as the game reads and changes them. The headless engine draws
// nothing; it keeps every value so that tests can inspect it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace kelo {

// Anything that draws. Switching it off stops drawing; the object stays active and its other
// components keep running. Its mesh's box is kept in object space and read back in world space.
class Renderer : public Component {
public:
    bool rendererEnabled = true;
    // The box of what it draws, in its object's space (metres); default a unit cube.
    Bounds localBounds{Vector3::zero(), Vector3::one()};

    // The world axis-aligned box around localBounds as the object is placed, turned and scaled
    // now. A size of 0 on an axis stays 0.
    Bounds bounds() const;
};

// A mesh drawn as it is, without bones.
class MeshRenderer final : public Renderer {
    KELO_COMPONENT(MeshRenderer)
};

// A mesh deformed by bones; the bone list order is the order of the mesh's bone weights.
class SkinnedMeshRenderer final : public Renderer {
    KELO_COMPONENT(SkinnedMeshRenderer)
public:
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
};

// A material asset with named float parameters ("_Progress", "_Radius"). Materials are shared
// by reference.
class Material {
public:
    explicit Material(std::string name = "") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // Setting a parameter the material does not have yet adds it; setting an existing one
    // allocates nothing.
    void setFloat(std::string_view parameter, float value);
    // The parameter's value, 0 when it was never set.
    float getFloat(std::string_view parameter) const;
    bool hasFloat(std::string_view parameter) const;

private:
    struct Parameter {
        std::string name;
        float value;
    };
    std::string name_;
    std::vector<Parameter> floats_;
};
using MaterialRef = std::shared_ptr<Material>;

// Text drawn in the 3D world (a floating label over a character).
class Text3D final : public Component {
    KELO_COMPONENT(Text3D)
public:
    const std::string& text() const { return text_; }
    // Reuses the text's storage, so rewriting a short label allocates nothing once it has grown.
    void setText(std::string_view text) { text_.assign(text.data(), text.size()); }

private:
    std::string text_;
};

// Emits particles; the headless one counts them.
class ParticleSystem final : public Component {
    KELO_COMPONENT(ParticleSystem)
public:
    // Emits `count` particles at once; a count of 0 or less emits none.
    void emit(int count);
    // Particles emitted since creation, and the emit calls that emitted any.
    long long emittedCount() const { return emitted_; }
    int emitCalls() const { return calls_; }

private:
    long long emitted_ = 0;
    int calls_ = 0;
};

// The scene's lighting settings. Process-wide; they survive scene loads.
class RenderSettings {
public:
    static Color ambientLight();
    static void setAmbientLight(Color colour);
    static float ambientIntensity();
    static void setAmbientIntensity(float intensity);
    static const MaterialRef& skybox();
    static void setSkybox(MaterialRef material);
    // Back to the defaults: ambient (0.2, 0.2, 0.2, 1), intensity 1, no sky material.
    static void reset();
};

// The one audio listener's global volume. Process-wide.
class AudioListener {
public:
    // 0 silent to 1 full (the default); written values are clamped to 0..1, and a value that is
    // not a number leaves the volume as it was.
    static float volume();
    static void setVolume(float volume);
};

}  // namespace kelo
