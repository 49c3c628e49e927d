#include "actions/game_object_motion_fx.h"

#include <cmath>

#include "platform/world.h"

namespace kelo {

const FsmActionInfo& GameObjectMotionFx::info() const {
    static const FsmActionInfo kInfo{
        "Scene objects",
        "Sine wave or motion effect on an object: a camera, a canvas, a cube or any other object.",
        {
            {.name = "gameObject", .help = "The object to move.", .required = true},
            {.name = "setTime", .help = "Set time", .section = "Setup"},
            {.name = "amplitude", .help = "How far the object moves"},
            {.name = "speed", .help = "How quickly the object moves", .sliderMin = 0.01f, .sliderMax = 2.0f},
            {.name = "interpolation", .help = "Select interpolation type.", .section = "Interpolation Setup"},
            {.name = "lerpCurve", .help = "Only works if interpolation is set to curve!)"},
            {.name = "vectordirection", .help = "Vector3 Direction", .section = "Vector 3 Setup"},
            {.name = "objDirection", .help = "", .title = "or Input Vector3 Direction"},
            {.name = "loop", .help = "", .section = "Set loop"},
            {.name = "exitOnFinish", .help = "Leave state when finished shaking", .section = "Events"},
            {.name = "exit", .help = ""},
        },
    };
    return kInfo;
}

void GameObjectMotionFx::visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) {
    visit("gameObject", &gameObject);
    visit("setTime", &setTime);
    visit("amplitude", &amplitude);
    visit("speed", &speed);
    visit("lerpCurve", &lerpCurve);
    visit("objDirection", &objDirection);
    visit("loop", &loop);
    visit("exitOnFinish", &exitOnFinish);
    visit("exit", &exit);
}

void GameObjectMotionFx::reset() {
    gameObject = FsmOwnerDefault();
    setTime = 5.0f;
    amplitude = 10.0f;
    speed = 1.0f;
    interpolation = LerpInterpolationType::EaseIn;
    lerpCurve = FsmAnimationCurve();
    vectordirection = Vector3Direction::up;
    loop = true;
    positionObjectbool = false;
    shakeTime = 0.0f;
    direction = Vector3::up();
    mainCamera = false;
}

std::string GameObjectMotionFx::errorCheck() const { return gameObject.isSet() ? std::string() : "Need GameObject"; }

void GameObjectMotionFx::onPreprocess() { requestAfterAnimation(); }

void GameObjectMotionFx::onEnter() {
    gameObject2 = resolve(gameObject);
    objTransform = Ref<Transform>(gameObject2->transform());
    shakeTime.setValue(setTime.value());
    startPos = objTransform->position();
    a = amplitude.value();
    if (gameObject2->compareTag("MainCamera")) mainCamera = true;
}

// The main camera moves after animation only; everything else in the per-frame phase.
void GameObjectMotionFx::onUpdate() {
    if (!mainCamera) stepBody();
}

void GameObjectMotionFx::onAfterAnimation() {
    if (mainCamera) stepBody();
}

void GameObjectMotionFx::stepBody() {
    // The object may be destroyed while the effect runs. There is then nothing to move or put
    // back, but the effect keeps its time, so a state waiting for it still ends when it should.
    if (loop.value() || shakeTime.value() > 0) {
        if (objTransform)
            waveStep();
        else
            shakeTime.setValue(shakeTime.value() - world().time().deltaTime);
        return;
    }
    if (objTransform) objTransform->setPosition(startPos);
    if (exitOnFinish.value())
        sendEvent(exit);
    else
        finish();
}

float GameObjectMotionFx::interpolationValue(LerpInterpolationType mode, float T, float amp, float spd, float time,
                                             float previous) {
    switch (mode) {
        case LerpInterpolationType::EaseIn: return 1.0f - std::cos(T * kPi * spd);
        case LerpInterpolationType::EaseOut: return std::sin(T * kPi * spd);
        case LerpInterpolationType::Smoothstep: {
            // The eased wave of EaseIn brought to 0..1, then smoothstepped: rests at the start
            // and at `amplitude` along the direction, never beyond.
            float u = 0.5f * (1.0f - std::cos(T * kPi * spd));
            return amp * u * u * (3.0f - 2.0f * u);
        }
        case LerpInterpolationType::SimpleSine: return amp * std::sin(T);
        case LerpInterpolationType::OtherSimpleSine: return amp * std::sin(T * spd * amp);
        // A set time of 0 has no wave period: the object stays at its start.
        case LerpInterpolationType::DoubleSine: return time == 0.0f ? 0.0f : amp * std::sin(T / time);
        case LerpInterpolationType::DoubleByHalfSine: return amp * (std::sin(T * time) * 1.5f);
        case LerpInterpolationType::Curve: break;
    }
    return previous;
}

void GameObjectMotionFx::waveStep() {
    const FrameTime& clock = world().time();
    const float T = clock.timeSinceSceneLoad;
    const float dt = clock.deltaTime;

    a = amplitude.value();

    switch (vectordirection) {
        case Vector3Direction::up: direction = Vector3::up(); break;
        case Vector3Direction::down: direction = Vector3::down(); break;
        case Vector3Direction::left: direction = Vector3::left(); break;
        case Vector3Direction::right: direction = Vector3::right(); break;
        case Vector3Direction::forward: direction = Vector3::forward(); break;
        case Vector3Direction::back: direction = Vector3::back(); break;
        case Vector3Direction::other: break;
    }
    const int directionIndex = int(vectordirection);
    if (directionIndex >= 0 && directionIndex <= int(Vector3Direction::other))
        positionObjectbool.setValue(vectordirection == Vector3Direction::other);
    if (positionObjectbool.value()) direction = objDirection.value();

    const int modeIndex = int(interpolation);
    if (modeIndex >= 0 && modeIndex <= int(LerpInterpolationType::Curve)) {
        animationCurvebool.setValue(interpolation == LerpInterpolationType::Curve);
        t = interpolationValue(interpolation, T, a, speed.value(), setTime.value(), t);
    }

    float d, k;
    if (animationCurvebool.value()) {
        d = lerpCurve.curve.evaluate(a * std::sin(T));
        k = clamp(dt, 0.0f, 1.0f);
    } else {
        d = t;
        k = clamp(dt * setTime.value(), 0.0f, 1.0f);
    }

    Vector3 p = objTransform->localPosition();
    Vector3 goal = startPos + direction * d;
    // A parameter that is NaN or infinite (a graph variable after a division by zero) would leave
    // the object at a position that no later step can ease back from: skip the move instead.
    const Vector3 next = p + (goal - p) * k;
    if (isFinite(next)) objTransform->setPosition(next);

    shakeTime.setValue(shakeTime.value() - dt);
}

}  // namespace kelo
