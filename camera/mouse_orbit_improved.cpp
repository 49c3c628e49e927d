/*
 * Orbits the camera around an aim point, driven by mouse, touch and scroll input. UpdatePos
 * combines that input with the stored angles and distance to work out a pose. In normal following
 * the pose is applied at once after animation; during a target switch a routine treats it as a
 * goal and eases the camera there. The switchingTarget flag keeps these two paths from driving the
 * camera together.
 */
#include "camera/mouse_orbit_improved.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace kelo {
namespace {

// With a step fraction below 1 the easing in switchTo only nears its goal, so closeness ends the
// switch, not equality.
constexpr float kArrivalDistance = 0.01f;

}  // namespace

float MouseOrbitImproved::ClampAngle(float angle, float min, float max) {
    // Whole turns come off as the turn-by-turn wrap would take them, without looping: an angle
    // above 360 lands in (0, 360], one below -360 in [-360, 0).
    if (std::isfinite(angle)) {
        if (angle > 360.0f) {
            angle = std::fmod(angle, 360.0f);
            // 725 becomes 5, but 720 becomes 360 rather than 0, so with a maximum of 80 it clamps
            // to 80.
            if (angle <= 0.0f) angle += 360.0f;
        } else if (angle < -360.0f) {
            angle = std::fmod(angle, 360.0f);
            if (angle >= 0.0f) angle -= 360.0f;
        }
    }
    return clamp(angle, min, max);
}

void MouseOrbitImproved::onStart() {
    Vector3 euler = transform().eulerAngles();
    // x holds the yaw, which turns about the y axis, and y holds the pitch. Starting from the
    // current rotation lets the orbit continue from the camera's placed orientation.
    x = euler.y;
    y = euler.x;
    defaultx = x;
    defaulty = y;
    defaultdistance = distance;
    if (auto* body = sceneObject().getComponent<PhysicsBody>()) {
        _rigidbody = body;
        body->freezeRotation = true;
    }
}

void MouseOrbitImproved::onEnabled() {
    // Disabling ends a component's routines, which would leave the camera switching for good.
    if (switchingTarget && !hasRoutines() && switchDestination_) startRoutine(switchTo(switchDestination_));
}

void MouseOrbitImproved::onAfterAnimation() {
    if (switchingTarget) return;
    if (!target) {
        faults_.targetLost(*this, target);
        return;
    }
    TempTransform pose;
    // The empty reference makes UpdatePos aim at target and move the camera itself, so the
    // returned pose is not needed here.
    UpdatePos(Ref<Transform>(), pose);
}

// Changes only the stored values; the camera moves at the next successful UpdatePos.
void MouseOrbitImproved::Reset() {
    x = defaultx;
    y = defaulty;
    distance = defaultdistance;
}

void MouseOrbitImproved::SwitchTarget(Ref<Transform> _dstTarget) {
    // An earlier switch must end first, or two routines would pull the camera toward different
    // goals.
    stopAllRoutines();
    target = nullptr;
    if (!_dstTarget) {
        // Switching to nothing ends any switch where the camera stands.
        switchingTarget = false;
        return;
    }
    switchingTarget = true;
    // Stored before the reference is moved into the routine, because onEnabled needs it to restart
    // the switch.
    switchDestination_ = _dstTarget;
    startRoutine(switchTo(std::move(_dstTarget)));
}

// Holds its own reference to the destination and checks it again every frame, since the object can
// be destroyed between frames. Progress lives only in the camera's transform, so a restarted
// routine carries on from where the camera stands.
Routine MouseOrbitImproved::switchTo(Ref<Transform> destination) {
    co_await nextFrame();
    TempTransform goal;
    for (;; co_await nextFrame()) {
        if (!destination) {
            switchingTarget = false;
            faults_.targetLost(*this, destination);
            co_return;
        }
        Transform& camera = transform();
        // Continuing still runs the loop's wait, so a frame without a sound goal is retried on the
        // next one.
        if (!UpdatePos(destination, goal)) continue;
        if (kelo::distance(camera.position(), goal.position) <= kArrivalDistance) {
            switchingTarget = false;
            // Setting target hands control back to onAfterAnimation, which then applies the exact
            // pose, including any rotation still left to turn.
            target = destination;
            co_return;
        }
        // Smoothing 5 at 0.02 seconds covers a tenth of the remaining way. The clamp stops a long
        // frame from overshooting the goal.
        const float t = clamp01(smoothing * world().deltaTime());
        if (!std::isfinite(t)) {
            faults_.unsound(*this, "smoothing is not a finite number");
            continue;
        }
        if (UpdatePos(destination, goal)) camera.setPosition(lerp(camera.position(), goal.position, t));
        // The goal is worked out again after the move because, with Clip on, it depends on where
        // the camera stands.
        if (UpdatePos(destination, goal)) camera.setRotation(nlerp(camera.rotation(), goal.rotation, t));
    }
}

