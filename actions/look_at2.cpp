#include "actions/look_at2.h"

#include "platform/debug_draw.h"

namespace kelo {

const FsmActionInfo& LookAt2::info() const {
    static const FsmActionInfo kInfo{
        "Transforms",
        "Turns an object to look at a target object or a world position. A position given together with a target "
        "object is a local offset from that object. The look can be defined in local space, so that keeping "
        "vertical works about the object's own vertical axis.",
        {
            {.name = "gameObject", .help = "The object to turn.", .required = true},
            {.name = "targetObject", .help = "The object to look at."},
            {.name = "targetPosition",
             .help = "World position to look at, or local offset from Target Object if specified."},
            {.name = "upVector", .help = "Up direction hint for the turn; none means the world up axis."},
            {.name = "keepVertical", .help = "Don't rotate vertically."},
            {.name = "constraintLocally",
             .help = "If Keep vertical is true, constraintLocally will use the local vertical axis, not the world "
                     "vertical axis."},
            {.name = "debug", .help = "", .title = "Draw Debug Line"},
            {.name = "debugLineColor", .help = "Color to use for the debug line."},
            {.name = "everyFrame", .help = "Repeat every frame."},
        },
    };
    return kInfo;
}

void LookAt2::visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) {
    visit("gameObject", &gameObject);
    visit("targetObject", &targetObject);
    visit("targetPosition", &targetPosition);
    visit("upVector", &upVector);
    visit("keepVertical", &keepVertical);
    visit("constraintLocally", &constraintLocally);
    visit("debug", &debug);
    visit("debugLineColor", &debugLineColor);
}

void LookAt2::reset() {
    gameObject = FsmOwnerDefault();
    targetObject = FsmGameObject();
    targetPosition = FsmVector3::none();
    upVector = FsmVector3::none();
    keepVertical = true;
    constraintLocally = true;
    debug = false;
    debugLineColor = Color::yellow();
    everyFrame = true;
}

void LookAt2::onPreprocess() { requestAfterAnimation(); }

void LookAt2::onEnter() {
    DoLookAt();
    if (!everyFrame) finish();
}

void LookAt2::onAfterAnimation() { DoLookAt(); }

bool LookAt2::UpdateLookAtPosition() {
    go = Ref<SceneObject>(resolve(gameObject));
    if (!go) return false;
    goTarget = targetObject.value();
    if (!goTarget && targetPosition.isNone()) return false;

    if (goTarget)
        lookAtPos = targetPosition.isNone() ? goTarget->transform().position()
                                            : goTarget->transform().transformPoint(targetPosition.value());
    else
        lookAtPos = targetPosition.value();

    upVectorValue = upVector.isNone() ? Vector3::up() : upVector.value();
    // A point or up that is NaN or infinite gives no direction to turn to; turning by it would
    // leave a rotation that every later turn about the local up axis keeps.
    if (!isFinite(lookAtPos) || !isFinite(upVectorValue)) return false;

    if (!keepVertical.value()) return true;

    Transform& turned = go->transform();
    if (constraintLocally.value()) {
        upVectorValue = turned.transformDirection(upVectorValue);
        // Directions, not lengths: a target or up so far out that its length overflows has no
        // direction and must not turn the object to a rotation that later turns keep.
        const Vector3 up = upVectorValue.normalized();
        const Vector3 forward = projectOnPlane(lookAtPos - turned.position(), up).normalized();
        // A target straight along the up axis (or a zero up) gives no facing: keep the current one.
        if (cross(forward, up).sqrLength() > 1e-12f) turned.setRotation(Quaternion::lookRotation(forward, up));
    } else {
        lookAtPos.y = turned.position().y;
    }
    return true;
}

void LookAt2::DoLookAt() {
    if (!UpdateLookAtPosition()) return;
    Transform& turned = go->transform();
    // Both flags on: UpdateLookAtPosition has turned about the local vertical. keepVertical alone
    // turns about the world vertical (the point is at the object's own height by now);
    // constraintLocally alone means nothing without keepVertical, so it is a plain look-at.
    if (!(keepVertical.value() && constraintLocally.value())) turned.lookAt(lookAtPos, upVectorValue);
    if (debug.value()) {
        Vector3 from = turned.position();
        DebugDraw::line(from, from + upVectorValue, Color::red());
        DebugDraw::line(from, lookAtPos, debugLineColor.value());
    }
}

}  // namespace kelo
