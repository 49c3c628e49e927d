#pragma once
// Helpers of the avatar demonstration scenes.
//
//   LODDisplay                     a floating label over an avatar showing its level of detail
//   DemoTextHelper                 shows or hides an explanation panel
//   ClothAccelerationPanelScript   three sliders feeding the avatar's cloth acceleration
//   EnvPreset                      a sky material and an ambient intensity, applied on enable
//   CollisionMatrixFixer           the collision matrix of the ragdoll and no-collision layers

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/avatar/avatar_component.h"
#include "platform/avatar/customisation.h"
#include "platform/component.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace kelo {

class LODDisplay final : public Component {
    KELO_COMPONENT(LODDisplay)
public:
    static constexpr std::string_view kNoPrefabWarning = "No LOD Display prefab set on ";

    Ref<SceneObject> LODDisplayPrefab;  // the label template, with a 3D text (scene)
    Ref<Text3D> _lodDisplay;            // the label made from the template
    int32_t _lastSetLevel = -1;         // the level last written into the label
    Ref<Transform> _cameraTransform;    // the main camera's, taken before the first frame
    Ref<SimpleLod> _simpleLOD;          // the level-of-detail component on this object

protected:
    // Takes the main camera and the level-of-detail component, and floats a copy of the label
    // template 2 m above the avatar, turned to face back along its forward axis. Without a
    // template it warns "No LOD Display prefab set on <name>" in development builds. Without a
    // main camera it stops with a logged error and no label is made.
    void onStart() override;
    // Writes "LOD #<level>" ("LOD #0/<level>" for a negative level) when the level changed, and
    // turns the label horizontally away from the camera. Allocates nothing.
    void onUpdate() override;

private:
    std::array<char, 32> text_{};
};

class DemoTextHelper final : public Component {
    KELO_COMPONENT(DemoTextHelper)
public:
    Ref<SceneObject> Panel;  // may be none

    // Shows or hides the panel; does nothing without one.
    void Activate(bool active);
};

class ClothAccelerationPanelScript final : public Component {
    KELO_COMPONENT(ClothAccelerationPanelScript)
public:
    Ref<AvatarComponent> avatar;
    Ref<Slider> xSlider;
    Ref<Slider> ySlider;
    Ref<Slider> zSlider;
    Ref<Cloth> m_Cloth;    // found on the avatar's object or its children on first use
    Vector3 acceleration;  // the last value applied

    // The sliders' values become the cloth's external acceleration. Does nothing without the
    // avatar, a slider or a cloth (the cloth is looked for again on the next call).
    void UpdateClothAcceleration();
};

class EnvPreset final : public Component {
    KELO_COMPONENT(EnvPreset)
public:
    MaterialRef skyboxMaterial;
    float ambientIntensity = 1;
    // Scene settings without behaviour here.
    float growthIndirectScale = 2;
    float growthIndirectDirection = 0.5f;
    float growthDirectOcclusionBoost = 0.15f;
    bool forceProbes = false;

protected:
    // Sets the scene's sky material and ambient intensity where they differ (the intensity
    // exactly, the material by identity).
    void onEnabled() override;
};

class CollisionMatrixFixer final : public Component {
    KELO_COMPONENT(CollisionMatrixFixer)
public:
    static constexpr int kFallbackRagdollLayer = 8;
    static constexpr int kFallbackNoCollisionLayer = 10;
    // Process-wide; kept across scene loads.
    static inline int _defaultRagdollLayer = kFallbackRagdollLayer;
    static inline int _noCollisionLayer = kFallbackNoCollisionLayer;

    // For every layer from 8 to 31: the ragdoll layer ignores it (but itself) and the
    // no-collision layer ignores it (itself and the ragdoll layer included). Layers 0 to 7 are
    // left alone.
    static void FixLayers();

protected:
    // Takes the layers named "Ragdoll" and "NoCollisions" (8 and 10 when a name is missing),
    // then fixes the matrix.
    void onStart() override;
};

}  // namespace kelo
