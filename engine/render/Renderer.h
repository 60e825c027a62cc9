#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/DrawMasks.h"
#include "engine/render/DrawMesh.h"
#include "engine/render/FontCache.h"
#include "engine/render/InterfaceDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderBatcher.h"
#include "engine/render/RenderCoverage.h"
#include "engine/render/RenderTextures.h"
#include "engine/render/RendererView.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace bs {

class Engine;
class Node;
class Image;
class Texture;
class StageDrawable;

// Draws frames of an engine into an SDL renderer: a window's renderer, or a software renderer
// on an SDL_Surface (headless frames and screenshots). It does not own the SDL renderer but
// owns every SDL texture it creates for it (RenderTextures).
//
// A frame, in order:
//  1. the background: the vertical gradient #140A2E -> #2B1656 over the canvas, the bars above
//     and below in its end colours;
//  2. the stage: every StageDrawable (StageSprite, figures, ...) and ParticleEffect under the
//     main camera's node, through that camera, by sorting order (particles count as 0), then
//     in tree order;
//  3. the interface (InterfaceDrawer): the node tree in pre-order, skipping inactive nodes and
//     fully transparent groups.
// Stage and interface are clipped to the canvas, so the bars stay clean.
//
// Its parts: the batcher (RenderBatcher) every mesh goes through, the textures, the canvas
// painter (CanvasPainter) behind the immediate drawing calls, the interface drawer and the
// coverage counter (RenderCoverage). The immediate drawing calls (FillCircle, FillCapsule, ...)
// take canvas pixels and go through the current transform; stage code calls them from
// StageDrawable::Draw.
class Renderer {
public:
    // With a software target (the surface under SDL's software renderer `sdl`), batches are
    // drawn straight into its pixels by SoftRaster instead of through SDL's triangle fill, on
    // rasterThreads threads (0: as many as SoftRaster picks).
    Renderer(SDL_Renderer* sdl, FontCache& fonts, SDL_Surface* softwareTarget = nullptr,
             int rasterThreads = 0);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* Sdl() const { return sdl; }
    FontCache& Fonts() const { return fonts; }
    const RendererView& View() const { return view; }

    // Everything of one frame at the SDL renderer's current output size (not presented).
    void DrawFrame(const Engine& engine);

    // The steps of DrawFrame, for tools and tests.
    void BeginFrame();  // fits the view to the output size and draws the background
    void DrawStage(const Engine& engine);
    void DrawInterface(const Node& root);

    // ---- immediate drawing, in canvas pixels through the current transform (CanvasPainter) ----
    void SetTransform(const Affine2& toCanvas) { painter.SetTransform(toCanvas); }
    void ResetTransform() { painter.ResetTransform(); }
    const Affine2& Transform() const { return painter.Transform(); }

    void FillRect(const Rect& r, Color color) { painter.FillRect(r, color); }
    void FillGradient(const Rect& r, Color top, Color bottom) { painter.FillGradient(r, top, bottom); }
    void FillCircle(Vec2 centre, float radius, Color color) { painter.FillCircle(centre, radius, color); }
    void FillEllipse(Vec2 centre, Vec2 radii, Color color) { painter.FillEllipse(centre, radii, color); }
    void FillCapsule(Vec2 a, Vec2 b, float width, Color color) { painter.FillCapsule(a, b, width, color); }
    void FillTaperedCapsule(Vec2 a, Vec2 b, float widthA, float widthB, Color color) {
        painter.FillTaperedCapsule(a, b, widthA, widthB, color);
    }
    void FillPolygon(const std::vector<Vec2>& points, Color color) { painter.FillPolygon(points, color); }
    void StrokeCircle(Vec2 centre, float radius, float width, Color color) {
        painter.StrokeCircle(centre, radius, width, color);
    }
    void FillRoundedRect(const Rect& r, float radius, Color top, Color bottom, float outlineWidth = 0,
                         Color outlineColor = {}) {
        painter.FillRoundedRect(r, radius, top, bottom, outlineWidth, outlineColor);
    }
    void DrawGlow(Vec2 centre, float radius, Color color, bool additive = true) {
        painter.DrawGlow(centre, radius, color, additive);
    }
    void DrawParticles(const ParticleEffect& effect, float alpha = 1) {
        painter.DrawParticles(effect, alpha);
    }
    void DrawPicture(const Texture& picture, const Rect& r, Color tint, bool additive = false) {
        painter.DrawPicture(picture, r, tint, additive);
    }

    // ---- interface elements (InterfaceDrawer) ----
    void DrawImage(const Image& image, const RectLayout::Placement& placement, Color tint) {
        interfaceDrawer.DrawImage(image, placement, tint);
    }
    using Label = InterfaceDrawer::Label;
    void DrawLabel(std::string_view text, const Label& label, const RectLayout::Placement& placement) {
        interfaceDrawer.DrawLabel(text, label, placement);
    }
    static Label LabelOf(const Text& text) { return InterfaceDrawer::LabelOf(text); }

    // What a frame costs a rasteriser, per layer (RenderCoverage). Off unless asked for.
    using Coverage = RenderCoverage::Layer;
    void CountCoverage(bool on) { coverage.Count(on); }
    const std::vector<Coverage>& CoverageByLayer() const { return coverage.ByLayer(); }
    void ResetCoverage() { coverage.Reset(); }

    // What the graphics device lost (SDL's render-targets or device reset): the pictures drawn
    // into render targets, and with texturesToo every texture. Layer caches draw themselves
    // again; the renderer's own textures are made again as they are next drawn.
    void ContentsLost(bool texturesToo) { textures.ContentsLost(texturesToo); }
    uint64_t ContentsGeneration() const { return textures.ContentsGeneration(); }
    // The textures it made, for tests and the log (their cache sizes).
    const RenderTextures& Textures() const { return textures; }

    // The window's shortcuts: pictures and glows cut to where they show (DrawMasks::Outlines),
    // layers copied from their RenderCache. Off, every draw goes as on the software target: for
    // comparing the window's picture with and without them.
    void UseWindowShortcuts(bool on) {
        shortcuts = on;
        painter.CutToOutlines(on);
    }
    // On the software target a frame's batches are drawn together at its end (on, the default),
    // or each as it comes: for comparing the two pictures.
    void DeferSoftware(bool on) { deferSoftware = on; }

private:
    friend class RenderCache;  // draws into its own target and copies it back

    void SetClipToCanvas(bool on);
    // The batches from now on count for this layer, while coverage is counted.
    void SetLayer(const char* name);

    SDL_Renderer* sdl;
    FontCache& fonts;
    RendererView view;
    // In the order they need each other: each part holds references to those before it.
    RenderCoverage coverage;
    RenderBatcher batcher;
    RenderTextures textures;
    CanvasPainter painter;
    InterfaceDrawer interfaceDrawer;
    bool shortcuts = true;
    bool deferSoftware = true;
    // Reused between frames, so a steady frame allocates nothing.
    struct StageItem {
        int order;
        StageDrawable* drawable;
        const ParticleEffect* particles;
    };
    std::vector<StageItem> stageItems;
};

}  // namespace bs
