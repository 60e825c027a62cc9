#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawMasks.h"
#include "engine/render/DrawMesh.h"
#include "engine/render/FontCache.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RendererView.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bs {

class Engine;
class Node;
class Image;
class Texture;
class StageDrawable;
class SoftRaster;

// Draws frames of an engine into an SDL renderer: a window's renderer, or a software renderer
// on an SDL_Surface (headless frames and screenshots). It does not own the SDL renderer but
// owns every SDL texture it creates for it (text runs, masks, pictures).
//
// A frame, in order:
//  1. the background: the vertical gradient #140A2E -> #2B1656 over the canvas, the bars above
//     and below in its end colours;
//  2. the stage: every StageDrawable (StageSprite, dancers, ...) and ParticleEffect under the
//     main camera's node, through that camera, by sorting order (particles count as 0), then
//     in tree order;
//  3. the interface: the node tree in pre-order (a parent before its children, later siblings
//     on top), skipping inactive nodes and fully transparent groups, each Image and Text in its
//     node's drawn rectangle (RectLayout) with the canvas groups' opacity multiplied in, and
//     particle effects on interface nodes in their place in that order. A Button's node is
//     drawn at its pressed scale and its own graphics in its pressed or disabled tint. The
//     children of a node with a RectClip are drawn only inside its drawn rectangle.
// Stage and interface are clipped to the canvas, so the bars stay clean.
//
// The immediate drawing calls (FillCircle, FillCapsule, ...) take canvas pixels and go
// through the current transform; stage code calls them from StageDrawable::Draw.
class Renderer {
public:
    // With a software target (the surface under SDL's software renderer `sdl`), batches are
    // drawn straight into its pixels by SoftRaster instead of through SDL's triangle fill, on
    // rasterThreads threads (0: as many as SoftRaster picks).
    Renderer(SDL_Renderer* sdl, FontCache& fonts, SDL_Surface* softwareTarget = nullptr, int rasterThreads = 0);
    ~Renderer();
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

    // ---- immediate drawing, in canvas pixels through the current transform ----
    // The transform maps the coordinates given to canvas pixels (identity by default).
    void SetTransform(const Affine2& toCanvas) { transform = toCanvas; }
    void ResetTransform() { transform = Affine2{}; }
    const Affine2& Transform() const { return transform; }

    void FillRect(const Rect& r, Color color);
    void FillGradient(const Rect& r, Color top, Color bottom);
    // Smooth-edged shapes (their edges fade over one output pixel).
    void FillCircle(Vec2 centre, float radius, Color color);
    void FillEllipse(Vec2 centre, Vec2 radii, Color color);
    // A rounded limb: a bar of the given width between a and b with round ends.
    void FillCapsule(Vec2 a, Vec2 b, float width, Color color);
    // A limb that tapers from widthA at a to widthB at b (both ends round).
    void FillTaperedCapsule(Vec2 a, Vec2 b, float widthA, float widthB, Color color);
    // A convex polygon (either winding).
    void FillPolygon(const std::vector<Vec2>& points, Color color);
    // A ring between radius - width/2 and radius + width/2.
    void StrokeCircle(Vec2 centre, float radius, float width, Color color);
    // A rounded rectangle with an optional vertical gradient and border (the glass panels).
    void FillRoundedRect(const Rect& r, float radius, Color top, Color bottom, float outlineWidth = 0,
                         Color outlineColor = {});
    // A soft spot of light (particles, glows, spotlights' ends), added onto what is below
    // unless additive is false.
    void DrawGlow(Vec2 centre, float radius, Color color, bool additive = true);
    // Every live particle of the effect as a soft sprite, in one batch; alpha multiplies them.
    void DrawParticles(const ParticleEffect& effect, float alpha = 1);
    void DrawPicture(const Texture& picture, const Rect& r, Color tint, bool additive = false);

    // ---- interface elements ----
    // An Image in a placement (the same call the tree walk makes).
    void DrawImage(const Image& image, const RectLayout::Placement& placement, Color tint);
    // The convex outline of a rectangle with rounded corners (a circle when the radius is half
    // the side), clockwise.
    static std::vector<Vec2> RoundedOutline(const Rect& r, float radius);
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

    // What a frame costs a rasteriser: the output pixels its batches cover (inside the clip),
    // summed per layer (the background, each kind of stage drawable, the interface). Off unless
    // asked for; the sums run until reset.
    struct Coverage {
        std::string layer;
        double pixels = 0;
        long batches = 0;
        long triangles = 0;
        // "covered by LAYER: S screens a frame in B batches of T triangles", averaged over
        // frames of outputPixels each.
        std::string PerFrame(long frames, double outputPixels) const;
    };
    void CountCoverage(bool on) { countCoverage = on; }
    const std::vector<Coverage>& CoverageByLayer() const { return coverage; }
    void ResetCoverage() { coverage.clear(); }
    // Output pixels of the triangle inside the clip rectangle (its area, clipped).
    static double TriangleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0, float y0,
                               float x1, float y1);

    // What the graphics device lost (SDL's render-targets or device reset): the pictures drawn
    // into render targets, and with texturesToo every texture. Layer caches draw themselves
    // again; the renderer's own textures are made again as they are next drawn.
    void ContentsLost(bool texturesToo);
    uint64_t ContentsGeneration() const { return contentsGeneration; }

    // The window's shortcuts: pictures and glows cut to where they show (DrawMasks::Outlines),
    // layers copied from their RenderCache. Off, every draw goes as on the software target: for
    // comparing the window's picture with and without them.
    void UseWindowShortcuts(bool on) { shortcuts = on; }
    // On the software target a frame's batches are drawn together at its end (on, the default),
    // or each as it comes: for comparing the two pictures.
    void DeferSoftware(bool on) { deferSoftware = on; }

    // Cache sizes, for tests and the log.
    size_t CachedTextTextures() const { return textTextures.size(); }
    size_t CachedMasks() const { return masks.size(); }
    static constexpr size_t kMaxTextTextures = 1024;
    static constexpr size_t kMaxTextTextureBytes = size_t{96} << 20;
    static constexpr size_t kMaxMasks = 128;

    // The token the pictures' cached SDL textures check before they are destroyed (they may
    // outlive this renderer).
    struct Alive {};

