/*
 * Scrolls content by rewriting its anchoredPosition from a single distance, offset. Wheel and key
 * scrolls only set target, and Update eases offset towards it; a drag writes both at once and
 * leaves a velocity that Update runs down after the release. BeginDrag has to come first, as
 * DragTo and EndDrag return at once without it. Apply then carries the state over to the content,
 * bar and marker nodes. Lengths are measured anew from the live items on each call, so items may
 * come and go.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"

namespace bs {

namespace {

// Below this the glide stops (canvas units per second).
constexpr float kRestingSpeed = 8;
// How quickly a wheel or key scroll closes on its target (per second).
constexpr float kSettleRate = 16;
// A release this long after the last move is a stop, not a flick.
constexpr double kFlickWindow = 0.08;

// Looks at the item's own active flag, not its ancestors', so items still count while the view
// itself is hidden.
bool Live(const Node* n) {
    return n && n->ActiveSelf() && !n->IsDestroyed();
}

}  // namespace

void ScrollView::Awake() {
    Apply();
}

float ScrollView::ViewportLength() const {
    const Rect r = RectLayout::Of(*node).rect;
    return axis == Axis::Vertical ? r.h : r.w;
}

float ScrollView::ContentLength() const {
    if (!content) return 0;
    const Rect view = RectLayout::Of(*node).rect;
    const Rect box = RectLayout::LocalRect(*content, view);
    float end = 0;
    for (size_t i = 0; i < content->ChildCount(); ++i) {
        const Node* item = content->Child(i);
        if (!Live(item)) continue;
        const Rect r = RectLayout::LocalRect(*item, box);
        // Subtracting the box's origin cancels the current scroll. Items ending at 300 and 700
        // give 700, and 716 with an endPadding of 16.
        end = std::max(end, axis == Axis::Vertical ? r.y + r.h - box.y : r.x + r.w - box.x);
    }
    return end > 0 ? end + endPadding : 0;
}

float ScrollView::MaxOffset() const {
    return std::max(0.0f, ContentLength() - ViewportLength());
}

void ScrollView::SetOffset(float value) {
    offset = target = std::clamp(value, 0.0f, MaxOffset());
    velocity = 0;
    Apply();
}

void ScrollView::ScrollTo(float value) {
    target = std::clamp(value, 0.0f, MaxOffset());
    // Update follows a velocity before it looks at target and would overwrite target with the
    // glide.
    velocity = 0;
}

void ScrollView::Wheel(float notches) {
    // A wheel turned down (negative notches in SDL's sense) shows what lies further on.
    ScrollTo(target - notches * wheelStep);
}

void ScrollView::BeginDrag(Vec2 point, double time) {
    keyed = false;
    dragging = true;
    travelled = false;
    dragStart = point;
    dragStartOffset = offset;
    lastAlong = Along(point);
    lastTime = time;
    velocity = 0;
    // Drops an unfinished wheel or key scroll, so a press without travel leaves the content where
    // it was caught.
    target = offset;
}

void ScrollView::DragTo(Vec2 point, double time) {
    if (!dragging) return;
    if (!travelled && std::abs(Along(point) - Along(dragStart)) < dragSlop) return;
    travelled = true;
    const float along = Along(point);
    // A report of the pointer where it already was is no movement: the glide keeps its age.
    if (along == lastAlong) return;
    const double dt = time - lastTime;
    if (dt > 1e-4) {
        // Smoothed, so one uneven sample does not throw the glide.
        const float now = static_cast<float>(-(along - lastAlong) / dt);
        velocity = 0.7f * now + 0.3f * velocity;
    }
    lastAlong = along;
    lastTime = time;
    // Measured from the press, not from the last move, so the content stays tied to the pointer
    // after being held at an end. From offset 100, a pointer going from 500 to 460 gives 140.
    offset = target = std::clamp(dragStartOffset - (along - Along(dragStart)), 0.0f, MaxOffset());
    Apply();
}

void ScrollView::EndDrag(double time) {
    if (!dragging) return;
    dragging = false;
    // lastTime is the last real movement, so a pointer held still before the release leaves no
    // glide.
    if (!travelled || time - lastTime > kFlickWindow) velocity = 0;
}

size_t ScrollView::ItemCount() const {
    size_t n = 0;
    if (content)
        for (size_t i = 0; i < content->ChildCount(); ++i)
            if (Live(content->Child(i))) ++n;
    return n;
}

Node* ScrollView::Item(int index) const {
    if (!content || index < 0) return nullptr;
    int seen = 0;
    for (size_t i = 0; i < content->ChildCount(); ++i) {
        Node* item = content->Child(i);
        if (!Live(item)) continue;
        // Indices count live items only, matching ItemCount; hiding an item moves those after it
        // down by one.
        if (seen++ == index) return item;
    }
    return nullptr;
}

void ScrollView::Select(int index, bool reveal) {
    const int count = static_cast<int>(ItemCount());
    selected = count == 0 || index < 0 ? -1 : std::min(index, count - 1);
    if (reveal && selected >= 0) Reveal(selected);
    Apply();
}

void ScrollView::MoveSelection(int dx, int dy) {
    const int count = static_cast<int>(ItemCount());
    if (count == 0) return;
    const int across = std::max(1, columns);
    // With nothing selected, the first key picks item 0 whatever its direction.
    int next = selected < 0 ? 0 : selected;
    if (selected >= 0) {
        // Along a list's axis the arrows of that axis step; a grid steps across and down.
        if (axis == Axis::Horizontal && across == 1)
            next += dx != 0 ? dx : dy;
        else
            next += dx + dy * across;
    }
    next = std::clamp(next, 0, count - 1);
    // Set before Select, whose Apply shows the marker only when keyed is true. In a grid of 3
    // columns and 6 items, down from item 4 gives 7, clamped to 5.
    keyed = true;
    Select(next);
    if (onSelect) onSelect(next);
}

bool ScrollView::PressSelected(const PressEvent& press) {
    Node* item = Item(selected);
    if (!item) return false;
    Button* button = item->Get<Button>();
    if (!button) button = item->GetInChildren<Button>();
    return button && button->Press(press);
}

void ScrollView::Reveal(int index, bool glide) {
    Node* item = Item(index);
    if (!item || !content) return;
    const Rect view = RectLayout::Of(*node).rect;
    const Rect box = RectLayout::LocalRect(*content, view);
    const Rect r = RectLayout::LocalRect(*item, box);
    // The item's place within the content, from the content's start.
    const float start = axis == Axis::Vertical ? r.y - box.y : r.x - box.x;
    const float end = start + (axis == Axis::Vertical ? r.h : r.w);
    const float length = ViewportLength();
    // The margin shrinks when the item nearly fills the view: 280 in a length of 300 leaves 10 on
    // each side, not 16. A longer item gets 0, and the later of the two tests below leaves its end
    // in view.
    const float margin = std::min(endPadding, std::max(0.0f, (length - (end - start)) / 2));
    // Starts from target, so repeated key presses build on where the view is heading. With target
    // 0, length 500 and margin 16, an item at 600 to 700 gives 216.
    float want = target;
    if (start - margin < want) want = start - margin;
    if (end + margin > want + length) want = end + margin - length;
    if (glide)
        ScrollTo(want);
    else
        SetOffset(want);
}

void ScrollView::Update() {
    const float dt = GetEngine().time.unscaledDeltaTime;
    const float limit = MaxOffset();
    if (!dragging) {
        if (std::abs(velocity) > kRestingSpeed) {
            offset += velocity * dt;
            // The exponential makes the slowing depend on elapsed time, not on the frame rate.
            velocity *= std::exp(-deceleration * dt);
            if (offset <= 0 || offset >= limit) velocity = 0;
            offset = target = std::clamp(offset, 0.0f, limit);
        } else {
            velocity = 0;
            target = std::clamp(target, 0.0f, limit);
            // Covers a share of what remains, about 23% in a frame of 1/60 s. It would never quite
            // arrive, so the last half unit is snapped.
            offset += (target - offset) * (1 - std::exp(-kSettleRate * dt));
            if (std::abs(target - offset) < 0.5f) offset = target;
        }
    }
    // Also holds during a drag, when the content may have become shorter.
    offset = std::clamp(offset, 0.0f, limit);
    Apply();
}

void ScrollView::Apply() {
    if (!node) return;
    if (content) {
        // Where the builder put the content is the start; taken at the first move, which may
        // come before this view's own Awake (a panel that selects on showing).
        if (!baseKnown) {
            contentBase = content->anchoredPosition;
            baseKnown = true;
        }
        // Restarting from the base keeps repeated calls from adding up. Only the drawn position is
        // rounded; offset keeps its fraction for slow movement.
        content->anchoredPosition = contentBase;
        (axis == Axis::Vertical ? content->anchoredPosition.y : content->anchoredPosition.x) -=
            std::round(offset);
    }
    const float length = ViewportLength();
    const float total = ContentLength();
    if (bar) {
        const bool scrolls = total > length + 0.5f;
        bar->SetActive(scrolls);
        if (scrolls) {
            // The bar takes the visible share of the length: 500 of 2000 gives 125, leaving 375 to
            // travel, so offset 750 of 1500 puts it at 187.5.
            const float barLength = std::max(48.0f, length * length / total);
            const float travel = length - barLength;
            const float at = MaxOffset() > 0 ? travel * offset / MaxOffset() : 0;
            if (axis == Axis::Vertical) {
                bar->anchorMin = bar->anchorMax = {1, 0};
                bar->pivot = {1, 0};
                bar->anchoredPosition = {0, at};
                bar->size.y = barLength;
            } else {
                bar->anchorMin = bar->anchorMax = {0, 1};
                bar->pivot = {0, 1};
                bar->anchoredPosition = {at, 0};
                bar->size.x = barLength;
            }
        }
    }
    if (selectionMarker) {
        Node* item = keyed ? Item(selected) : nullptr;
        selectionMarker->SetActive(item != nullptr);
        if (item && content) {
            const Rect view = RectLayout::Of(*node).rect;
            const Rect r = RectLayout::LocalRect(*item, RectLayout::LocalRect(*content, view));
            constexpr float grow = 0;
            selectionMarker->anchorMin = selectionMarker->anchorMax = {0, 0};
            selectionMarker->pivot = {0, 0};
            // The marker is a child of the viewport, so its place is taken relative to view. The
            // content was moved above, so r already includes the scroll.
            selectionMarker->anchoredPosition = {r.x - view.x - grow, r.y - view.y - grow};
            selectionMarker->size = {r.w + 2 * grow, r.h + 2 * grow};
        }
    }
}

}  // namespace bs
