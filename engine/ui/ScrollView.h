#pragma once
#include <functional>

#include "engine/ui/PressEvent.h"
#include "engine/ui/RectClip.h"

namespace bs {

// A viewport that shows part of a taller (or wider) content and moves it: the mouse wheel, a
// drag of the mouse or a finger that glides on after the release, and the keyboard, whose arrow
// keys move a selection across the items and scroll it into view (confirm presses it). Its node
// is the viewport and clips the content (RectClip). The items are the active children of
// content, placed by their builders inside it; the content's extent is where the furthest
// item ends, measured from the content's start.
//
// InputSystem routes to it: a press that lands on a button inside the viewport becomes a click
// only when the pointer goes up without having travelled dragSlop; travelling further drags.
class ScrollView : public RectClip {
public:
    enum class Axis { Vertical, Horizontal };

    Node* content = nullptr;  // a child of this node; its children are the items
    Node* bar = nullptr;      // optional: the scroll indicator, a child of this node
    // Optional, a child of this node: drawn over the selected item once the keys have moved the
    // selection (a pointer hides it again).
    Node* selectionMarker = nullptr;
    Axis axis = Axis::Vertical;
    int columns = 1;                    // items per row of a grid, for the arrow keys
    float wheelStep = 120;              // canvas units per wheel notch
    float dragSlop = 14;                // canvas units a press may travel and still be a click
    float deceleration = 4.5f;          // the glide's speed falls by e^(-deceleration * seconds)
    float endPadding = 16;              // room after the last item
    std::function<void(int)> onSelect;  // the selection moved by key (index)

    // Distance scrolled from the start, 0..MaxOffset().
    float Offset() const { return offset; }
    float MaxOffset() const;
    float ViewportLength() const;
    float ContentLength() const;
    // At once, no glide; clamped.
    void SetOffset(float value);
    // Glides there (wheel, keys); clamped.
    void ScrollTo(float value);
    void Wheel(float notches);

    // Pointer in canvas coordinates, timestamps in seconds.
    void BeginDrag(Vec2 point, double time);
    void DragTo(Vec2 point, double time);
    void EndDrag(double time);
    bool Dragging() const { return dragging; }
    // Whether the pointer has travelled far enough since BeginDrag to be a drag, not a click.
    bool Travelled() const { return travelled; }
    float Velocity() const { return velocity; }

    size_t ItemCount() const;
    Node* Item(int index) const;
    int Selected() const { return selected; }
    // Selects an item (clamped; -1 clears) and, when asked, scrolls it wholly into view.
    void Select(int index, bool reveal = true);
    // The arrow keys: dx across a row of the grid, dy down the rows.
    void MoveSelection(int dx, int dy);
    // Presses the selected item's button with this press (the confirm key's); false when there is
    // none or it is not pressable.
    bool PressSelected(const PressEvent& press);
    // Scrolls the least distance that shows the item whole.
    void Reveal(int index, bool glide = true);

protected:
    void Awake() override;
    void Update() override;

private:
    float Along(Vec2 v) const { return axis == Axis::Vertical ? v.y : v.x; }
    void Apply();

    Vec2 contentBase{};
    bool baseKnown = false;
    float offset = 0;
    float target = 0;
    float velocity = 0;  // canvas units per second, while gliding
    bool dragging = false;
    bool travelled = false;
    Vec2 dragStart{};
    float dragStartOffset = 0;
    float lastAlong = 0;
    double lastTime = 0;
    int selected = -1;
    bool keyed = false;  // the keys moved the selection since the pointer last pressed
};

}  // namespace bs
