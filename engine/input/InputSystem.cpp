/*
 * Turns queued pointer, wheel, key and text events into presses, drags, scrolling and typed text.
 * EarlyUpdate empties the queue and Handle sends each event on by its kind. Routing walks the
 * active nodes: Gather runs Collect, which numbers them in drawing order and fills hits and
 * scrollHits, and the query methods then search those lists. The lists are shared and refilled by
 * each walk, so a query's answer has to be taken out before the next one starts. Bindings lead
 * from a key to actions, and from an action to a button or a scroll view.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"

namespace bs {

// Folds ASCII letters only, without the locale; other bytes must match exactly.
static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

InputSystem& InputSystem::Ensure(Engine& engine) {
    if (auto* s = Of(engine)) return *s;
    return *engine.AddSystem<InputSystem>(&engine);
}

InputSystem::InputSystem(Engine* owner) : engine(owner) {
    SetDefaultBindings();
}

// ---- queueing ----

void InputSystem::QueuePointerDown(float x, float y, double timestamp, PointerId pointer) {
    queued.push_back({Kind::PointerDown, {x, y}, {}, timestamp, 0, pointer});
}

void InputSystem::QueuePointerMove(float x, float y, double timestamp, PointerId pointer) {
    queued.push_back({Kind::PointerMove, {x, y}, {}, timestamp, 0, pointer});
}

void InputSystem::QueuePointerUp(float x, float y, double timestamp, PointerId pointer) {
    queued.push_back({Kind::PointerUp, {x, y}, {}, timestamp, 0, pointer});
}

void InputSystem::QueueWheel(float x, float y, float notches, double timestamp) {
    queued.push_back({Kind::Wheel, {x, y}, {}, timestamp, notches});
}

void InputSystem::QueueKeyDown(std::string_view keyName, double timestamp) {
    queued.push_back({Kind::KeyDown, {}, std::string(keyName), timestamp});
}

// SDL may reuse the buffer behind the name on its next call; the overload called here copies it
// into the event at once.
void InputSystem::QueueKeyDown(int32_t sdlKeycode, double timestamp) {
    QueueKeyDown(std::string_view(SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode))), timestamp);
}

void InputSystem::QueueTextInput(std::string_view utf8, double timestamp) {
    queued.push_back({Kind::Text, {}, std::string(utf8), timestamp});
}

void InputSystem::QueueFocusLost(double timestamp) {
    queued.push_back({Kind::FocusLost, {}, {}, timestamp});
}

// ---- bindings ----

void InputSystem::Bind(std::string action, std::vector<std::string> keyNames) {
    // An action has at most one entry, so HandleKey handles it once per key down. Binding a known
    // action replaces its keys, and an empty list leaves it without any.
    for (auto& b : bindings)
        if (b.action == action) {
            b.keys = std::move(keyNames);
            return;
        }
    bindings.push_back({std::move(action), std::move(keyNames)});
}

void InputSystem::SetDefaultBindings() {
    bindings.clear();
    Bind("back", {"Escape"});
    Bind("confirm", {"Return", "Keypad Enter"});
}

const std::vector<std::string>& InputSystem::KeysFor(std::string_view action) const {
    // Static because a reference is returned. A reference to a real entry lasts only until the
    // bindings are next changed.
    static const std::vector<std::string> none;
    for (auto& b : bindings)
        if (b.action == action) return b.keys;
    return none;
}

// ---- this frame ----

bool InputSystem::IsActionPressed(std::string_view action) const {
    return std::find(pressedActions.begin(), pressedActions.end(), action) != pressedActions.end();
}

// Tries the clock set by the app layer, then the owner engine, then the current one; with none of
// them, now is 0.
double InputSystem::ClockNow() const {
    if (clock) return clock();
    const Engine* e = engine ? engine : Engine::Current();
    return e ? e->time.unscaledTime : 0.0;
}

static InputSystem* CurrentSystem() {
    Engine* e = Engine::Current();
    return e ? InputSystem::Of(*e) : nullptr;
}

bool InputSystem::BackPressed() {
    auto* s = CurrentSystem();
    return s && s->IsBackPressed();
}

bool InputSystem::KeyPressedThisFrame(std::string_view action) {
    auto* s = CurrentSystem();
    return s && s->IsActionPressed(action);
}

bool InputSystem::FocusLostThisFrame() {
    auto* s = CurrentSystem();
    return s && s->IsFocusLost();
}

// ---- routing ----

struct InputSystem::Walk {
    bool pointer;  // a pointer walk (else an action walk)
    Vec2 point;
    std::string_view action;
    int order = 0;
    // -1 is below every order, so without a group no hit is held back.
    int groupOrder = -1;  // the last touch-taking group in drawing order
};

// Visits a node before its children, so a higher order means drawn later. A node adds its own hits
// before its children add theirs, which keeps hits sorted by order; the searches from the back
// rely on that. An action walk ignores positions and records buttons alone, while a pointer walk
// also records fields and graphics.
void InputSystem::Collect(Walk& walk, const Node& node, const RectLayout::Placement& parent,
                          bool insidePressable) const {
    // An inactive node takes no number and hides its whole subtree from the walk, including any
    // groups in it.
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    const int order = walk.order++;
    const RectLayout::Placement place = node.Parent() ? RectLayout::Child(parent, node) : parent;
    bool ownsPresses = false;
    bool clipsOut = false;
    ScrollView* scroll = nullptr;
    for (size_t i = 0; i < node.BehaviourCount(); ++i) {
        Behaviour* b = node.BehaviourAt(i);
        if (auto* clip = dynamic_cast<RectClip*>(b); clip && clip->Enabled()) {
            if (walk.pointer && !place.Contains(walk.point)) clipsOut = true;
            // A pointer walk records only views under the point; an action walk records every
            // enabled one, wherever it is.
            if (auto* view = dynamic_cast<ScrollView*>(clip); view && (!walk.pointer || !clipsOut))
                scroll = view;
            continue;
        }
        if (auto* g = dynamic_cast<CanvasGroup*>(b)) {
            // Later nodes overwrite earlier ones, so the walk ends with the order of the last such
            // group drawn.
            if (g->Enabled() && g->blocksRaycasts) walk.groupOrder = order;
        } else if (auto* button = dynamic_cast<Button*>(b)) {
            // Set before the Enabled check: the graphics of a disabled button do not swallow the
            // press either, so it can reach what lies behind.
            ownsPresses = true;
            if (!button->Enabled()) continue;
            if (walk.pointer ? place.Contains(walk.point) : button->keyAction == walk.action)
                hits.push_back({order, button, button->IsPressable()});
        } else if (auto* field = dynamic_cast<InputField*>(b)) {
            ownsPresses = true;
            if (walk.pointer && field->Enabled() && place.Contains(walk.point))
                hits.push_back({order, field, field->IsPressable()});
        }
    }
    // Runs after the loop above because ownsPresses is known only once all behaviours have been
    // seen. A graphic whose alpha comes to 0 lets the press through, and one hit is enough for the
    // node.
    if (walk.pointer && !insidePressable && !ownsPresses) {
        for (size_t i = 0; i < node.BehaviourCount(); ++i) {
            auto* g = dynamic_cast<const Graphic*>(node.BehaviourAt(i));
            if (g && g->raycastTarget && g->Enabled() && g->color.a * place.alpha > 0 &&
                place.Contains(walk.point)) {
                hits.push_back({order, nullptr, false});
                break;
            }
        }
    }
    // The point lies outside this clip's rectangle, so nothing below it can be hit.
    if (clipsOut) return;
    for (size_t c = 0; c < node.ChildCount(); ++c)
        Collect(walk, *node.Child(c), place, insidePressable || ownsPresses);
    // Added after the children, when walk.order is already the first number past the subtree: a
    // view at order 4 with five active descendants gets endOrder 10.
    if (scroll) scrollHits.push_back({order, walk.order, scroll});
}

// Takes the walk by value and hands it back, because groupOrder is known only when the walk has
// ended.
std::optional<InputSystem::Walk> InputSystem::Gather(Walk walk) const {
    const Engine* e = engine ? engine : Engine::Current();
    if (!e) return std::nullopt;
    hits.clear();
    scrollHits.clear();
    Collect(walk, *e->Root(), RectLayout::Root(), false);
    return walk;
}

Behaviour* InputSystem::TargetAt(Vec2 point) const {
    const auto done = Gather({true, point, {}});
    if (!done) return nullptr;
    const Walk& walk = *done;
    // Goes from the topmost hit down and stops at the last blocking group. With groupOrder 5, a
    // button at order 3 is out of reach, while one at 5 (on the group's own node) or later can be
    // pressed.
    for (auto it = hits.rbegin(); it != hits.rend() && it->order >= walk.groupOrder; ++it) {
        if (!it->target) return nullptr;  // a graphic on top takes the press
        if (it->pressable) return it->target;
    }
    return nullptr;
}

Button* InputSystem::ButtonForAction(std::string_view action) const {
    // An empty action would match every button that has no keyAction.
    if (action.empty()) return nullptr;
    const auto done = Gather({false, {}, action});
    if (!done) return nullptr;
    const Walk& walk = *done;
    for (auto it = hits.rbegin(); it != hits.rend() && it->order >= walk.groupOrder; ++it)
        if (it->pressable) return static_cast<Button*>(it->target);
    return nullptr;
}

ScrollView* InputSystem::ScrollAt(Vec2 point) const {
    const auto done = Gather({true, point, {}});
    if (!done) return nullptr;
    const Walk& walk = *done;
    // The topmost view under the point, unless something drawn after its subtree takes the press.
    for (auto it = scrollHits.rbegin(); it != scrollHits.rend(); ++it) {
        if (it->order < walk.groupOrder) break;
        // Hits inside the view have orders below endOrder and do not cover it: with endOrder 10, a
        // button at 9 is its content and one at 10 lies over it. A button that is not pressable
        // covers nothing.
        const bool covered = std::any_of(hits.begin(), hits.end(), [&](const Hit& h) {
            return h.order >= it->endOrder && (h.pressable || !h.target);
        });
        if (!covered) return it->view;
    }
    return nullptr;
}

// Reads scrollHits as the last walk left it, so groupOrder must come from that same walk.
ScrollView* InputSystem::TopScroll(int groupOrder) const {
    // Inner lists come before their outer ones in the list: the last one drawn is the top.
    ScrollView* top = nullptr;
    int topOrder = -1;
    for (const ScrollHit& h : scrollHits)
        if (h.order >= groupOrder && h.order > topOrder && h.view->IsActiveAndEnabled()) {
            top = h.view;
            topOrder = h.order;
        }
    return top;
}

ScrollView* InputSystem::ScrollForKeys() const {
    // An action no button carries: the walk only gathers the groups and the scroll views.
    const auto done = Gather({false, {}, "\x01scroll"});
    return done ? TopScroll(done->groupOrder) : nullptr;
}

// Null takes the focus away. focused changes before EndEdit runs, so whatever the old field calls
// from there already sees the new state.
void InputSystem::Focus(InputField* field) {
    if (focused == field) return;
    InputField* old = focused;
    focused = field;
    if (old) old->EndEdit();
}

// ---- the frame ----

void InputSystem::EarlyUpdate() {
    if (!engine) engine = Engine::Current();
    pressedActions.clear();
    focusLost = false;
    handlingNow.clear();
    // Handled from a second list, so an event queued by a listener goes into queued and waits for
    // the next EarlyUpdate instead of disturbing the loop. The clear above keeps old events from
    // being swapped back into the queue.
    handlingNow.swap(queued);
    for (const Event& e : handlingNow) Handle(e);
    handlingNow.clear();
}

PressEvent InputSystem::PressOf(const Event& e) {
    PressEvent press;
    press.time = e.time;
    if (e.kind == Kind::KeyDown) {
        press.source = PressEvent::Source::Key;
        press.key = e.data;
    } else {
        press.source = PressEvent::Source::Pointer;
        press.point = e.point;
    }
    return press;
}

void InputSystem::Handle(const Event& e) {
    switch (e.kind) {
        case Kind::PointerDown:
            HandlePointerDown(e);
            break;
        case Kind::PointerMove:
            // A move matters only to a pointer that holds a drag. The life token is checked before
            // view is touched, since the view may have gone since the press.
            if (Drag* drag = DragOf(e.pointer); drag && !drag->viewLife.expired()) {
                drag->view->DragTo(e.point, e.time);
                // Dropped for good: moving back to the starting point does not bring the click
                // back.
                if (drag->view->Travelled()) drag->target = nullptr;
            }
            break;
        case Kind::PointerUp:
            HandlePointerUp(e);
            break;
        case Kind::Wheel:
            if (ScrollView* view = ScrollAt(e.point)) view->Wheel(e.amount);
            break;
        case Kind::KeyDown:
            HandleKey(e);
            break;
        case Kind::Text:
            if (focused) {
                focused->Type(e.data);
                LogFieldLength();
            }
            break;
        case Kind::FocusLost:
            focusLost = true;
            break;
    }
}

InputSystem::Drag* InputSystem::DragOf(PointerId pointer) {
    for (Drag& d : drags)
        if (d.pointer == pointer) return &d;
    return nullptr;
}

void InputSystem::HandlePointerDown(const Event& e) {
    Behaviour* target = TargetAt(e.point);
    // Pressing the focused field itself leaves its edit running.
    if (focused && target != focused) focused->EndEdit();
    // A down without its up (a lost release) ends that pointer's old drag.
    drags.erase(
        std::remove_if(drags.begin(), drags.end(), [&](const Drag& d) { return d.pointer == e.pointer; }),
        drags.end());
    ScrollView* view = ScrollAt(e.point);
    // With a target outside the view's subtree, such as a button drawn behind the list, no drag
    // starts and the target is pressed at once.
    const bool inView = view && (!target || target->node->IsDescendantOf(view->node));
    if (inView) {
        // A list follows one finger at a time; a second one on it presses nothing.
        if (std::any_of(drags.begin(), drags.end(), [&](const Drag& d) { return d.view == view; })) return;
        // Inside a list the press waits for the release: it may yet turn into a drag.
        view->BeginDrag(e.point, e.time);
        // The drag outlives this event, so the raw pointers are stored with life tokens to be
        // checked before later use.
        drags.push_back(
            {e.pointer, view, view->Life(), target, target ? target->Life() : std::weak_ptr<const bool>{}});
        return;
    }
    if (auto* button = dynamic_cast<Button*>(target)) {
        Log::Debug("pointer {} pressed {}", e.pointer, button->node->name);
        button->Press(PressOf(e));
    } else if (auto* field = dynamic_cast<InputField*>(target)) {
        field->Select();
    }
}

void InputSystem::HandlePointerUp(const Event& e) {
    Drag* held = DragOf(e.pointer);
    // Nothing is held for a press outside a scroll view: it already took effect on the way down.
    if (!held) return;
    // Copied because the erase leaves held pointing at another drag or past the end. The entry is
    // gone before any listener runs.
    const Drag ended = *held;
    drags.erase(drags.begin() + (held - drags.data()));
    if (ended.viewLife.expired()) return;
    // The release point counts as movement too, so a quick flick without a move event in between
    // can still become a drag and not a click.
    ended.view->DragTo(e.point, e.time);
    const bool click = !ended.view->Travelled();
    ended.view->EndDrag(e.time);
    // Checked after EndDrag, right before the target is used, because the button or field may have
    // been destroyed while the pointer was down.
    if (!click || !ended.target || ended.targetLife.expired()) return;
    if (auto* button = dynamic_cast<Button*>(ended.target))
        button->Press(PressOf(e));
    else if (auto* field = dynamic_cast<InputField*>(ended.target))
        field->Select();
}

// Returns whether the key was used for scrolling or selection. Paging and Home or End work even if
// the key also pressed a button; moving the selection and confirming do not.
bool InputSystem::ScrollKey(const PressEvent& press, bool pressedAButton) {
    const std::string& key = press.key;
    struct Step {
        const char* action;
        int dx, dy;
    };
    static constexpr Step steps[] = {{"left", -1, 0}, {"right", 1, 0}, {"up", 0, -1}, {"down", 0, 1}};
    ScrollView* view = nullptr;
    // Looks the view up on first use and remembers it, so a key that has nothing to do with
    // scrolling costs no tree walk.
    auto top = [&] { return view ? view : (view = ScrollForKeys()); };
    if (SameName(key, "PageUp") || SameName(key, "PageDown")) {
        if (!top()) return false;
        // A page is nine tenths of the visible length: a view of 400 moves by 360 and keeps 40 of
        // the old content in sight.
        const float page = view->ViewportLength() * 0.9f;
        view->ScrollTo(view->Offset() + (SameName(key, "PageUp") ? -page : page));
        return true;
    }
    if (SameName(key, "Home") || SameName(key, "End")) {
        if (!top()) return false;
        view->ScrollTo(SameName(key, "Home") ? 0 : view->MaxOffset());
        return true;
    }
    if (pressedAButton) return false;
    // Both tests are needed. pressedActions gathers the whole frame, so after a "left" key, an
    // unrelated key in the same frame would move the selection again if its name were not
    // compared. The default bindings hold none of these four actions, so they do nothing until
    // bound.
    for (const Step& s : steps)
        if (IsActionPressed(s.action) &&
            std::any_of(KeysFor(s.action).begin(), KeysFor(s.action).end(),
                        [&](const std::string& k) { return SameName(k, key); })) {
            if (!top()) return false;
            view->MoveSelection(s.dx, s.dy);
            return true;
        }
    if (IsActionPressed("confirm") && std::any_of(KeysFor("confirm").begin(), KeysFor("confirm").end(),
                                                  [&](const std::string& k) { return SameName(k, key); }))
        return top() && view->PressSelected(press);
    return false;
}

void InputSystem::HandleKey(const Event& e) {
    const std::string& key = e.data;
    const PressEvent press = PressOf(e);
    if (capture) {
        // Taken out and cleared before the call, so that onKey can ask for another key without its
        // request being wiped. The explicit null is needed because a moved-from std::function has
        // no specified content.
        auto onKey = std::move(capture);
        capture = nullptr;
        onKey(key);
        return;
    }
    // Other keys are dropped while a field is focused and mark no action; the characters
    // themselves arrive as Text events.
    if (focused) {
        if (SameName(key, "Backspace")) {
            focused->Backspace();
            LogFieldLength();
        } else if (SameName(key, "Return") || SameName(key, "Keypad Enter"))
            focused->Submit();
        else if (SameName(key, "Escape"))
            focused->EndEdit();
        return;
    }
    bool pressedButton = false;
    // Goes by index and reads the size again each round, since a listener run by Press may change
    // bindings and invalidate iterators. A key bound to two actions can press a button for each.
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        if (std::none_of(b.keys.begin(), b.keys.end(),
                         [&](const std::string& k) { return SameName(k, key); }))
            continue;
        // Recorded before the press, so the button's listeners already see the action as pressed,
        // and recorded even when no button carries it.
        if (!IsActionPressed(b.action)) pressedActions.push_back(b.action);
        // A listener may rebind keys; hold a copy of the action's name.
        const std::string action = b.action;
        if (Button* button = ButtonForAction(action)) {
            button->Press(press);
            pressedButton = true;
        }
    }
    ScrollKey(press, pressedButton);
}

void InputSystem::LogFieldLength() const {
    // The length only: what a player types is theirs.
    if (focused)
        Log::Debug("text field {} holds {} characters", focused->node->name,
                   InputField::CharacterCount(focused->GetText()));
}

// focused is a plain pointer with no life token, so it is cleared here, without EndEdit, as its
// node goes away.
void InputSystem::OnNodeDestroyed(Node& node) {
    if (focused && focused->node == &node) focused = nullptr;
    drags.erase(
        std::remove_if(drags.begin(), drags.end(), [&](const Drag& d) { return d.view->node == &node; }),
        drags.end());
}

}  // namespace bs
