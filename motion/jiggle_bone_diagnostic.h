#pragma once
// A single-bone jiggle for tuning: it sits on the bone it drives, takes every setting from its
// own fields and can draw what the spring sees. It does not look at the avatar, its race or
// its DNA.

#include "motion/jiggle_bone.h"
#include "platform/component.h"

namespace kelo {

// Drives its own bone with the region jiggle's spring (motion/jiggle_spring.h) after animation
// each frame. The direction vectors start at zero: a usable one needs boneAxis and upDirection
// set in the scene (with a zero axis the target is the bone itself and the point just sinks).
class Kelo_JiggleBoneDiagnostic final : public Component {
    KELO_COMPONENT(Kelo_JiggleBoneDiagnostic)
public:
    bool debugMode = true;        // draw forward (blue), up (green), target (yellow), point (red)
    Vector3 dynamicPos;           // the dynamic point, world space
    Vector3 boneAxis;             // local axis of the target point
    Vector3 upDirection;          // local up hint
    Vector3 extraRotation;        // corrective Euler degrees in the bone's own axes
    float targetDistance = 2;     // distance of the target point along boneAxis
    float bStiffness = 0.3f;
    float bMass = 0.9f;
    float bDamping = 0.3f;
    float bGravity = 0.75f;       // a tenth of it pulls down each step
    Vector3 force;                // last force
    Vector3 acc;                  // last acceleration
    Vector3 vel;                  // velocity
    bool SquashAndStretch = true; // set the bone's scale each step
    float sideStretch = 0.15f;
    float frontStretch = 0.2f;
    // Opt-in fixed simulation rate; off, the spring steps once per rendered frame.
    SimulationRate simulationRate;

protected:
    // Seeds the dynamic point on the target, with the bone's current rotation.
    void onCreated() override;
    void onAfterAnimation() override;

private:
    SimulationClock clock_;
    JiggleHistory history_;
    ExtraTurnCache extraTurn_;
    bool reseat_ = true;
    bool warned_ = false;
};

}  // namespace kelo
