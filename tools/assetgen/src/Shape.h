#pragma once
#include <functional>
#include <vector>

namespace bs {

struct Point {
    float x = 0, y = 0;
};

struct Bounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Bounds Union(const Bounds& o) const;
    Bounds Grow(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// A filled region given by its signed distance in pixels (negative inside). Distances make
// anti-aliasing, outlines, rounding and glows one-liners.
class Shape {
public:
    using Distance = std::function<float(float x, float y)>;

    Shape(Distance d, Bounds b) : distance(std::move(d)), bounds(b) {}

    static Shape Circle(float cx, float cy, float r);
    static Shape Ellipse(float cx, float cy, float rx, float ry);
    static Shape RoundRect(float x, float y, float w, float h, float radius);
    // A line segment with round ends, `radius` thick on each side.
    static Shape Capsule(float x0, float y0, float x1, float y1, float radius);
    static Shape Polygon(std::vector<Point> points);
    // Everything on the side of the line through (x, y) with direction (dx, dy) to its right
    // (in y-down screen space: below a left-to-right line).
    static Shape HalfPlane(float x, float y, float dx, float dy);

    float At(float x, float y) const { return distance(x, y); }
    const Bounds& Box() const { return bounds; }

    Shape Union(const Shape& other) const;
    Shape Intersect(const Shape& other) const;
    Shape Subtract(const Shape& other) const;
    // Grows (d > 0) or shrinks the region; growing also rounds its corners.
    Shape Offset(float d) const;
    // A band of the given width centred on the outline.
    Shape Stroke(float width) const;
    // Rotated by degrees (clockwise on screen) around (cx, cy).
    Shape Rotate(float degrees, float cx, float cy) const;
    Shape Translate(float dx, float dy) const;

private:
    Distance distance;
    Bounds bounds;
};

}  // namespace bs
