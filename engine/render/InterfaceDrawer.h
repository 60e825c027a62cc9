#pragma once
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;

namespace bs {

class CanvasPainter;
class DrawMesh;
class FontCache;
class Image;
class Node;
class RenderBatcher;
class RenderTextures;
struct RendererView;

// Draws the interface: the node tree in pre-order (a parent before its children, later siblings
// on top), skipping inactive nodes and fully transparent groups, each Image and Text in its
// node's drawn rectangle (RectLayout) with the canvas groups' opacity multiplied in, and particle
// effects on interface nodes in their place in that order. A Button's node is drawn at its
// pressed scale and its own graphics in its pressed or disabled tint. The children of a node
// with a RectClip are drawn only inside its drawn rectangle.
class InterfaceDrawer {
public:
    InterfaceDrawer(SDL_Renderer* sdl, RenderBatcher& batcher, RenderTextures& textures,
                    CanvasPainter& painter, FontCache& fonts, const RendererView& view);

    // The tree under root (the stage's camera node and what is under it left out).
    void Draw(const Node& root);

    // An Image in a placement (the same call the tree walk makes).
    void DrawImage(const Image& image, const RectLayout::Placement& placement, Color tint);
    // A label in a rectangle of canvas pixels through the placement's transform.
    struct Label {
        Text::FontFace face = Text::FontFace::Body;
        float fontSize = 36;
        Color color{1, 1, 1, 1};
        float outlineWidth = 0;
        Color outlineColor = Color::Hex(0x0B0620);
        Text::HAlign hAlign = Text::HAlign::Center;
        Text::VAlign vAlign = Text::VAlign::Middle;
        float lineSpacing = 1;
        bool wrap = true;
        bool tabularDigits = false;
        bool bestFit = false;
        float minFontSize = 12;
    };
    void DrawLabel(std::string_view text, const Label& label, const RectLayout::Placement& placement);
    static Label LabelOf(const Text& text);

private:
    void Walk(const Node& node, const RectLayout::Placement& parent);
    // The node's children, clipped to its drawn rectangle (RectClip).
    void WalkClipped(const Node& node, const RectLayout::Placement& placement);
    // The mesh's clip for a partly filled image (Image::fillAmount).
    void SetFillClip(const Image& image, const Rect& r);

    SDL_Renderer* sdl;
    RenderBatcher& batcher;
    DrawMesh& mesh;  // the batcher's
    RenderTextures& textures;
    CanvasPainter& painter;
    FontCache& fonts;
    const RendererView& view;
};

}  // namespace bs