// Requires a live dstTarget or, failing that, a live target; the callers check this. A negative
// TargetBone aims at the object itself, as does a missing recipe, skeleton or bone, while an index
// past the table throws.
Vector3 MouseOrbitImproved::GetTarget(const Ref<Transform>& dstTarget) {
    const Ref<Transform>& chosen = dstTarget ? dstTarget : target;
    Transform* aimed = &*chosen;
    if (int(TargetBone) >= 0) {
        if (size_t(TargetBone) >= targetStrings.size())
            throw ConfigurationError("MouseOrbitImproved: TargetBone " + std::to_string(int(TargetBone)) +
                                     " is not one of the 18 human bones.");
        AvatarData* data = chosen->sceneObject().getComponent<AvatarData>();
        keloData = data;
        const AvatarRecipe* recipe = data ? data->activeRecipe() : nullptr;
        if (recipe && recipe->race && recipe->race->targetKind == RaceTargetKind::Humanoid && data->skeleton) {
            std::string_view bone = recipe->race->tPoseBone(targetStrings[size_t(TargetBone)]);
            if (!bone.empty())
                if (Transform* boneTransform = data->skeleton->boneTransform(nameHash(bone))) aimed = boneTransform;
        }
    }
    return aimed->position() + Offset;
}

// Either succeeds completely or returns false with the camera, x, y and distance unchanged and
// pose reset. A given dstTarget only yields the pose; an empty one also applies it.
bool MouseOrbitImproved::UpdatePos(const Ref<Transform>& dstTarget, TempTransform& pose) {
    pose = TempTransform{};
    // Written as negated comparisons so that a NaN limit is rejected too.
    if (!(distanceMin <= distanceMax) || !(distanceMax > 0)) {
        faults_.unsound(*this, "the distance range holds no distance in front of the aim point");
        return false;
    }
    const Vector3 aim = GetTarget(dstTarget);
    const Input& input = world().input();
    const int touches = input.touchCount();
    // Every input value the frame uses must be finite; a NaN or infinite one spoils the frame.
    bool inputFinite = true;
    auto axis = [&](std::string_view name) {
        const float value = input.axis(name);
        inputFinite = inputFinite && std::isfinite(value);
        return value;
    };
    auto finger = [&](int index) -> const Touch& {
        const Touch& t = input.touch(index);
        inputFinite = inputFinite && std::isfinite(t.position.x) && std::isfinite(t.position.y) &&
                      std::isfinite(t.deltaPosition.x) && std::isfinite(t.deltaPosition.y);
        return t;
    };

    // Working copies: kept only when the whole pose comes out sound.
    float yaw = x, pitch = y, range = distance;

    if (input.mouseButton(int(mouseButtonToUse)) && touches == 0) {
        // An axis value of 1 at xSpeed 250 turns the camera 10 degrees.
        yaw += axis("Mouse X") * xSpeed * 0.04f;
        pitch += axis("Mouse Y") * ySpeed * -0.02f;
    } else if (touches == 1 && (AlwaysOn || !EventSystem::current().isPointerOverUI(input.touch(0).fingerId))) {
        const Vector2 d = finger(0).deltaPosition;
        yaw += d.x * (xSpeed / 5) * 0.04f;
        pitch -= d.y * (ySpeed / 5) * 0.02f;
    }

    // A pinch is judged by where it began: one that began over the UI does not zoom.
    if (touches == 2) {
        const int first = input.touch(0).fingerId, second = input.touch(1).fingerId;
        // The verdict is taken when the finger pair changes and holds while the same two ids stay
        // down, even if they later slide over the UI.
        if (first != pinchFingers_[0] || second != pinchFingers_[1]) {
            pinchFingers_[0] = first;
            pinchFingers_[1] = second;
            pinchOverUI_ = !AlwaysOn && (EventSystem::current().isPointerOverUI(first) ||
                                         EventSystem::current().isPointerOverUI(second));
        }
    } else {
        // Clearing the ids makes the next pinch be judged afresh, even if it reuses the same ids.
        pinchFingers_[0] = pinchFingers_[1] = -1;
        pinchOverUI_ = false;
    }

    if (EventSystem::current().selectedObject() == nullptr || AlwaysOn) {
        if (touches == 2 && pinchToZoom) {
            if (!pinchOverUI_) {
                const Touch& a = finger(0);
                const Touch& b = finger(1);
                // Subtracting each finger's delta gives the previous spacing. Spreading from 100
                // to 120 with ZoomSensitivity 1 and scrollrate 10 shortens the range by 2.
                const float before = ((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).length();
                const float now = (a.position - b.position).length();
                range += (before - now) * ZoomSensitivity / 10 * (scrollrate / 10);
            }
        } else {
            range -= axis("Mouse ScrollWheel") * scrollrate;
        }
        range = clamp(range, distanceMin, distanceMax);
    }
    if (!inputFinite) {
        faults_.unsound(*this, "an input axis or touch is not a finite number");
        return false;
    }

    // Only the pitch is wrapped and limited; the yaw may grow past a full turn.
    pitch = ClampAngle(pitch, yMinLimit, yMaxLimit);
    const Quaternion rotation = Quaternion::euler(pitch, yaw, 0);

    if (Clip) {
        RaycastHit hit;
        // The camera comes in to the obstruction, not past it, and not back out to it when the
        // player has zoomed in front of it.
        if (Physics::linecast(world(), aim, transform().position(), hit)) range = std::min(range, hit.distance);
    }

    // The camera sits range units behind the aim point along its own view direction: with no
    // rotation and range 5, that is 5 back along z.
    const Vector3 position = aim + rotation * Vector3{0, 0, -range};
    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(range) || !isFinite(position)) {
        faults_.unsound(*this, "the configuration gives no finite pose");
        return false;
    }
    x = yaw;
    y = pitch;
    distance = range;
    faults_.sound();

    pose.position = position;
    pose.rotation = rotation;
    if (!dstTarget) {
        transform().setRotation(rotation);
        transform().setPosition(position);
    }
    return true;
}

}  // namespace kelo
