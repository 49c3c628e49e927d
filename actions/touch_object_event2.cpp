/*
 * Polls the screen touches every frame and turns the first one that lands on the target object
 * into an event chosen by the touch's phase. Each touch that passes the finger filter becomes a
 * ray from the main camera, cast against the target's layer alone. The hit goes into the graph's
 * shared lastRaycastHit and then into the output variables, before the event is sent. The action
 * finishes by itself only when there is no main camera; otherwise it keeps polling.
 */
#include "actions/touch_object_event2.h"

#include "platform/camera.h"
#include "platform/fsm/graph.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace kelo {

const FsmActionInfo& TouchObjectEvent2::info() const {
    static const FsmActionInfo kInfo{
        "Device",
        "Sends events when an object is touched. Optionally filter by a fingerID. NOTE: Uses the MainCamera! Only "
        "raycast on the gameObject layer, prevents mix up in some cases.",
        {
            {.name = "gameObject", .help = "The Game Object to detect touches on.", .required = true},
            {.name = "pickDistance", .help = "How far from the camera is the Game Object pickable.", .required = true},
            {.name = "fingerId", .help = "Only detect touches that match this fingerID, or set to None."},
            {.name = "touchBegan", .help = "Event to send on touch began.", .section = "Events"},
            {.name = "touchMoved", .help = "Event to send on touch moved."},
            {.name = "touchStationary", .help = "Event to send on stationary touch."},
            {.name = "touchEnded", .help = "Event to send on touch ended."},
            {.name = "touchCanceled", .help = "Event to send on touch cancel."},
            {.name = "storeFingerId",
             .help = "Store the fingerId of the touch.",
             .section = "Store Results",
             .mustBeVariable = true},
            {.name = "storeHitPoint", .help = "Store the world position where the object was touched.", .mustBeVariable = true},
            {.name = "storeHitNormal",
             .help = "Store the surface normal vector where the object was touched.",
             .mustBeVariable = true},
        },
    };
    return kInfo;
}

void TouchObjectEvent2::visitParameters(const std::function<void(std::string_view, FsmParameterRef)>& visit) {
    visit("gameObject", &gameObject);
    visit("pickDistance", &pickDistance);
    visit("fingerId", &fingerId);
    visit("touchBegan", &touchBegan);
    visit("touchMoved", &touchMoved);
    visit("touchStationary", &touchStationary);
    visit("touchEnded", &touchEnded);
    visit("touchCanceled", &touchCanceled);
    visit("storeFingerId", &storeFingerId);
    visit("storeHitPoint", &storeHitPoint);
    visit("storeHitNormal", &storeHitNormal);
}

void TouchObjectEvent2::reset() {
    gameObject = FsmOwnerDefault();
    pickDistance = 100.0f;
    // None lets every finger through the filter in onUpdate; a set value, 0 included, restricts it
    // to that finger.
    fingerId = FsmInt::none();
    touchBegan = FsmEvent();
    touchMoved = FsmEvent();
    touchStationary = FsmEvent();
    touchEnded = FsmEvent();
    touchCanceled = FsmEvent();
    storeFingerId = FsmInt::none();
    storeHitPoint = FsmVector3::none();
    storeHitNormal = FsmVector3::none();
}

void TouchObjectEvent2::onUpdate() {
    World& scene = world();
    Camera* camera = Camera::main(scene);
    if (!camera) {
        logError("No MainCamera defined!");
        // Finishing here keeps the error from being logged again on every following frame.
        finish();
        return;
    }
    const Input& input = scene.input();
    if (input.touchCount() == 0) return;
    SceneObject* target = resolve(gameObject);
    // A missing target does not finish the action, so detection resumes if the object resolves on
    // a later frame.
    if (!target) return;

    // The cast's mask has one bit per layer: a layer number outside 0..31 names no layer.
    const int layer = target->layer();
    if (layer < 0 || layer > 31) {
        logError("The object " + target->name() + " is on layer " + std::to_string(layer) +
                 ", which is not a layer from 0 to 31.");
        return;
    }
    // The order is the numeric order of the touch phases, since touch.phase indexes this array
    // directly: 0 is began and 4 is cancelled. Reordering it would send the wrong events.
    const FsmEvent* phaseEvents[] = {&touchBegan, &touchMoved, &touchStationary, &touchEnded, &touchCanceled};
    // Layer 8 gives 1 << 8 = 256. The unsigned 1u keeps the shift well defined for layer 31 as
    // well.
    const uint32_t layerMask = 1u << layer;
    for (const Touch& touch : input.touches()) {
        if (!fingerId.isNone() && fingerId.value() != touch.fingerId) continue;
        Ray ray = camera->screenPointToRay({touch.position.x, touch.position.y, 0});
        // A reference, not a copy: the cast writes straight into the graph, so each cast in this
        // loop works on the same record.
        RaycastHit& hit = graph().lastRaycastHit;
        bool hitSomething = Physics::raycast(scene, ray, hit, pickDistance.value(), layerMask);
        // The layer can hold other objects, so a hit counts only if it is on the target itself.
        // hit.transform is read only after a successful cast, thanks to the order of the ||.
        if (!hitSomething || &hit.transform->sceneObject() != target) continue;
        // Stored before sendEvent, so that whatever the event triggers can already read this
        // touch's values.
        storeFingerId.setValue(touch.fingerId);
        storeHitPoint.setValue(hit.point);
        storeHitNormal.setValue(hit.normal);
        // The range check guards the array index. A touch with any other phase sends nothing, and
        // the loop goes on to the next touch with the outputs already overwritten.
        if (touch.phase >= 0 && touch.phase <= 4) {
            sendEvent(*phaseEvents[touch.phase]);
            return;
        }
    }
}

}  // namespace kelo
