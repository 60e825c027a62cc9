/*
 * Walks a node tree depth first, handing each child a placement (rectangle, transform to canvas,
 * opacity) derived from its parent's, and turns images and labels into geometry for the batcher.
 * The image and label code build in the batcher's one shared mesh, whose clip, paint and transform
 * persist between uses, so each drawing sets what it needs and submits before the next begins.
 * Submission order is stacking order. SDL's clip rectangle lies outside the batch and is therefore
 * changed only when no geometry is pending.
 */
#include "engine/render/InterfaceDrawer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/FontCache.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderBatcher.h"
#include "engine/render/RenderTextures.h"
#include "engine/render/RendererView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectClip.h"

namespace bs {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The product is not clamped and includes alpha: two colours of alpha 0.5 give 0.25.
Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Raster scale steps of a quarter octave: a label popping in from 0.2 renders at a handful of
// sizes rather than one per frame, and a label at rest renders at exactly its size.
float QuantizedScale(float s) {
    // Zero and negative scales have no logarithm, so they count as 1.
    if (s <= 0) return 1;
    // For s = 0.9, log2 is about -0.152, times 4 is -0.61, rounded -1, which gives 2^-0.25 =
    // 0.841. A scale of 1 gives exactly 1.
    return std::exp2(std::round(std::log2(s) * 4.0f) / 4.0f);
}

}  // namespace

// Only a pointer and references are kept, so everything passed in has to outlive the drawer.
InterfaceDrawer::InterfaceDrawer(SDL_Renderer* renderer, RenderBatcher& batches, RenderTextures& cache,
                                 CanvasPainter& canvas, FontCache& fontCache, const RendererView& outputView)
    : sdl(renderer),
      batcher(batches),
      mesh(batches.Mesh()),
      textures(cache),
      painter(canvas),
      fonts(fontCache),
      view(outputView) {}

// Only what lies below root is drawn, since Walk handles the children of the node it gets and
// never the node itself. The last submitted batch may still be pending on return; the caller has
// to flush it.
void InterfaceDrawer::Draw(const Node& root) {
    Walk(root, RectLayout::Root());
}

void InterfaceDrawer::Walk(const Node& node, const RectLayout::Placement& parent) {
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        const Node* child = node.Child(i);
        // Recursion comes at the end of the loop body, so each continue up to the behaviour loop
        // drops the child's whole subtree.
        if (!child->ActiveSelf() || child->IsDestroyed()) continue;
        // The stage is drawn through its camera, not as interface.
        if (auto* cam = child->Get<Camera>(); cam) continue;
        RectLayout::Placement placement = RectLayout::Child(parent, *child);
        if (placement.alpha <= 0) continue;  // a transparent group hides its whole subtree
        // Starts white for each child, so a button's tint colours its own node's graphics and is
        // not passed down.
        Color tint{1, 1, 1, 1};
        if (auto* button = child->Get<Button>(); button && button->Enabled()) {
            const float s = button->VisualScale();
            // The right-hand factor applies first, so the node scales about its own centre before
            // its transform to the canvas. The changed placement also goes to the children below,
            // which therefore shrink and grow with the button.
            if (s != 1)
                placement.toCanvas = placement.toCanvas * Affine2::About(placement.rect.Center(), s, s, 0);
            tint = button->VisualTint();
        }
        // Behaviours draw in their order on the node: an image listed before a text lies beneath
        // it.
        for (size_t b = 0; b < child->BehaviourCount(); ++b) {
            Behaviour* behaviour = child->BehaviourAt(b);
            if (!behaviour->Enabled()) continue;
            if (auto* image = dynamic_cast<Image*>(behaviour)) {
                DrawImage(*image, placement, tint);
            } else if (auto* particles = dynamic_cast<ParticleEffect*>(behaviour)) {
                painter.DrawParticles(*particles, placement.alpha);
            } else if (auto* text = dynamic_cast<Text*>(behaviour)) {
                if (text->text.empty()) continue;
                Label label = LabelOf(*text);
                label.color = Mul(label.color, tint);
                label.color.a *= placement.alpha;
                // Must follow the two lines above, because the outline fades by the label's final
                // alpha. With text alpha 0.5 in a group at 0.5, the label gets 0.25 and an outline
                // of 0.8 becomes 0.2.
                label.outlineColor.a *= label.color.a;
                DrawLabel(text->text, label, placement);
            }
        }
        // Decided after the node's own graphics are queued, so the clip applies to its descendants
        // and not to the node itself.
        if (auto* clip = child->Get<RectClip>(); clip && clip->Enabled())
            WalkClipped(*child, placement);
        else
            Walk(*child, placement);
    }
}

