/*
 * Feeds movement axes to an animator each update, and separately raises sunken objects to the
 * water height.
 */
#include "camera/locomotion.h"

#include <string>

#include "platform/engine_flags.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {

void Locomotion::onStart() {
    animator = sceneObject().getComponent<Animator>();
    if (animator && animator->layerCount() > 1) animator->setLayerWeight(1, 1);
}

void Locomotion::onUpdate() {
    Animator* const a = found_.get(animator);
    if (!a) {
        // The parameters are first set on the update after the animator is found.
        animator = sceneObject().getComponent<Animator>();
        return;
    }
    const Input& input = world().input();
    const float h = input.axis("Horizontal");
    const float v = input.axis("Vertical");
    // Full deflection on both axes gives 2, not 1.
    a->setFloat("Speed", h * h + v * v);
    a->setFloat("Direction", h, DirectionDampTime, world().deltaTime());
}

void Locomotion::onCollisionBegin(SceneObject& other) {
    if (engineFlags().developmentBuild) Log::info(other.name() + ":" + sceneObject().name());
}

void WaterFloat::onUpdate() {
    const Vector3 p = transform().position();
    // At the default height, an object at y 12 is put at 15.5 and keeps its x and z.
    if (p.y < WaterHeight) transform().setPosition({p.x, WaterHeight, p.z});
}

}  // namespace kelo
