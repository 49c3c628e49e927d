/*
 * Implements the controls' state changes and the scripted pointer that drives them. Pointer calls
 * only queue actions; the input phase replays them in order through deliver(), which keeps for
 * each pointer the object it is over and the object it pressed. Order matters, because a press
 * takes its target from the last enter, and a release or drag takes its target from the last
 * press. Controls store a new value before raising their event, so handlers read the new state.
 */
#include "platform/ui.h"

#include <algorithm>

namespace kelo {
namespace {

constexpr int kLeftButton = 0;

// Live event systems in the order they became live; the first is current.
std::vector<Ref<EventSystem>>& liveEventSystems() {
    static std::vector<Ref<EventSystem>> live;
    return live;
}

}  // namespace

// --- controls ---------------------------------------------------------------------------------

void Button::press() {
    if (interactable() && isLive()) onClick.raise();
}

Image* Button::image() const { return sceneObject().getComponent<Image>(); }

void Button::onPointerClick(const PointerEvent& e) {
    if (e.button == kLeftButton) press();
}

void Slider::setRange(float lo, float hi) {
    minValue_ = lo;
    maxValue_ = hi;
    // Runs after both bounds are stored, as it clamps against them. A value of 0.8 under a new
    // range of 0 to 0.5 becomes 0.5 and raises the event; under 0 to 2 it stays and raises
    // nothing.
    setValue(value_);
}

void Slider::setValue(float value) {
    const float clamped = clamp(value, minValue_, maxValue_);
    // Compared after clamping, so asking for 5 when already at a maximum of 1 raises nothing.
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.raise(value_);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.raise(isOn_);
}

void Toggle::onPointerClick(const PointerEvent& e) {
    // The interactable test sits here and not in setIsOn(), so code can still switch a disabled
    // toggle.
    if (e.button == kLeftButton && interactable() && isLive()) setIsOn(!isOn_);
}

void ScrollBar::setValue(float value) {
    const float clamped = clamp01(value);
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.raise(value_);
}

// --- event system -----------------------------------------------------------------------------

EventSystem& EventSystem::current() {
    for (const Ref<EventSystem>& system : liveEventSystems())
        if (system && system->isLive()) return *system;
    throw ConfigurationError("There is no event system in the scene.");
}

void EventSystem::onEnabled() { liveEventSystems().push_back(this); }

void EventSystem::onDisabled() {
    // Also drops entries whose system is gone. The rest keep their order, so the next oldest
    // becomes current.
    std::erase_if(liveEventSystems(), [this](const Ref<EventSystem>& s) { return !s || s.get() == this; });
}

bool EventSystem::isPointerOverUI(int pointerId) const { return hovered(pointerId) != nullptr; }

// An unknown pointer id gives null and, unlike pointer(), adds no state.
SceneObject* EventSystem::hovered(int pointerId) const {
    for (const PointerState& p : pointers_)
        if (p.pointerId == pointerId) return p.over.get();
    return nullptr;
}

// The reference points into pointers_, so adding another pointer may invalidate it.
EventSystem::PointerState& EventSystem::pointer(int pointerId) {
    for (PointerState& p : pointers_)
        if (p.pointerId == pointerId) return p;
    pointers_.push_back({pointerId, nullptr, nullptr});
    return pointers_.back();
}

void EventSystem::pointerEnter(SceneObject& target, int pointerId) {
    queue_.push_back({Action::Enter, target, 0, pointerId, {}});
}
void EventSystem::pointerLeave(int pointerId) { queue_.push_back({Action::Leave, nullptr, 0, pointerId, {}}); }
void EventSystem::press(int button, int pointerId) { queue_.push_back({Action::Press, nullptr, button, pointerId, {}}); }
void EventSystem::release(int button, int pointerId) {
    queue_.push_back({Action::Release, nullptr, button, pointerId, {}});
}
void EventSystem::drag(Vector2 delta, int pointerId) { queue_.push_back({Action::Drag, nullptr, 0, pointerId, delta}); }
void EventSystem::click(SceneObject& target, int button, int pointerId) {
    // The enter must come first, since the press acts on whatever the pointer is over. The pointer
    // stays over the target afterwards.
    pointerEnter(target, pointerId);
    press(button, pointerId);
    release(button, pointerId);
}

void EventSystem::onInputPhase() {
    // Deliveries may queue more (a handler scripting the pointer); those wait for the next frame.
    const size_t n = queue_.size();
    // Each entry is copied because a handler that queues more may reallocate queue_ during the
    // delivery.
    for (size_t i = 0; i < n; ++i) deliver(Queued(queue_[i]));
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
}

void EventSystem::deliver(const Queued& q) {
    PointerState& p = pointer(q.pointerId);
    PointerEvent e;
    e.button = q.button;
    e.pointerId = q.pointerId;
    e.delta = q.delta;
    // Every live component of the object, walked by index so a handler that adds a component
    // (or has the object destroyed, which waits for the end of the frame) does not upset the walk.
    auto toAll = [&](Ref<SceneObject> target, auto&& send) {
        for (size_t i = 0; target && i < target->components().size(); ++i) {
            Component& c = *target->components()[i];
            if (c.isLive()) send(c);
        }
    };
    switch (q.action) {
        case Action::Enter:
            // Entering the object already under the pointer sends neither exit nor enter.
            if (p.over == q.target) return;
            toAll(p.over, [&](Component& c) { Callbacks::pointerExit(c, e); });
            // Switched between the two deliveries: exit handlers calling hovered() still get the
            // old object, enter handlers the new one.
            p.over = q.target;
            toAll(p.over, [&](Component& c) { Callbacks::pointerEnter(c, e); });
            break;
        case Action::Leave:
            toAll(p.over, [&](Component& c) { Callbacks::pointerExit(c, e); });
            p.over = nullptr;
            break;
        case Action::Press:
            // Over nothing, this clears the pressed object, yet the button is still recorded and
            // the selection stays as it was.
            p.pressed = p.over;
            p.pressedButton = q.button;
            if (p.pressed) selected_ = p.pressed;
            break;
        case Action::Release: {
            // Copied before the state is reset, so handlers run with the press already ended while
            // the target is still known.
            Ref<SceneObject> pressed = p.pressed;
            p.pressed = nullptr;
            p.pressedButton = -1;
            toAll(pressed, [&](Component& c) { Callbacks::pointerUp(c, e); });
            // Pressing A, moving to B and releasing sends A an up but no click, and B neither.
            if (pressed && pressed == p.over) toAll(pressed, [&](Component& c) { Callbacks::pointerClick(c, e); });
            break;
        }
        case Action::Drag:
            // drag() queues button 0, so the button that was actually pressed is filled in here.
            // The drag goes to the pressed object even when the pointer has moved off it.
            e.button = p.pressedButton;
            if (p.pressedButton >= 0) toAll(p.pressed, [&](Component& c) { Callbacks::pointerDrag(c, e); });
            break;
    }
}

}  // namespace kelo
