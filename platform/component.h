#pragma once
// Components and their lifecycle.
//
// Order of callbacks, as the engine guarantees it:
//   onCreated      once, when the component is created (scene set-up, template copy, or inside
//                  addComponent); deferred until its object first becomes active.
//   onEnabled      each time the component becomes live (enabled, on an active object whose
//                  parents are all active); always after onCreated.
//   onDisabled     each time it stops being live, and when it is destroyed while live.
//   onStart        once, at the start of the first frame in which it is live, before any of
//                  that frame's other callbacks; onAfterStart follows for the same components
//                  once every onStart of that frame has run.
// Each frame (World::step) then runs, in this order:
//   1. onStart / onAfterStart for components that became live since the previous frame
//   2. onFixedStep, once per fixed physics step that fits the elapsed time; then trigger exits
//      and enters for the overlaps that ended and began since the previous frame
//   3. the input phase (pointer and UI events, then the drag over a pressed collider)
//   4. onUpdate
//   5. routines, each resumed once
//   6. the timeline phase
//   7. the animation phase
//   8. onAfterAnimation
//   9. end-of-frame destruction (onDisabled of live components on the way out)
// Within a phase components run in creation order. A component added during a phase first
// runs in the next frame. An error thrown from any callback ends that callback only and is
// logged at error level with its text.

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/assert.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace kelo {

class SceneObject;
class Transform;
class World;

// Pointer data of UI and collider pointer events.
struct PointerEvent {
    int button = 0;      // 0 left, 1 right, 2 middle
    int pointerId = -1;  // finger id of a touch, -1 for the mouse
    Vector2 position;
    Vector2 delta;
};

class Component : public Object {
public:
    Component() = default;
    // Copies the configuration (the enabled flag and the derived fields); the copy starts
    // unattached, not yet created, with no routines.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    ~Component() override;

    // Every concrete component names its type (KELO_COMPONENT does this).
    virtual std::string_view typeName() const = 0;

    // The object it is attached to. Using a component before it is attached (one made on its
    // own instead of through addComponent) is a programming mistake (platform/assert.h).
    SceneObject& sceneObject() const {
        KELO_ASSERT(owner_, "a component is used before it is attached to a scene object");
        return *owner_;
    }
    Transform& transform() const {
        KELO_ASSERT(transform_, "a component is used before it is attached to a scene object");
        return *transform_;
    }
    World& world() const {
        KELO_ASSERT(world_, "a component is used before it is attached to a scene object");
        return *world_;
    }

    // Components without an enabled flag (transforms and the like) ignore setEnabled.
    virtual bool hasEnabledFlag() const { return true; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object that is active with all its parents.
    bool isLive() const { return live_; }

    // Runs the routine at once up to its first wait, then once per frame until it ends.
    void startRoutine(Routine routine);
    // Ends every routine of this component where it stands.
    void stopAllRoutines();
    bool hasRoutines() const { return routines_ && !routines_->empty(); }

    // Queues this component for destruction at the end of the frame.
    void destroy();

protected:
    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onStart() {}
    virtual void onAfterStart() {}
    virtual void onFixedStep() {}
    virtual void onUpdate() {}
    virtual void onAfterAnimation() {}

    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    virtual void onTriggerExit(SceneObject& /*other*/) {}
    virtual void onCollisionBegin(SceneObject& /*other*/) {}

    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerExit(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerDrag(const PointerEvent&) {}
    // Every frame while the pointer button pressed over this object's collider stays down.
    virtual void onColliderDrag() {}

    // Editor only: every gizmo pass, and while the object is selected.
    virtual void onDrawGizmos() {}
    virtual void onDrawGizmosSelected() {}

    // A member-wise copy of this component (KELO_COMPONENT supplies it).
    virtual std::unique_ptr<Component> clone() const = 0;

    // The frame phases (FramePhase bits) whose callbacks this type overrides, so that the frame
    // loop passes the others by without touching them, plus kFetchesAhead and kFetchesNear when
    // it overrides fetchAhead and fetchAheadNear. KELO_COMPONENT works it out, for the engine's
    // own phases too; a type without a KELO_COMPONENT line of its own takes part in every phase
    // and is asked to fetch ahead.
    virtual uint8_t framePhases() const;

    // Called by the frame loop a few components before this one's frame callback runs, so that
    // what the callback will reach through its pointers (bones, transforms, buffers) is on its
    // way while the components before it run. It only asks for memory (prefetchLines): it may
    // read the component's own first four cache lines, which the loop fetched earlier still, but
    // never reads through a pointer, which may be cold or stale. A type without an override
    // costs the loop nothing.
    virtual void fetchAhead() const noexcept {}
    // The second stage: called after fetchAhead, a component or two before the callback, when
    // what fetchAhead asked for has had the time to arrive. It may read the component's own
    // buffers that fetchAhead asked for, and asks for what the pointers kept in them reach, by
    // address alone: a pointer kept there may be stale, so nothing is read through it.
    virtual void fetchAheadNear() const noexcept {}

private:
    friend class World;
    friend class SceneObject;
    friend struct Callbacks;
    friend class EngineComponent;

    struct RunningRoutine {
        Routine routine;
        uint64_t firstResumeFrame;  // the frame in which it first resumes
        bool cancelled = false;  // stopped while one of this component's routines was running
    };

    // Runs the created, enabled and disabled callbacks that the object's state now calls for.
    void refreshLive();
    // Becomes a component of the object.
    void attachTo(SceneObject& owner);
    // The routines, made on first use.
    std::vector<RunningRoutine>& routines();
    void clearRoutines() {
        if (routines_) routines_->clear();
    }

    // One cache line: the object's world and transform are kept beside the object itself, so
    // that a callback reaching its transform or its world's clock does not read the object too.
    SceneObject* owner_ = nullptr;
    World* world_ = nullptr;
    Transform* transform_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;
    bool destroyQueued_ = false;
    bool resumingRoutine_ = false;
    bool engine_ = false;  // an EngineComponent
    uint32_t worldIndex_ = 0;  // position in the world's component list
    std::unique_ptr<std::vector<RunningRoutine>> routines_;
};

// The base of the engine's own components (the event system, timeline players, animators): they
// also run in the engine's phases of the frame (3, 6 and 7 above). Game components cannot take
// part in those phases: only the engine's components can make the key its constructor asks for.
class EngineComponent : public Component {
protected:
    class Key {
        Key() = default;
        friend class EventSystem;
        friend class TimelinePlayer;
        friend class Animator;
    };
    explicit EngineComponent(Key) { engine_ = true; }
    EngineComponent(const EngineComponent& other) : Component(other) { engine_ = true; }

    virtual void onInputPhase() {}
    virtual void onTimelinePhase() {}
    virtual void onAnimationPhase() {}

private:
    friend class World;
};

// Editor description of one configuration field of a component: the help text, the heading
// shown above it and the slider range the editor offers. No run-time behaviour: values set in
// code or in scene data are not clamped to the range.
struct EditorField {
    std::string_view name;
    std::string_view help = {};
    std::string_view heading = {};
    float rangeMin = 0, rangeMax = 0;  // a slider when rangeMax > rangeMin
};

// Calls into a component from outside the frame loop (UI events, physics events, editor
// hooks), with the engine's error boundary: an error ends the call and is logged.
struct Callbacks {
    static void triggerEnter(Component& c, SceneObject& other);
    static void triggerExit(Component& c, SceneObject& other);
    static void collisionBegin(Component& c, SceneObject& other);
    static void pointerEnter(Component& c, const PointerEvent& e);
    static void pointerExit(Component& c, const PointerEvent& e);
    static void pointerClick(Component& c, const PointerEvent& e);
    static void pointerUp(Component& c, const PointerEvent& e);
    static void pointerDrag(Component& c, const PointerEvent& e);
    static void colliderDrag(Component& c);
    static void drawGizmos(Component& c);
    static void drawGizmosSelected(Component& c);
};

// Runs f, logging any error it throws at error level; returns false when it threw.
template <class F>
bool guarded(F&& f);

namespace detail {
// The frame phases a component type can take part in, one bit each.
enum FramePhase : uint8_t {
    kPhaseFixedStep = 1,
    kPhaseUpdate = 2,
    kPhaseAfterAnimation = 4,
    // The engine's own components' phases: input, timeline and animation.
    kPhaseInput = 8,
    kPhaseTimeline = 32,
    kPhaseAnimation = 64,
    kPhaseEngine = kPhaseInput | kPhaseTimeline | kPhaseAnimation,
    kEveryPhase = kPhaseFixedStep | kPhaseUpdate | kPhaseAfterAnimation | kPhaseEngine,
};
// Beside the phase bits: the type overrides Component::fetchAhead, Component::fetchAheadNear.
constexpr uint8_t kFetchesAhead = 16;
constexpr uint8_t kFetchesNear = 128;
// The bits of the callbacks whose member pointer types show an override: a callback found in
// Component itself has the type void (Component::*)().
template <class FixedStep, class Update, class AfterAnimation, class FetchAhead, class FetchAheadNear>
constexpr uint8_t overriddenPhases() {
    using Inherited = void (Component::*)();
    using InheritedFetch = void (Component::*)() const noexcept;
    return uint8_t((std::is_same_v<FixedStep, Inherited> ? 0 : kPhaseFixedStep) |
                   (std::is_same_v<Update, Inherited> ? 0 : kPhaseUpdate) |
                   (std::is_same_v<AfterAnimation, Inherited> ? 0 : kPhaseAfterAnimation) |
                   (std::is_same_v<FetchAhead, InheritedFetch> ? 0 : kFetchesAhead) |
                   (std::is_same_v<FetchAheadNear, InheritedFetch> ? 0 : kFetchesNear));
}
// The same for the engine's phases, whose callbacks are found in EngineComponent itself when
// they are not overridden.
template <class Input, class Timeline, class Animation>
constexpr uint8_t overriddenEnginePhases() {
    using Inherited = void (EngineComponent::*)();
    return uint8_t((std::is_same_v<Input, Inherited> ? 0 : kPhaseInput) |
                   (std::is_same_v<Timeline, Inherited> ? 0 : kPhaseTimeline) |
                   (std::is_same_v<Animation, Inherited> ? 0 : kPhaseAnimation));
}
}  // namespace detail

}  // namespace kelo

// Declares a concrete component: its type name and its member-wise copy.
#define KELO_COMPONENT(Type)                                                          \
public:                                                                               \
    static constexpr std::string_view kTypeName = #Type;                              \
    std::string_view typeName() const override { return kTypeName; }                  \
                                                                                      \
protected:                                                                            \
    std::unique_ptr<::kelo::Component> clone() const override {                       \
        return std::make_unique<Type>(*this);                                         \
    }                                                                                 \
    uint8_t framePhases() const override {                                            \
        /* A type derived from this one without its own line takes every phase. */   \
        if (typeid(*this) != typeid(Type))                                            \
            return ::kelo::detail::kEveryPhase | ::kelo::detail::kFetchesAhead |      \
                   ::kelo::detail::kFetchesNear;                                      \
        /* Only the engine's own components take part in the engine's phases. */     \
        constexpr auto enginePhases = []<class Self>() -> uint8_t {                   \
            if constexpr (std::is_base_of_v<::kelo::EngineComponent, Self>)           \
                return ::kelo::detail::overriddenEnginePhases<                        \
                    decltype(&Self::onInputPhase), decltype(&Self::onTimelinePhase),  \
                    decltype(&Self::onAnimationPhase)>();                             \
            else                                                                      \
                return 0;                                                             \
        };                                                                            \
        return ::kelo::detail::overriddenPhases<decltype(&Type::onFixedStep),         \
                                                decltype(&Type::onUpdate),            \
                                                decltype(&Type::onAfterAnimation),    \
                                                decltype(&Type::fetchAhead),          \
                                                decltype(&Type::fetchAheadNear)>() |  \
               enginePhases.template operator()<Type>();                              \
    }                                                                                 \
                                                                                      \
public:

#include "platform/guarded.h"
