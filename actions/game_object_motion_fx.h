#pragma once
// Bobs, waves or shakes a scene object (a camera, a canvas, any object) about the position it
// had when the state was entered. Each step computes a displacement along a direction from one
// of eight wave formulas of scene time and eases the object toward the displaced point. Runs
// until the state is left while looping, otherwise for setTime seconds, then puts the object
// back and finishes or sends `exit`. The main camera is stepped after animation instead of in
// the per-frame phase, once per frame, so that it moves after the animated objects it shows.

#include "platform/fsm/action.h"
#include "platform/scene.h"

namespace kelo {

enum class LerpInterpolationType : int {
    EaseIn = 0,
    EaseOut = 1,
    Smoothstep = 2,
    SimpleSine = 3,
    OtherSimpleSine = 4,
    DoubleSine = 5,
    DoubleByHalfSine = 6,
    Curve = 7,
};

enum class Vector3Direction : int { up = 0, down = 1, left = 2, right = 3, forward = 4, back = 5, other = 6 };

class GameObjectMotionFx final : public FsmStateAction {
    KELO_FSM_ACTION(GameObjectMotionFx)
public:
    FsmOwnerDefault gameObject;       // the object to move (required)
    FsmFloat setTime;                 // effect length in seconds when not looping; easing rate
    FsmFloat amplitude;               // how far the object moves
    FsmFloat speed;                   // how quickly it moves (editor slider 0.01 to 2)
    LerpInterpolationType interpolation = LerpInterpolationType::EaseIn;
    FsmAnimationCurve lerpCurve;      // the displacement over a × sin(T), in the Curve mode
    Vector3Direction vectordirection = Vector3Direction::up;
    FsmVector3 objDirection;          // the direction of `other`
    FsmBool loop;                     // repeat every frame until the state is left
    FsmBool exitOnFinish;             // send `exit` at the end instead of finishing
    FsmEvent exit;

    // --- working state ---
    FsmBool positionObjectbool;       // the direction comes from objDirection
    Ref<Transform> objTransform;
    Ref<SceneObject> gameObject2;
    FsmFloat shakeTime;               // remaining effect time, seconds
    Vector3 startPos;
    Vector3 direction = Vector3::up();
    float t = 0;                      // last interpolation value
    float a = 0;                      // amplitude in use
    FsmBool animationCurvebool;       // the Curve mode is in use
    bool mainCamera = false;          // the object is tagged "MainCamera"

    const FsmActionInfo& info() const override;
    void visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) override;
    void reset() override;
    void onPreprocess() override;
    void onEnter() override;
    void onUpdate() override;
    void onAfterAnimation() override;
    std::string errorCheck() const override;

    // The interpolation value of `mode` at scene time T (seconds), with amplitude a; `previous`
    // for the Curve mode and for values outside the list.
    static float interpolationValue(LerpInterpolationType mode, float T, float a, float speed, float setTime,
                                    float previous);

private:
    void stepBody();
    void waveStep();
};

}  // namespace kelo
