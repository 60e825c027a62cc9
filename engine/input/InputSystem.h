#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PressEvent.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextFocus.h"

namespace bs {

class Button;
class InputField;
class ScrollView;

// Presses and keys, from the app layer to the interface. The app layer queues events between
// frames (canvas coordinates, timestamps in seconds on the engine's unscaled clock, i.e. the
// same clock as Time::unscaledTime); EarlyUpdate handles them in order, so listeners run before
// the frame's Start and Update.
//
// Pointer routing: the nodes are taken in drawing order (pre-order, a parent before its
// children, later siblings on top), skipping whatever is not active in the hierarchy. A press
// at a point goes to the topmost pressable Button or InputField whose drawn rectangle holds the
// point, except that
//  - a CanvasGroup that takes all touches (blocksRaycasts, enabled, node active; its alpha does
//    not matter) stops presses everywhere for everything drawn before it; its own subtree and
//    whatever is drawn after it stay pressable;
//  - a raycast-target Graphic (visible, not inside a Button or InputField) on top of the point
//    swallows the press;
//  - a button that is not pressable (not interactable, in a non-interactable group) is passed
//    over as if absent.
// A press that is not on the focused InputField ends its editing first.
//
// Scroll views (ScrollView): a press that lands inside one, on one of its buttons or between
// them, starts a drag; the button is clicked when the pointer goes up having travelled less than
// the view's dragSlop, and not at all when it travelled further (it was a drag). A press outside
// a RectClip's rectangle cannot reach anything inside it. The wheel scrolls the topmost scroll
// view under the pointer; the arrow actions that press no button move the selection of the
// topmost scroll view, and "confirm" presses its selected item; Page Up, Page Down, Home and End
// scroll it by a page or to its ends.
//
// Keys: an action ("back", "confirm", or one the program binds) is bound to SDL key names
// ("Escape", "Return", "A"; matched without regard to case). A key down marks its actions as
// pressed this frame and presses, for each, the topmost pressable button carrying that keyAction
// that no touch-taking group covers. "back" (Escape) is the device back key. While an InputField
// is focused, keys go to it instead.
//
// A button pressed by an event is given it as a PressEvent: the event's own timestamp, and the
// canvas point (a pointer) or the key's name (a key).
class InputSystem : public TextFocus {
public:
    static InputSystem* Of(const Engine& engine) { return engine.GetSystem<InputSystem>(); }
    static InputSystem& Ensure(Engine& engine);

    explicit InputSystem(Engine* owner = nullptr);

    // ---- from the app layer ----
    // Which pointer an event belongs to: the mouse, or one finger of a touch screen (the id the
    // device gave it while it is down). Each pointer presses and drags on its own, so two
    // fingers can hold a direction and the beat at once.
    using PointerId = int64_t;
    static constexpr PointerId mouse = -1;
    void QueuePointerDown(float canvasX, float canvasY, double timestamp, PointerId pointer = mouse);
    void QueuePointerMove(float canvasX, float canvasY, double timestamp, PointerId pointer = mouse);
    void QueuePointerUp(float canvasX, float canvasY, double timestamp, PointerId pointer = mouse);
    // notches: positive turned away from the player (up), as SDL reports it.
    void QueueWheel(float canvasX, float canvasY, float notches, double timestamp);
    void QueueKeyDown(std::string_view keyName, double timestamp);
    void QueueKeyDown(int32_t sdlKeycode, double timestamp);
    void QueueTextInput(std::string_view utf8, double timestamp);
    // The window lost the keyboard focus or was minimised.
    void QueueFocusLost(double timestamp);
    // Whether the app layer should have SDL text input on (an InputField is focused).
    bool WantsTextInput() const { return focused != nullptr; }
    // The present instant on the events' clock. A window stamps events as they arrive, so "now"
    // runs on past the frame's start while the frame is handled; the app layer sets this clock
    // then. Unset, now is the frame's unscaled time (headless, tests).
    void SetClock(std::function<double()> now) { clock = std::move(now); }
    double ClockNow() const;

