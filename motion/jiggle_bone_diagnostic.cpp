/*
 * Runs the shared jiggle frame on the component's own transform, with the spring's state kept in
 * public fields. Those are copied into a JiggleMotion before the step and back afterwards, so a
 * value changed between frames enters the next step.
 */
#include "motion/jiggle_bone_diagnostic.h"

#include "platform/debug_draw.h"
#include "platform/world.h"

namespace kelo {

void Kelo_JiggleBoneDiagnostic::onCreated() {
    dynamicPos = transform().position() + transform().transformDirection(boneAxis * targetDistance);
}

void Kelo_JiggleBoneDiagnostic::onAfterAnimation() {
    Transform& bone = transform();
    const JiggleBoneSetup setup{boneAxis,    upDirection,      extraRotation, targetDistance, {bStiffness, bMass, bDamping, bGravity},
                                SquashAndStretch, frontStretch, sideStretch,  1};
    const StepPlan plan = clock_.plan(simulationRate, world().deltaTime());
    JiggleMotion m{force, acc, vel, dynamicPos};
    JiggleFrameView view;
    const JiggleFrameResult result = jiggleBoneFrame(bone, setup, extraTurn_.of(extraRotation), plan, m, history_, reseat_, &view);
    // Only the first frame seats the history, from the point that onCreated placed.
    reseat_ = false;
    force = m.force;
    acc = m.acceleration;
    vel = m.velocity;
    dynamicPos = m.dynamicPosition;
    reportJiggleFrame(result, warned_, *this, bone);
    // A bad setting returns before the view is filled, so there would be nothing valid to draw.
    if (!debugMode || result == JiggleFrameResult::BadSetting) return;
    const Vector3 position = bone.position();
    const Vector3 lift{0, 0.2f, 0};
    DebugDraw::ray(position, view.aim.target - position, Color::blue());
    DebugDraw::ray(position, view.aim.up, Color::green());
    DebugDraw::ray(view.aim.target, lift, Color::yellow());
    DebugDraw::ray(view.shown, lift, Color::red());
}

}  // namespace kelo