// Batched geometry is clipped by whatever SDL clip is set when it is sent, not when it was
// submitted. Hence a flush on both sides of the walk: the first sends earlier geometry under the
// old clip, the second sends the children under the new one.
void InterfaceDrawer::WalkClipped(const Node& node, const RectLayout::Placement& placement) {
    // The children only inside the node's drawn rectangle, within whatever clip holds already.
    batcher.Flush();
    SDL_Rect before{};
    const bool hadClip = SDL_RenderIsClipEnabled(sdl);
    if (hadClip) SDL_RenderGetClipRect(sdl, &before);
    const Rect r = placement.CanvasBounds();
    const Affine2 toOutput = view.CanvasTransform();
    // Two opposite corners are enough as long as the canvas-to-output transform only shifts and
    // scales by positive factors.
    const Vec2 a = toOutput.Apply({r.x, r.y}), b = toOutput.Apply({r.x + r.w, r.y + r.h});
    // Rounded outward so that partly covered edge pixels stay visible: 10.3 to 20.2 becomes x =
    // 10, w = 21 - 10 = 11.
    SDL_Rect clip{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    clip.w = std::max(0, static_cast<int>(std::ceil(b.x)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::ceil(b.y)) - clip.y);
    if (hadClip) {
        SDL_Rect both{};
        // Without an overlap the clip gets zero size, which skips the subtree below.
        if (!SDL_IntersectRect(&before, &clip, &both)) both = {clip.x, clip.y, 0, 0};
        clip = both;
    }
    if (clip.w > 0 && clip.h > 0) {
        SDL_RenderSetClipRect(sdl, &clip);
        Walk(node, placement);
        batcher.Flush();
    }
    // Null switches clipping off again. Restoring the saved rectangle is what lets clipped nodes
    // nest.
    SDL_RenderSetClipRect(sdl, hadClip ? &before : nullptr);
}

// Leaves the mesh with no clip for a full or unfilled image, otherwise with a list of convex
// pieces whose union is the visible part. The clip stays on the mesh, so the caller has to clear
// it after drawing.
void InterfaceDrawer::SetFillClip(const Image& image, const Rect& r) {
    mesh.ClearClip();
    if (image.fillMethod == Image::FillMethod::None || image.fillAmount >= 1) return;
    const float f = std::clamp(image.fillAmount, 0.0f, 1.0f);
    std::vector<std::vector<Vec2>> pieces;
    auto box = [&](float x0, float y0, float x1, float y1) {
        pieces.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    switch (image.fillMethod) {
        // Any origin but Right fills from the left. With x = 100, w = 200 and f = 0.25 the box
        // spans 100 to 150 from the left, or 250 to 300 from the right.
        case Image::FillMethod::Horizontal:
            if (image.fillOrigin == Image::FillOrigin::Right)
                box(r.x + r.w * (1 - f), r.y, r.x + r.w, r.y + r.h);
            else
                box(r.x, r.y, r.x + r.w * f, r.y + r.h);
            break;
        // Y grows downward, so Top starts at r.y. Any other origin fills from the bottom: h = 80
        // and f = 0.25 start at r.y + 60.
        case Image::FillMethod::Vertical:
            if (image.fillOrigin == Image::FillOrigin::Top)
                box(r.x, r.y, r.x + r.w, r.y + r.h * f);
            else
                box(r.x, r.y + r.h * (1 - f), r.x + r.w, r.y + r.h);
            break;
        case Image::FillMethod::Radial360: {
            // Wedges of at most 90 degrees, each a triangle reaching far past the rectangle.
            float start = 0;
            // Start angles are in degrees clockwise from the top.
            switch (image.fillOrigin) {
                case Image::FillOrigin::Top:
                    start = 0;
                    break;
                case Image::FillOrigin::Right:
                    start = 90;
                    break;
                case Image::FillOrigin::Bottom:
                    start = 180;
                    break;
                case Image::FillOrigin::Left:
                    start = 270;
                    break;
            }
            const float sign = image.fillClockwise ? 1.0f : -1.0f;
            const float total = 360 * f;
            const Vec2 c = r.Center();
            // The outer edge of a 90 degree wedge comes as near to the centre as 0.71 * reach,
            // about 1.4 * (w + h), while a corner is at most (w + h) / 2 away. The wedge thus
            // never cuts a corner off, and the + 1 keeps it from collapsing on an empty rectangle.
            const float reach = 2 * (r.w + r.h) + 1;
            // Clockwise on a y-down screen from the top: (sin, -cos).
            auto at = [&](float deg) {
                const float rad = deg * kPi / 180;
                return Vec2{c.x + std::sin(rad) * reach, c.y - std::cos(rad) * reach};
            };
            // With f = 0.6 the total is 216 degrees, giving wedges 0-90, 90-180 and 180-216. One
            // triangle could not cover 180 degrees or more.
            for (float done = 0; done < total; done += 90) {
                const float a0 = start + sign * done, a1 = start + sign * std::min(total, done + 90);
                pieces.push_back({c, at(a0), at(a1)});
            }
            // At f = 0 the loop makes no wedge, so a triangle without area keeps the list from
            // being empty.
            if (pieces.empty()) pieces.push_back({c, c, c});
            break;
        }
        case Image::FillMethod::None:
            break;
    }
    mesh.SetClip(std::move(pieces));
}

// The tint multiplies the fill in all channels but the outline only in alpha, so an outline keeps
// its hue on a pressed or disabled button.
void InterfaceDrawer::DrawImage(const Image& image, const RectLayout::Placement& placement, Color tint) {
    if (image.fillMethod != Image::FillMethod::None && image.fillAmount <= 0) return;
    Color color = Mul(image.color, tint);
    color.a *= placement.alpha;
    Color outline = image.outlineColor;
    outline.a *= placement.alpha * tint.a;
    if (color.a <= 0 && (outline.a <= 0 || image.outlineWidth <= 0)) return;
    Rect r = placement.rect;
    const Affine2 toOutput = view.CanvasTransform() * placement.toCanvas;
    const bool hasPicture = image.picture && !image.picture->Empty();
    // Fits the picture inside the rectangle and centres it. A square picture in 200 x 100 has pa =
    // 1 against a ratio of 2, so w becomes 100 and x moves right by 50.
    if (hasPicture && image.preserveAspect) {
        const float pa = static_cast<float>(image.picture->width) / static_cast<float>(image.picture->height);
        if (r.w / std::max(r.h, 1e-6f) > pa) {
            const float w = r.h * pa;
            r.x += (r.w - w) * 0.5f;
            r.w = w;
        } else {
            const float h = r.w / pa;
            r.y += (r.h - h) * 0.5f;
            r.h = h;
        }
    }
    DrawMesh::Paint paint = DrawMesh::Paint::Flat(color);
    // Both ends are multiplied by the tinted, faded colour, and the range is taken after the
    // aspect fit, so the gradient spans the drawn rectangle rather than the node's.
    if (image.gradient)
        paint = {Mul(image.gradientTop, color), Mul(image.gradientBottom, color), r.y, r.y + r.h};
    // Also after the aspect fit, so that half a fill means half of the visible picture.
    SetFillClip(image, r);
    if (!hasPicture) {
        painter.DrawRounded(r, toOutput, image.cornerRadius, paint, image.outlineWidth, outline);
        mesh.ClearClip();
        return;
    }
    SDL_Texture* t = textures.Picture(*image.picture);
    if (!t) {
        // Each exit from here on has to clear the clip, or it would cut whatever is next built in
        // the shared mesh.
        mesh.ClearClip();
        return;
    }
    // A rounded picture (a profile photo in a round frame): cut to the rounded shape, a convex
    // polygon, where no fill has set its own cut.
    if (image.cornerRadius > 0 && image.fillMethod == Image::FillMethod::None)
        mesh.SetClip({CanvasPainter::RoundedOutline(r, image.cornerRadius)});
    mesh.Clear();
    mesh.SetTransform(toOutput);
    mesh.SetPaint(paint);
    const float pw = static_cast<float>(image.picture->width), ph = static_cast<float>(image.picture->height);
    if (image.border.Any()) {
        // Corners keep their size in canvas pixels (one picture pixel each), shrunk to fit.
        const Image::Border& b = image.border;
        // Each axis shrinks on its own: borders of 30 + 30 in a width of 40 give kx = 0.667 and 20
        // a side. Texture coordinates keep the unshrunk borders, so a corner is squeezed, not
        // cropped. The 1e-6 floor avoids dividing by zero when an axis has no border.
        const float kx = std::min(1.0f, r.w / std::max(b.left + b.right, 1e-6f));
        const float ky = std::min(1.0f, r.h / std::max(b.top + b.bottom, 1e-6f));
        CanvasPainter::NineSlice(mesh, r, b.left * kx, b.top * ky, b.right * kx, b.bottom * ky, b.left / pw,
                                 b.top / ph, b.right / pw, b.bottom / ph);
    } else if (image.textureOffset != Vec2{0, 0} || image.textureScale != Vec2{1, 1}) {
        // Offset 0.25 with scale 2 runs u from 0.25 to 2.25, so the picture repeats twice across
        // the rectangle.
        const Vec2 o = image.textureOffset, sc = image.textureScale;
        mesh.AddRepeatingQuad(r.x, r.y, r.x + r.w, r.y + r.h, o.x, o.y, o.x + sc.x, o.y + sc.y);
    } else {
        painter.AddPictureQuad(r, textures.PictureOutlines(*image.picture), paint);
    }
    batcher.Submit(t, image.additive);
    mesh.ClearClip();
}

// Copies the look but not the string, which lets Walk fade and tint the copy without touching the
// component. A field added to Label keeps its default here until it is copied too.
InterfaceDrawer::Label InterfaceDrawer::LabelOf(const Text& text) {
    Label l;
    l.face = text.font;
    l.fontSize = text.fontSize;
    l.color = text.color;
    l.outlineWidth = text.outlineWidth;
    l.outlineColor = text.outlineColor;
    l.hAlign = text.hAlign;
    l.vAlign = text.vAlign;
    l.lineSpacing = text.lineSpacing;
    l.wrap = text.wrap;
    l.tabularDigits = text.tabularDigits;
    l.bestFit = text.bestFit;
    l.minFontSize = text.minFontSize;
    return l;
}

// Works in two units: layout and bitmaps are in raster pixels, the rectangle in the node's local
// units, and k is the number of raster pixels per local unit.
void InterfaceDrawer::DrawLabel(std::string_view text, const Label& label,
                                const RectLayout::Placement& placement) {
    if (text.empty() || (label.color.a <= 0 && (label.outlineColor.a <= 0 || label.outlineWidth <= 0)))
        return;
    const float placeScale = placement.Scale();
    if (placeScale <= 0) return;
    // Glyphs are rasterised at the output size (so they stay sharp in any window) and at a
    // quantised node scale.
    const float k = view.scale * QuantizedScale(placeScale);
    const Rect& r = placement.rect;
    FontCache::Style style;
    style.face = label.face;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(label.fontSize * k)));
    // An outline that rounds to 0 is raised to 1 pixel so that it does not vanish at small sizes;
    // a width of 0 stays off.
    style.outline =
        label.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(label.outlineWidth * k))) : 0;
    style.tabularDigits = label.tabularDigits;
    style.lineSpacing = label.lineSpacing;
    FontCache::Box box{r.w * k, r.h * k, label.wrap, label.hAlign, label.vAlign};

    if (label.bestFit) {
        // Half a pixel of slack absorbs rounding. Wrapped text is tested on height alone, since
        // its width is handled by breaking lines.
        auto fits = [&](int px) {
            FontCache::Style s = style;
            s.pixelSize = px;
            const auto& l = fonts.CachedLayout(s, text, box);
            return l.size.y <= box.height + 0.5f && (label.wrap || l.size.x <= box.width + 0.5f);
        };
        if (!fits(style.pixelSize)) {
            int lo = std::max(1, static_cast<int>(std::lround(label.minFontSize * k))), hi = style.pixelSize;
            // Binary search for the largest size that fits, assuming that smaller text fits
            // whenever larger does. Rounding mid up makes lo advance when the two are neighbours.
            // From lo = 12, hi = 15: 14 fits, 15 does not, so 14 is taken. The minimum itself is
            // accepted untested, so text may still overflow at it.
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (fits(mid))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            style.pixelSize = lo;
        }
    }

    const FontCache::Layout& layout = fonts.CachedLayout(style, text, box);
    // Drawing the runs lays out nothing else, so the cached layout stays put meanwhile.
    const std::vector<FontCache::Run>& runs = layout.runs;
    const Affine2 toOutput = view.CanvasTransform() * placement.toCanvas;
    // Unscaled and unrotated: put every bitmap on whole output pixels, one texel per pixel.
    const bool pixelExact = toOutput.b == 0 && toOutput.c == 0 && std::fabs(toOutput.a - k) < 1e-4f &&
                            std::fabs(toOutput.d - k) < 1e-4f;
    auto drawPass = [&](bool outlinePass, Color color) {
        if (color.a <= 0) return;
        // The outline bitmap starts style.outline pixels further up and left, so that its margin
        // surrounds the fill.
        const float shift = outlinePass ? static_cast<float>(style.outline) : 0.0f;
        for (const auto& run : runs) {
            const RenderTextures::TextTexture* t = textures.Run(style, run, outlinePass);
            if (!t || !t->texture) continue;
            mesh.Clear();
            mesh.ClearClip();
            mesh.SetPaint(DrawMesh::Paint::Flat(color));
            // Dividing by k turns raster pixels into local units: run.x = 30 with a shift of 3 and
            // k = 1.5 lies 18 units from the left edge.
            const Vec2 local{r.x + (run.x - shift) / k, r.y + (run.y - shift) / k};
            if (pixelExact) {
                const Vec2 o = toOutput.Apply(local);
                const float x = std::round(o.x), y = std::round(o.y);
                // The corner is already in output pixels, so the transform is reset to avoid
                // applying it twice.
                mesh.SetTransform({});
                mesh.AddQuad(x, y, x + static_cast<float>(t->width), y + static_cast<float>(t->height), 0, 0,
                             1, 1);
            } else {
                mesh.SetTransform(toOutput);
                mesh.AddQuad(local.x, local.y, local.x + static_cast<float>(t->width) / k,
                             local.y + static_cast<float>(t->height) / k, 0, 0, 1, 1);
            }
            batcher.Submit(t->texture, false);
        }
    };
    // All outlines go first, so that the outline of one run cannot cover the letters of another.
    if (style.outline > 0) drawPass(true, label.outlineColor);
    drawPass(false, label.color);
}

}  // namespace bs