    // ---- bindings (from the settings) ----
    void Bind(std::string action, std::vector<std::string> keyNames);
    // The engine's own actions only: back: Escape, confirm: Return, Keypad Enter.
    void SetDefaultBindings();
    const std::vector<std::string>& KeysFor(std::string_view action) const;
    // The next key down goes to onKey instead of its bindings and buttons (a settings panel
    // asking for a key to bind); Escape is passed on too, so the asker can cancel.
    void CaptureNextKey(std::function<void(const std::string& keyName)> onKey) { capture = std::move(onKey); }
    void CancelCapture() { capture = nullptr; }
    bool Capturing() const { return static_cast<bool>(capture); }

    // ---- this frame, for behaviours (of the current engine; false / now when it has none) ----
    static bool BackPressed();
    static bool KeyPressedThisFrame(std::string_view action);
    // Whether the window lost the focus (or was minimised) since the last frame.
    static bool FocusLostThisFrame();

    bool IsBackPressed() const { return IsActionPressed("back"); }
    bool IsActionPressed(std::string_view action) const;
    bool IsFocusLost() const { return focusLost; }

    // ---- routing, without queueing (also for tests and tools) ----
    // The Button or InputField a press at the canvas point would reach, or null.
    Behaviour* TargetAt(Vec2 canvasPoint) const;
    // The button a key of the action would press, or null.
    Button* ButtonForAction(std::string_view action) const;
    // The scroll view a drag or the wheel at the point would move, or null.
    ScrollView* ScrollAt(Vec2 canvasPoint) const;
    // The scroll view the keys would move: the topmost one no touch-taking group covers.
    ScrollView* ScrollForKeys() const;

    InputField* Focused() const override { return focused; }
    // Moves the keyboard focus; the field that had it ends its edit. Used by InputField.
    void Focus(InputField* field) override;

    void EarlyUpdate() override;
    void OnNodeDestroyed(Node& node) override;

private:
    enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, Text, FocusLost };
    struct Event {
        Kind kind;
        Vec2 point;
        std::string data;  // key name or text
        double time;
        float amount = 0;  // wheel notches
        PointerId pointer = mouse;
    };
    struct ScrollHit {
        int order;
        int endOrder;  // the first order after its subtree
        ScrollView* view;
    };
    // A press inside a scroll view, until its pointer goes up.
    struct Drag {
        PointerId pointer = mouse;
        ScrollView* view = nullptr;
        std::weak_ptr<const bool> viewLife;
        Behaviour* target = nullptr;  // the button or field pressed on, if any
        std::weak_ptr<const bool> targetLife;
    };
    struct Hit {
        int order;
        Behaviour* target;  // Button or InputField; null for a graphic that swallows presses
        bool pressable;
    };
    struct Binding {
        std::string action;
        std::vector<std::string> keys;
    };
    struct Walk;

    void Handle(const Event& e);
    void HandleKey(const Event& e);
    void HandlePointerDown(const Event& e);
    void HandlePointerUp(const Event& e);
    // The drag the pointer holds, or null.
    Drag* DragOf(PointerId pointer);
    bool ScrollKey(const PressEvent& press, bool pressedAButton);
    void LogFieldLength() const;
    // The press a button is clicked with for this event.
    static PressEvent PressOf(const Event& e);
    ScrollView* TopScroll(int groupOrder) const;
    void Collect(Walk& walk, const Node& node, const RectLayout::Placement& parent,
                 bool insidePressable) const;
    // One walk of the whole tree into hits and scrollHits; nothing without an engine.
    std::optional<Walk> Gather(Walk walk) const;

    Engine* engine = nullptr;
    std::function<double()> clock;
    std::function<void(const std::string&)> capture;
    std::vector<Event> queued;
    std::vector<Event> handlingNow;
    std::vector<Binding> bindings;
    std::vector<std::string> pressedActions;  // this frame
    InputField* focused = nullptr;
    bool focusLost = false;         // this frame
    mutable std::vector<Hit> hits;  // reused between walks
    mutable std::vector<ScrollHit> scrollHits;
    std::vector<Drag> drags;  // one a pointer that is down in a scroll view
};

}  // namespace bs