private:
    friend class RenderCache;  // draws into its own target and copies it back
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        size_t bytes = 0;
        std::list<std::string>::iterator lru;
    };
    struct CachedMask {
        SDL_Texture* texture = nullptr;
        int side = 0, inset = 0;
        std::list<uint64_t>::iterator lru;
    };

    void WalkInterface(const Node& node, const RectLayout::Placement& parent, Color parentTint);
    // The node's children, clipped to its drawn rectangle (RectClip).
    void WalkClipped(const Node& node, const RectLayout::Placement& placement, Color tint);
    // Adds the mesh to the batch: consecutive draws with the same texture and blending go to SDL
    // as one geometry call, in order (a software rasteriser pays per call, not per triangle).
    // opaque: the mesh's colours are all fully opaque, so it is drawn without blending.
    void Submit(SDL_Texture* texture, bool additive, bool opaque = false);
    // Sends the batch. Before anything that changes what it would draw: a clip, a texture's
    // pixels or life, the end of the frame.
    void Flush();
    // Flush, and on the software target draw what waits too: before a texture it may read
    // changes or goes, or the target is read or drawn by anything else.
    void Settle();
    void SubmitSmooth(const std::vector<Vec2>& outline, Color color);
    SDL_Texture* MaskTexture(int radius, float outline, int& side, int& inset);
    SDL_Texture* GlowTexture();
    SDL_Texture* PictureTexture(const Texture& picture);
    // Where the picture shows (after PictureTexture made its texture); null if not known.
    const DrawMasks::Outlines* PictureOutlines(const Texture& picture) const;
    // The mesh's quad for a whole picture: cut to where it shows at this paint's alpha.
    void AddPictureQuad(const Rect& r, const DrawMasks::Outlines* outlines, const DrawMesh::Paint& paint);
    const CachedTexture* RunTexture(const FontCache::Style& style, const FontCache::Run& run, bool outline);
    void NineSlice(const Rect& r, float cl, float ct, float cr, float cb, float ul, float vt, float ur,
                   float vb);
    void DrawRounded(const Rect& r, const Affine2& layoutToOutput, float radius, const DrawMesh::Paint& paint,
                     float outlineWidth, Color outline);
    void SetFillClip(const Image& image, const Rect& r);
    void SetClipToCanvas(bool on);
    // A texture of ours: streaming on the software target, so SoftRaster can read its pixels.
    SDL_Texture* CreateTexture(uint32_t format, int w, int h);
    void FlushSoftware();
    // Hands what the frame has drawn so far on to the graphics driver. A software driver
    // (llvmpipe) rasterises a frame only once it is handed over, on its own threads, while the
    // caller waits at the present: handed over layer by layer, the first layers are drawn while
    // the later ones are still being built.
    void HandOver();
    void DropTextures();
    void CountBatch();
    void SetLayer(const char* name);

    SDL_Renderer* sdl;
    SDL_Surface* softTarget = nullptr;
    void (*driverFlush)() = nullptr;  // glFlush, on an OpenGL renderer
    uint64_t contentsGeneration = 0;
    std::unique_ptr<SoftRaster> softRaster;
    FontCache& fonts;
    RendererView view;
    Affine2 transform;
    DrawMesh mesh;
    struct Batch {
        SDL_Texture* texture = nullptr;
        bool additive = false;
        bool opaque = false;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    } batch;
    std::shared_ptr<Alive> alive = std::make_shared<Alive>();

    std::unordered_map<std::string, CachedTexture> textTextures;
    std::list<std::string> textLru;
    size_t textBytes = 0;
    std::unordered_map<uint64_t, CachedMask> masks;
    std::list<uint64_t> maskLru;
    SDL_Texture* glow = nullptr;
    DrawMasks::Outlines glowOutlines;
    std::vector<std::weak_ptr<void>> pictures;  // the picture textures made here
    // Reused between frames, so a steady frame allocates nothing.
    struct StageItem {
        int order;
        StageDrawable* drawable;
        const ParticleEffect* particles;
    };
    std::vector<StageItem> stageItems;
    std::vector<ParticleEffect::Drawn> particleScratch;
    std::vector<Vec2> shapeScratch;
    std::string keyScratch;
    bool countCoverage = false;
    bool shortcuts = true;
    bool deferSoftware = true;
    std::vector<Coverage> coverage;
    size_t layer = 0;
};

}  // namespace bs
