/*
 * Drives small scene helpers that do not call one another. The label is set up once in onStart and
 * then kept current by onUpdate, which relies on the references gathered there. The panel and
 * cloth helpers act when called, while the preset and the layer fixer write to settings reached
 * through static calls, so their effect reaches beyond their own object.
 */
#include "customisation/demo_helpers.h"

#include <charconv>
#include <cstring>

#include "platform/camera.h"
#include "platform/engine_flags.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {

// --- LODDisplay -------------------------------------------------------------------------------

void LODDisplay::onStart() {
    // This check comes before the label is made because onUpdate uses _cameraTransform unchecked;
    // with no label, onUpdate returns before reaching it.
    Camera* camera = Camera::main(world());
    if (!camera) throw MissingReferenceError("The LOD display on '" + sceneObject().name() + "' found no main camera.");
    _cameraTransform = camera->transform();
    _simpleLOD = sceneObject().getComponent<SimpleLod>();

    if (!LODDisplayPrefab) {
        if (engineFlags().developmentBuild) Log::warning(std::string(kNoPrefabWarning) + sceneObject().name());
        return;
    }
    Transform& self = transform();
    SceneObject& label = world().instantiate(*LODDisplayPrefab, self.position(), self.rotation());
    label.transform().setParent(&self);
    // Position and rotation are set after parenting, so both are relative to the avatar.
    label.transform().setLocalPosition({0, 2, 0});
    label.transform().setLocalRotation(Quaternion::euler(0, 180, 0));
    _lodDisplay = label.getComponentInChildren<Text3D>(true);
}

void LODDisplay::onUpdate() {
    SimpleLod* lod = _simpleLOD.get();
    Text3D* label = _lodDisplay.get();
    if (!lod || !label) return;

    if (const int level = lod->currentLevel(); level != _lastSetLevel) {
        _lastSetLevel = level;
        // "LOD #2", or "LOD #0/-1" for a level below zero.
        const std::string_view prefix = level < 0 ? "LOD #0/" : "LOD #";
        // The buffer cannot overflow: the longer prefix has 7 characters and the longest int 11,
        // so at most 18 of the 32 are used and the to_chars error needs no check.
        std::memcpy(text_.data(), prefix.data(), prefix.size());
        const auto end = std::to_chars(text_.data() + prefix.size(), text_.data() + text_.size(), level).ptr;
        label->setText(std::string_view(text_.data(), size_t(end - text_.data())));
    }

    const Vector3 camera = _cameraTransform->position();
    const Vector3 self = transform().position();
    // Height is dropped so that the label stays upright: a camera at (0, 5, -10) and an avatar at
    // the origin give (0, 0, 10).
    const Vector3 away(self.x - camera.x, 0, self.z - camera.z);
    // A camera straight above or below leaves no direction to look along, so the label keeps its
    // last rotation.
    if (away.sqrLength() > 0) label->transform().setRotation(Quaternion::lookRotation(away, Vector3::up()));
}

// --- DemoTextHelper ---------------------------------------------------------------------------

void DemoTextHelper::Activate(bool active) {
    if (SceneObject* panel = Panel.get()) panel->setActive(active);
}

// --- ClothAccelerationPanelScript -------------------------------------------------------------

void ClothAccelerationPanelScript::UpdateClothAcceleration() {
    AvatarComponent* target = avatar.get();
    if (!target || !xSlider || !ySlider || !zSlider) return;
    if (!m_Cloth) m_Cloth = target->sceneObject().getComponentInChildren<Cloth>();
    Cloth* cloth = m_Cloth.get();
    if (!cloth) return;
    // All three sliders are read whichever one moved, so one handler can serve them all.
    acceleration = {xSlider->value(), ySlider->value(), zSlider->value()};
    cloth->externalAcceleration = acceleration;
}

// --- EnvPreset --------------------------------------------------------------------------------

void EnvPreset::onEnabled() {
    // Nothing is put back on disable, so the preset enabled last stays in force.
    if (RenderSettings::skybox() != skyboxMaterial) RenderSettings::setSkybox(skyboxMaterial);
    if (RenderSettings::ambientIntensity() != ambientIntensity) RenderSettings::setAmbientIntensity(ambientIntensity);
}

// --- CollisionMatrixFixer ---------------------------------------------------------------------

void CollisionMatrixFixer::onStart() {
    const int ragdoll = PhysicsLayers::layerOf("Ragdoll");
    const int noCollisions = PhysicsLayers::layerOf("NoCollisions");
    _defaultRagdollLayer = ragdoll == -1 ? kFallbackRagdollLayer : ragdoll;
    _noCollisionLayer = noCollisions == -1 ? kFallbackNoCollisionLayer : noCollisions;
    // FixLayers reads the two static layer numbers, so they must be set first.
    FixLayers();
}

void CollisionMatrixFixer::FixLayers() {
    for (int layer = 8; layer < kLayerCount; ++layer) {
        if (layer != _defaultRagdollLayer) PhysicsLayers::setCollisionIgnored(_defaultRagdollLayer, layer, true);
        PhysicsLayers::setCollisionIgnored(_noCollisionLayer, layer, true);
    }
    // The loop skips this pair without enabling it. Setting it last undoes an earlier ignore,
    // including one made by the loop if both names resolve to the same layer.
    PhysicsLayers::setCollisionIgnored(_defaultRagdollLayer, _defaultRagdollLayer, false);
}

}  // namespace kelo
