#pragma once
// The UI toolkit: texts, images, buttons, sliders, toggles, scroll bars, canvas groups and the
// event system that delivers pointer events to UI objects.
//
// Controls are components on UI objects (objects whose transform is a RectTransform). Their
// events (platform/event.h) call handlers that code adds or that the scene binds with a fixed
// argument. A value set by code raises value-changed only when the value actually changes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace kelo {

// An image asset. Sprites are shared by reference: two images showing one sprite hold the same
// pointer, and comparing pointers tells whether they show the same sprite.
struct Sprite {
    std::string name;
};
using SpriteRef = std::shared_ptr<const Sprite>;

// A text element. The text is stored verbatim: rich-text tags such as "<b>" … "</b>" stay in
// the string and are left to drawing.
class Text final : public Component {
    KELO_COMPONENT(Text)
public:
    const std::string& text() const { return text_; }
    // Reuses the text's storage, so rewriting a text of similar length every frame allocates
    // nothing.
    void setText(std::string_view text) { text_.assign(text.data(), text.size()); }
    // The colour the text is drawn in; default black.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }

private:
    std::string text_;
    Color color_ = Color::black();
};

// An image element: a sprite drawn in a colour, optionally as a radial fill.
class Image final : public Component {
    KELO_COMPONENT(Image)
public:
    const SpriteRef& sprite() const { return sprite_; }
    void setSprite(SpriteRef sprite) { sprite_ = std::move(sprite); }
    // Default white.
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    // The share of a radial fill drawn, 0 to 1 (default 1); written values are clamped to 0..1.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount) { fillAmount_ = clamp01(amount); }

private:
    SpriteRef sprite_;
    Color color_ = Color::white();
    float fillAmount_ = 1;
};

// Base of the controls the player can use; a control that is not interactable ignores the
// pointer (code can still set its value).
class Selectable : public Component {
public:
    // Default true.
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

private:
    bool interactable_ = true;
};

// A push button. A left click over it, while it is live and interactable, raises onClick.
class Button final : public Selectable {
    KELO_COMPONENT(Button)
public:
    Event<> onClick;

    // Presses the button as a left click would: raises onClick unless the button is not
    // interactable or not live.
    void press();
    // The image on the button's own object, or null.
    Image* image() const;

protected:
    void onPointerClick(const PointerEvent& e) override;
};

// A slider over [minValue, maxValue] (default 0..1). Values are clamped into the range.
class Slider final : public Selectable {
    KELO_COMPONENT(Slider)
public:
    Event<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // Sets the range (lo ≤ hi) and clamps the value into it, raising onValueChanged if that moves it.
    void setRange(float lo, float hi);
    float value() const { return value_; }
    // Sets the value, clamped into the range; raises onValueChanged only when it changes.
    void setValue(float value);
    // The same without raising onValueChanged.
    void setValueWithoutNotify(float value) { value_ = clamp(value, minValue_, maxValue_); }

private:
    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
};

// An on/off toggle.
class Toggle final : public Selectable {
    KELO_COMPONENT(Toggle)
public:
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged only when the state changes.
    void setIsOn(bool on);

protected:
    // A left click flips the toggle while it is live and interactable.
    void onPointerClick(const PointerEvent& e) override;

private:
    bool isOn_ = false;
};

// A scroll bar; its value runs from 0 to 1 in single precision and is delivered unchanged.
class ScrollBar final : public Selectable {
    KELO_COMPONENT(ScrollBar)
public:
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Sets the value, clamped to 0..1; raises onValueChanged only when it changes.
    void setValue(float value);

private:
    float value_ = 0;
};

// Fades a UI object and its children together.
class CanvasGroup final : public Component {
    KELO_COMPONENT(CanvasGroup)
public:
    // 0 invisible to 1 opaque (default 1); written values are clamped to 0..1.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = clamp01(alpha); }

private:
    float alpha_ = 1;
};

// Delivers pointer events to UI objects and keeps the selected object.
//
// The headless pointer is scripted: tests and tools queue what a pointer (the mouse, id -1, or
// a finger by its id) does, and the event system delivers it in the frame's input phase, to
// every live component of the object concerned, each call inside the engine's error boundary:
//   pointerEnter(obj)   the pointer moves onto obj: exit to the object it was over, enter to obj
//   pointerLeave()      the pointer moves off UI: exit to the object it was over
//   press(button)       the button goes down over the object the pointer is over
//   release(button)     up to the object pressed; click too if the pointer is still over it
//   drag(delta)         drag to the object pressed, while a button is down
// A pointer is over UI while it is over an object (entered and not left).
class EventSystem final : public EngineComponent {
    KELO_COMPONENT(EventSystem)
public:
    EventSystem() : EngineComponent(Key()) {}
    // The live event system (the first to become live when there are several); throws
    // ConfigurationError when there is none.
    static EventSystem& current();

    SceneObject* selectedObject() const { return selected_.get(); }
    void setSelectedObject(SceneObject* object) { selected_ = object; }

    // Whether the pointer (mouse -1, or a finger id) is over a UI object.
    bool isPointerOverUI(int pointerId = -1) const;
    // The object the pointer is over, or null.
    SceneObject* hovered(int pointerId = -1) const;

    // --- scripting, delivered in the next input phase ----------------------------------
    void pointerEnter(SceneObject& target, int pointerId = -1);
    void pointerLeave(int pointerId = -1);
    void press(int button = 0, int pointerId = -1);
    void release(int button = 0, int pointerId = -1);
    void drag(Vector2 delta, int pointerId = -1);
    // Enter, press and release in one go: a click on the object.
    void click(SceneObject& target, int button = 0, int pointerId = -1);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onInputPhase() override;

private:
    enum class Action { Enter, Leave, Press, Release, Drag };
    struct Queued {
        Action action;
        Ref<SceneObject> target;
        int button;
        int pointerId;
        Vector2 delta;
    };
    struct PointerState {
        int pointerId;
        Ref<SceneObject> over;
        Ref<SceneObject> pressed;
        int pressedButton = -1;
    };

    PointerState& pointer(int pointerId);
    void deliver(const Queued& q);

    Ref<SceneObject> selected_;
    std::vector<Queued> queue_;
    std::vector<PointerState> pointers_;
};

}  // namespace kelo
