/*
 * Draws a frame in layers (backdrop, the stage under the main camera, then the interface tree)
 * through an SDL renderer or into a software surface. Drawing calls build geometry in one shared
 * mesh, Submit copies it into a pending batch, and Flush sends that batch off when the texture or
 * blending changes. Clip changes need a Flush first, and destroying or rewriting a texture needs
 * the waiting draws settled or dropped, because they still refer to it. Textures for pictures,
 * rounded masks, the glow and text runs are made on first use and then cached.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <numbers>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraSystem.h"
#include "engine/render/DrawMasks.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/StageDrawable.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectClip.h"
#include "engine/ui/Text.h"

namespace bs {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kGlowSide = 128;
const Color kBackgroundTop = Color::Hex(0x140A2E);
const Color kBackgroundBottom = Color::Hex(0x2B1656);

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A picture's SDL texture, kept on the Texture. It may outlive the renderer that made it, which
// destroys the SDL textures itself when it goes; the token tells which case holds.
struct PictureGpu {
    SDL_Texture* texture = nullptr;
    DrawMasks::Outlines outlines;
    std::weak_ptr<Renderer::Alive> owner;
    // Compared with the current renderer before the texture is reused. A later renderer could be
    // allocated at the same address, so PictureTexture checks the owner token beside it.
    SDL_Renderer* renderer = nullptr;
    ~PictureGpu() {
        // DropTextures sets texture to null on the entries it has already destroyed, so a Texture
        // released later does not destroy it a second time.
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
    }
};

// Takes the result of a create call directly, so a null t is reported here while SDL's error text
// is still that of the failed call. Rows are tightly packed, 4 bytes a pixel. Linear filtering
// lets the same bitmap be drawn at other sizes, and the colour comes from the vertices.
SDL_Texture* WhiteTexture(SDL_Texture* t, const std::vector<uint32_t>& pixels, int w, int h) {
    if (!t) {
        Log::Error("cannot create a {}x{} texture: {}", w, h, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Raster scale steps of a quarter octave: a label popping in from 0.2 renders at a handful of
// sizes rather than one per frame, and a label at rest renders at exactly its size.
float QuantizedScale(float s) {
    // Zero or negative has no logarithm, so it falls back to 1. Otherwise 0.2 gives log2 of about
    // -2.32, times 4 is -9.29, rounded to -9, and 2^(-9/4) is about 0.210. A scale of 1 comes back
    // as exactly 1.
    if (s <= 0) return 1;
    return std::exp2(std::round(std::log2(s) * 4.0f) / 4.0f);
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, FontCache& fontCache, SDL_Surface* softwareTarget, int rasterThreads)
    : sdl(renderer), softTarget(softwareTarget), fonts(fontCache) {
    // The software raster exists exactly when there is a software target; other methods test
    // either one to learn which path they are on.
    if (softTarget) softRaster = std::make_unique<SoftRaster>(rasterThreads);
    SDL_RendererInfo info;
    // Comparing six characters also accepts SDL's "opengles" and "opengles2" renderers. On other
    // backends driverFlush is not set here, and HandOver does nothing while it is null.
    if (!softTarget && SDL_GetRendererInfo(sdl, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0)
        driverFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    int w = 0, h = 0;
    // If the size cannot be read, view keeps its initial value; BeginFrame asks again at the start
    // of each frame.
    if (SDL_GetRendererOutputSize(sdl, &w, &h) == 0) view = RendererView::Fit(w, h);
}

// The SDL renderer was passed in and is not destroyed here. Textures go first; resetting the token
// then tells any PictureGpu still held by a Texture that this renderer is gone.
Renderer::~Renderer() {
    DropTextures();
    alive.reset();
}

// ---- frame ---------------------------------------------------------------------------------

void Renderer::DrawFrame(const Engine& engine) {
    // On the software target the frame's batches are recorded and drawn in one go at its end.
    struct Deferred {
        // The destructor ends deferral on every way out of DrawFrame, an exception included. A
        // null raster means there is nothing to end, as on the window path or with deferSoftware
        // off.
        SoftRaster* raster;
        ~Deferred() {
            if (raster) raster->Defer(false);
        }
    } deferred{softRaster && deferSoftware ? softRaster.get() : nullptr};
    BeginFrame();
    // Comes after BeginFrame, which has to settle older work at once. The backdrop that BeginFrame
    // submitted is still waiting in the batch, and the Flush inside SetClipToCanvas then records
    // it with the rest of the frame.
    if (deferred.raster) deferred.raster->Defer(true);
    SetClipToCanvas(true);
    DrawStage(engine);
    DrawInterface(*engine.Root());
    // Besides lifting the clip, this flushes the frame's last batch while the canvas clip is still
    // set and before deferral ends.
    SetClipToCanvas(false);
}

// Refits the view to the current output size, resets the transform and clip, and paints the
// backdrop. It must run before anything else in a frame, because the drawing methods multiply by
// the view's canvas transform.
void Renderer::BeginFrame() {
    Settle();  // the clear below lands on the surface at once
    SetLayer("background");
    int w = 0, h = 0;
    // When the size query fails, the last known output size is used again, so the frame keeps its
    // previous fit.
    if (SDL_GetRendererOutputSize(sdl, &w, &h) != 0) w = view.outputWidth, h = view.outputHeight;
    view = RendererView::Fit(w, h);
    transform = {};
    SDL_RenderSetClipRect(sdl, nullptr);
    // The bars take the gradient's end colours, so a letterboxed window reads as one backdrop.
    SDL_SetRenderDrawColor(sdl, 0x14, 0x0A, 0x2E, 255);
    SDL_RenderClear(sdl);
    // The output rows between which the canvas lies. The clear has already painted what is above
    // top, so one flat quad below bottom and one gradient quad between them finish the backdrop.
    // Both quads span the full output width, so bars at the sides continue the gradient.
    const float top = view.offset.y, bottom = view.offset.y + RendererView::kCanvasHeight * view.scale;
    mesh.Clear();
    mesh.SetTransform({});
    mesh.SetPaint(DrawMesh::Paint::Flat(kBackgroundBottom));
    mesh.AddQuad(0, bottom, static_cast<float>(w), static_cast<float>(h) + 1, 0, 0, 0, 0);
    mesh.SetPaint({kBackgroundTop, kBackgroundBottom, top, bottom});
    mesh.AddQuad(0, top, static_cast<float>(w), bottom, 0, 0, 0, 0);
    // Opaque: a rasteriser need not read what it covers.
    Submit(nullptr, false, true);
}

void Renderer::SetClipToCanvas(bool on) {
    // SDL applies the clip in force when geometry is handed to it, so draws batched under the old
    // clip have to go out before it changes.
    Flush();
    if (!on) {
        SDL_RenderSetClipRect(sdl, nullptr);
        return;
    }
    SDL_Rect clip{static_cast<int>(std::floor(view.offset.x)), static_cast<int>(std::floor(view.offset.y)),
                  static_cast<int>(std::ceil(RendererView::kCanvasWidth * view.scale)),
                  static_cast<int>(std::ceil(RendererView::kCanvasHeight * view.scale))};
    SDL_RenderSetClipRect(sdl, &clip);
}

// Collects the drawables and particle effects under the main camera's node, sorts them by order
// and draws them back to front. With no camera, or one whose node is inactive, the stage is left
// out and only backdrop and interface show.
void Renderer::DrawStage(const Engine& engine) {
    Camera* camera = Camera::Main(engine);
    if (!camera || !camera->node || !camera->node->ActiveInHierarchy()) return;
    using Item = StageItem;
    // A member list is reused so its storage carries over from frame to frame; it is cleared
    // before being filled.
    std::vector<Item>& items = stageItems;
    items.clear();
    // Only what is active in the hierarchy is drawn; a disabled behaviour is skipped too.
    struct Walk {
        // Goes depth first, a node's own behaviours before its children, so the list starts out in
        // hierarchy order. The camera's node was checked with ActiveInHierarchy, so below it
        // ActiveSelf is enough: an inactive node ends the descent and hides its subtree.
        static void Collect(const Node& n, std::vector<Item>& out) {
            for (size_t i = 0; i < n.BehaviourCount(); ++i) {
                Behaviour* b = n.BehaviourAt(i);
                if (!b->Enabled()) continue;
                if (auto* d = dynamic_cast<StageDrawable*>(b))
                    out.push_back({d->sortingOrder, d, nullptr});
                else if (auto* p = dynamic_cast<const ParticleEffect*>(b))
                    out.push_back({0, nullptr, p});
            }
            for (size_t i = 0; i < n.ChildCount(); ++i) {
                const Node* c = n.Child(i);
                if (c->ActiveSelf() && !c->IsDestroyed()) Collect(*c, out);
            }
        }
    };
    Walk::Collect(*camera->node, items);
    // Stable, so items of equal order keep their hierarchy order. With orders 0, 5, 0 the two
    // zeros stay in the sequence they were collected in and the 5 is drawn last.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.order < b.order; });
    for (auto& item : items) {
        // A drawable may leave its own transform set; resetting it for each item keeps that from
        // moving the next one.
        transform = {};
        if (countCoverage) {
            if (!item.drawable) {
                SetLayer("particles");
            } else {
                int status = 0;
                const char* mangled = typeid(*item.drawable).name();
                // The demangled name is allocated with malloc by the ABI call, so it is released
                // with free once SetLayer has used it. If demangling fails the mangled name serves
                // as the layer name, and freeing null does nothing.
                char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
                SetLayer(status == 0 && name ? name : mangled);
                std::free(name);
            }
        }
        if (item.drawable)
            item.drawable->Draw(*this, *camera);
        else
            DrawParticles(*item.particles);
        HandOver();
    }
    // Interface particles are drawn with this same member transform, so it must be the identity
    // again before DrawInterface runs.
    transform = {};
}

// Destroys the textures of every cache and empties the bookkeeping beside them. The getters find
// nothing afterwards and build their textures again on demand, so drawing can go on after this
// call.
void Renderer::DropTextures() {
    // Draws still waiting are thrown away rather than flushed, since they may name a texture that
    // is about to be destroyed.
    batch = {};
    if (softRaster) softRaster->Finish();  // recorded batches still read these textures
    // Picture textures may outlive this renderer on their Texture; they go now, and a picture
    // drawn again makes its texture afresh.
    for (auto& w : pictures)
        if (auto p = std::static_pointer_cast<PictureGpu>(w.lock())) {
            if (p->texture) SDL_DestroyTexture(p->texture);
            // The PictureGpu lives on with its Texture, so null marks it as empty. PictureTexture
            // then treats it as a miss, and its destructor has nothing left to destroy.
            p->texture = nullptr;
        }
    pictures.clear();
    for (auto& [key, t] : textTextures) SDL_DestroyTexture(t.texture);
    textTextures.clear();
    textLru.clear();
    textBytes = 0;
    for (auto& [key, m] : masks) SDL_DestroyTexture(m.texture);
    masks.clear();
    maskLru.clear();
    if (glow) SDL_DestroyTexture(glow);
    glow = nullptr;
}

void Renderer::ContentsLost(bool texturesToo) {
    ++contentsGeneration;
    if (texturesToo) DropTextures();
}

// Pushes the work so far down the whole chain: our batch to SDL, SDL's queue to the GL driver,
// then the driver's own buffer. The order matters, as each step passes on only what the one before
// has delivered. DrawStage calls it after each item.
void Renderer::HandOver() {
    if (!driverFlush) return;
    Flush();
    SDL_RenderFlush(sdl);
    driverFlush();
}

void Renderer::DrawInterface(const Node& root) {
    SetLayer("interface");
    WalkInterface(root, RectLayout::Root(), Color{1, 1, 1, 1});
}

void Renderer::SetLayer(const char* name) {
    if (!countCoverage) return;
    Flush();  // what is batched so far belongs to the layer before
    // The loop counter is the member layer itself. On a match it stops at that entry; otherwise it
    // ends equal to the old size, which is just the index of the entry pushed next.
    for (layer = 0; layer < coverage.size(); ++layer)
        if (coverage[layer].layer == name) return;
    coverage.push_back({name, 0, 0});
}

std::string Renderer::Coverage::PerFrame(long frames, double outputPixels) const {
    // At least one frame and one output pixel are assumed, so neither division can be by zero. For
    // example 4,147,200 pixels over 2 frames on an output of 2,073,600 pixels reads as 1.00
    // screens a frame.
    const double n = static_cast<double>(std::max(1L, frames));
    return fmt::format("covered by {}: {:.2f} screens a frame in {:.1f} batches of {:.0f} triangles", layer,
                       pixels / n / std::max(1.0, outputPixels), static_cast<double>(batches) / n,
                       static_cast<double>(triangles) / n);
}

// Area of the part of a triangle that lies inside the rectangle x0..x1, y0..y1. The triangle
// (0,0), (4,0), (0,4) cut at x1 = 2 becomes (0,0), (2,0), (2,2), (0,4); the shoelace sum is 4 + 8
// = 12, so the result is 6.
double Renderer::TriangleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0, float y0,
                              float x1, float y1) {
    // Sutherland-Hodgman against the four sides, then the shoelace.
    Vec2 bufA[12], bufB[12];
    int n = 3;
    bufA[0] = {a.position.x, a.position.y}, bufA[1] = {b.position.x, b.position.y};
    bufA[2] = {c.position.x, c.position.y};
    Vec2* in = bufA;
    Vec2* out = bufB;
    // Keeps the corners on the inner side and adds a crossing point where an edge changes sides.
    // Input and output swap afterwards, so the current polygon is the one behind in.
    auto clip = [&](auto inside, auto cross) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = in[i], q = in[(i + 1) % n];
            const bool ip = inside(p), iq = inside(q);
            if (ip) out[m++] = p;
            if (ip != iq) out[m++] = cross(p, q);
        }
        n = m;
        std::swap(in, out);
    };
    auto atX = [](float x) {
        // Called just for edges with one end inside and one outside, so q.x and p.x differ and the
        // division is sound. The same holds for y in atY.
        return [x](Vec2 p, Vec2 q) { return Vec2{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](float y) {
        return [y](Vec2 p, Vec2 q) { return Vec2{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    clip([x0](Vec2 p) { return p.x >= x0; }, atX(x0));
    if (n) clip([x1](Vec2 p) { return p.x <= x1; }, atX(x1));
    if (n) clip([y0](Vec2 p) { return p.y >= y0; }, atY(y0));
    if (n) clip([y1](Vec2 p) { return p.y <= y1; }, atY(y1));
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 p = in[i], q = in[(i + 1) % n];
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    // The sign of the sum depends on the winding, which batched triangles need not share, so the
    // absolute value is taken.
    return std::fabs(area) * 0.5;
}

// Adds the pending batch to the current layer's totals. Pixels are summed per triangle, so areas
// painted twice count twice: the figure measures overdraw, not just what ends up visible. It must
// run before the batch is cleared and while its clip is still set.
void Renderer::CountBatch() {
    if (coverage.empty()) coverage.push_back({"background", 0, 0});  // drawn before any frame began
    float x0 = 0, y0 = 0, x1 = static_cast<float>(view.outputWidth), y1 = static_cast<float>(view.outputHeight);
    if (SDL_RenderIsClipEnabled(sdl)) {
        SDL_Rect clip{};
        SDL_RenderGetClipRect(sdl, &clip);
        x0 = std::max(x0, static_cast<float>(clip.x)), y0 = std::max(y0, static_cast<float>(clip.y));
        x1 = std::min(x1, static_cast<float>(clip.x + clip.w)), y1 = std::min(y1, static_cast<float>(clip.y + clip.h));
    }
    double pixels = 0;
    const auto& v = batch.vertices;
    const auto& idx = batch.indices;
    if (x1 > x0 && y1 > y0)
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            pixels += TriangleArea(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], x0, y0, x1, y1);
    coverage[layer].pixels += pixels;
    ++coverage[layer].batches;
    coverage[layer].triangles += static_cast<long>(idx.size() / 3);
}

// Draws the children of a node, each over its parent and its earlier siblings, and then descends.
// The node passed in is not drawn itself; its placement is what the children are laid out in.
// Inactive or destroyed children are skipped with their subtrees.
void Renderer::WalkInterface(const Node& node, const RectLayout::Placement& parent, Color) {
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        const Node* child = node.Child(i);
        if (!child->ActiveSelf() || child->IsDestroyed()) continue;
        // The stage is drawn through its camera, not as interface.
        if (auto* cam = child->Get<Camera>(); cam) continue;
        RectLayout::Placement placement = RectLayout::Child(parent, *child);
        if (placement.alpha <= 0) continue;  // a transparent group hides its whole subtree
        Color tint{1, 1, 1, 1};
        if (auto* button = child->Get<Button>(); button && button->Enabled()) {
            // Scales about the centre of the button's rectangle. The change goes into the
            // placement handed down, so labels and images below the button grow and shrink with
            // it.
            const float s = button->VisualScale();
            if (s != 1)
                placement.toCanvas = placement.toCanvas * Affine2::About(placement.rect.Center(), s, s, 0);
            tint = button->VisualTint();
        }
        for (size_t b = 0; b < child->BehaviourCount(); ++b) {
            Behaviour* behaviour = child->BehaviourAt(b);
            if (!behaviour->Enabled()) continue;
            if (auto* image = dynamic_cast<Image*>(behaviour)) {
                DrawImage(*image, placement, tint);
            } else if (auto* particles = dynamic_cast<ParticleEffect*>(behaviour)) {
                DrawParticles(*particles, placement.alpha);
            } else if (auto* text = dynamic_cast<Text*>(behaviour)) {
                if (text->text.empty()) continue;
                Label label = LabelOf(*text);
                label.color = Mul(label.color, tint);
                label.color.a *= placement.alpha;
                // Has to follow the two lines above, because label.color.a by now holds the tint
                // and the group's alpha. A text alpha of 0.8 in a group at 0.5 gives 0.4, and a
                // solid outline fades to 0.4 with it.
                label.outlineColor.a *= label.color.a;
                DrawLabel(text->text, label, placement);
            }
        }
        if (auto* clip = child->Get<RectClip>(); clip && clip->Enabled())
            WalkClipped(*child, placement, tint);
        else
            WalkInterface(*child, placement, tint);
    }
}

void Renderer::WalkClipped(const Node& node, const RectLayout::Placement& placement, Color tint) {
    // The children only inside the node's drawn rectangle, within whatever clip holds already.
    Flush();
    SDL_Rect before{};
    const bool hadClip = SDL_RenderIsClipEnabled(sdl);
    if (hadClip) SDL_RenderGetClipRect(sdl, &before);
    const Rect r = placement.CanvasBounds();
    const Affine2 toOutput = view.CanvasTransform();
    const Vec2 a = toOutput.Apply({r.x, r.y}), b = toOutput.Apply({r.x + r.w, r.y + r.h});
    // Rounds outward so that partly covered pixels stay visible: edges at 10.4 and 50.2 give x =
    // 10 and a width of 51 - 10 = 41. A rotated node clips to its bounding rectangle, since SDL
    // clips are upright.
    SDL_Rect clip{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    clip.w = std::max(0, static_cast<int>(std::ceil(b.x)) - clip.x);
    clip.h = std::max(0, static_cast<int>(std::ceil(b.y)) - clip.y);
    if (hadClip) {
        SDL_Rect both{};
        // No overlap with the outer clip leaves an empty rectangle, and the test below then skips
        // the whole subtree.
        if (!SDL_IntersectRect(&before, &clip, &both)) both = {clip.x, clip.y, 0, 0};
        clip = both;
    }
    if (clip.w > 0 && clip.h > 0) {
        SDL_RenderSetClipRect(sdl, &clip);
        WalkInterface(node, placement, tint);
        Flush();
    }
    // Puts back the outer clip, or none if there was none, so that nested clips unwind in order.
    // The Flush above has already sent the children out under the inner one.
    SDL_RenderSetClipRect(sdl, hadClip ? &before : nullptr);
}

// ---- submitting ----------------------------------------------------------------------------

void Renderer::Submit(SDL_Texture* texture, bool additive, bool opaque) {
    if (mesh.Empty()) return;
    if (!batch.indices.empty() &&
        (texture != batch.texture || additive != batch.additive || opaque != batch.opaque))
        Flush();
    batch.texture = texture;
    batch.additive = additive;
    batch.opaque = opaque;
    const auto& v = mesh.Vertices();
    const auto& idx = mesh.Indices();
    // Taken after a possible Flush, so it is 0 for a fresh batch. With 4 vertices already waiting,
    // the new quad's indices 0 to 3 become 4 to 7.
    const int base = static_cast<int>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), v.begin(), v.end());
    for (int i : idx) batch.indices.push_back(base + i);
    mesh.Clear();
}

SDL_Texture* Renderer::CreateTexture(uint32_t format, int w, int h) {
    // The software path locks textures to reach their pixels, and SDL allows that for streaming
    // textures only.
    return SDL_CreateTexture(sdl, format, softTarget ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
}

void Renderer::FlushSoftware() {
    // Whatever SDL still holds queued (the frame's clear) lands first.
    SDL_RenderFlush(sdl);
    SoftRaster::Source source;
    if (SDL_Texture* texture = batch.texture) {
        uint32_t format = 0;
        void* pixels = nullptr;
        int pitch = 0;
        SDL_QueryTexture(texture, &format, nullptr, &source.width, &source.height);
        // On the software renderer a streaming texture's lock hands out its own pixels, no copy.
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
        SDL_UnlockTexture(texture);
        // The pointer is used after the unlock, and a deferred batch may read it as late as the
        // end of the frame. This is why Settle must come before a texture is rewritten or
        // destroyed.
        source.pixels = static_cast<const uint8_t*>(pixels);
        source.pitch = pitch;
        // Masks, the glow and text arrive as ARGB8888, pictures as RGBA32. The raster is told
        // which channel order it will find.
        source.bgra = format == SDL_PIXELFORMAT_ARGB8888;
    }
    const SoftRaster::Target target{static_cast<uint8_t*>(softTarget->pixels), softTarget->pitch, softTarget->w,
                                    softTarget->h};
    SDL_Rect clip{};
    const bool clipped = SDL_RenderIsClipEnabled(sdl);
    if (clipped) SDL_RenderGetClipRect(sdl, &clip);
    softRaster->Draw(target, clipped ? &clip : nullptr, batch.texture ? &source : nullptr, batch.additive,
                     batch.vertices.data(), batch.indices.data(), static_cast<int>(batch.indices.size()));
}

void Renderer::Flush() {
    if (batch.indices.empty()) return;
    if (countCoverage) CountBatch();
    if (softTarget) {
        FlushSoftware();
        batch.vertices.clear();
        batch.indices.clear();
        batch.texture = nullptr;
        return;
    }
    const auto& v = batch.vertices;
    const auto& idx = batch.indices;
    if (SDL_Texture* texture = batch.texture) {
        // SDL takes the blend mode from the texture at the time of the call. It is switched just
        // for this draw and set back to BLEND, because the same texture, the glow for instance,
        // also serves draws that are not additive.
        if (batch.additive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
        SDL_RenderGeometry(sdl, texture, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        if (batch.additive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetRenderDrawBlendMode(
            sdl, batch.opaque ? SDL_BLENDMODE_NONE : (batch.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND));
        SDL_RenderGeometry(sdl, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    }
    batch.vertices.clear();
    batch.indices.clear();
    batch.texture = nullptr;
}

// Flush alone is not enough on the software path, where a flushed batch may merely be recorded.
// After this no waiting draw reads a texture or has yet to reach the surface.
void Renderer::Settle() {
    Flush();
    if (softRaster) softRaster->Finish();
}

// Takes a convex outline in local units and drops it if it has fewer than three points or no
// opacity. The transforms apply right to left: local to canvas by transform, then canvas to output
// pixels by the view.
void Renderer::SubmitSmooth(const std::vector<Vec2>& outline, Color color) {
    if (color.a <= 0 || outline.size() < 3) return;
    mesh.Clear();
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.AddConvexSmooth(outline.data(), outline.size(), color);
    Submit(nullptr, false);
}

// ---- immediate drawing -------------------------------------------------------------------

void Renderer::FillRect(const Rect& r, Color color) {
    FillGradient(r, color, color);
}

void Renderer::FillGradient(const Rect& r, Color top, Color bottom) {
    if (top.a <= 0 && bottom.a <= 0) return;
    mesh.Clear();
    // The mesh is shared, and a clip left in it would cut this shape as well.
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.SetPaint({top, bottom, r.y, r.y + r.h});
    mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0);
    Submit(nullptr, false);
}

void Renderer::FillCircle(Vec2 centre, float radius, Color color) {
    FillEllipse(centre, {radius, radius}, color);
}

void Renderer::FillEllipse(Vec2 centre, Vec2 radii, Color color) {
    // The square root of the determinant is the mean scale of the transform: stretching by 2
    // across and 0.5 down gives 1. It turns the radius into output pixels, so the number of
    // segments follows the size on screen.
    const float outScale = view.scale * std::sqrt(std::fabs(transform.Determinant()));
    const float rOut = std::max(radii.x, radii.y) * outScale;
    if (rOut <= 0.05f) return;
    // About one segment per 3 output pixels of circumference keeps the edge round.
    const int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * rOut / 3.0f)), 12, 256);
    std::vector<Vec2>& pts = shapeScratch;
    pts.resize(n);
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts[i] = {centre.x + std::cos(a) * radii.x, centre.y + std::sin(a) * radii.y};
    }
    SubmitSmooth(pts, color);
}

void Renderer::FillCapsule(Vec2 a, Vec2 b, float width, Color color) {
    FillTaperedCapsule(a, b, width, width, color);
}

// Builds one convex outline from two arcs, around the back of a and the front of b; the straight
// sides appear by themselves where the arcs are joined. Widths are diameters.
void Renderer::FillTaperedCapsule(Vec2 a, Vec2 b, float widthA, float widthB, Color color) {
    const float ra = widthA * 0.5f, rb = widthB * 0.5f;
    const Vec2 ab = b - a;
    const float len = Length(ab);
    // Also catches a and b at the same point, where dividing by len below would fail.
    if (len <= std::fabs(ra - rb) + 1e-4f) {
        // One end swallows the other: what shows is the larger round end.
        if (ra >= rb)
            FillCircle(a, ra, color);
        else
            FillCircle(b, rb, color);
        return;
    }
    const Vec2 d = ab * (1.0f / len);
    const Vec2 n{-d.y, d.x};
    // The outer tangents of the two end circles meet them at +-(90deg - phi) from the axis.
    const float phi = std::asin(std::clamp((ra - rb) / len, -1.0f, 1.0f));
    const float outScale = view.scale * std::sqrt(std::fabs(transform.Determinant()));
    const int perEnd =
        std::clamp(static_cast<int>(std::ceil(kPi * std::max(ra, rb) * outScale / 3.0f)), 6, 96);
    auto dir = [&](float theta) { return d * std::cos(theta) + n * std::sin(theta); };
    std::vector<Vec2>& pts = shapeScratch;
    pts.clear();
    const float half = kPi * 0.5f;
    // Round the back of a, from one tangent point to the other...
    const float a0 = half - phi, a1 = 3 * half + phi;
    for (int i = 0; i <= perEnd; ++i)
        pts.push_back(a + dir(Lerp(a0, a1, static_cast<float>(i) / perEnd)) * ra);
    // ...then round the front of b.
    const float b0 = -half + phi, b1 = half - phi;
    for (int i = 0; i <= perEnd; ++i)
        pts.push_back(b + dir(Lerp(b0, b1, static_cast<float>(i) / perEnd)) * rb);
    SubmitSmooth(pts, color);
}

void Renderer::FillPolygon(const std::vector<Vec2>& points, Color color) {
    SubmitSmooth(points, color);
}

void Renderer::StrokeCircle(Vec2 centre, float radius, float width, Color color) {
    if (color.a <= 0) return;
    mesh.Clear();
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.AddRingSmooth(centre, radius, width, color);
    Submit(nullptr, false);
}

void Renderer::FillRoundedRect(const Rect& r, float radius, Color top, Color bottom, float outlineWidth,
                               Color outlineColor) {
    mesh.ClearClip();
    DrawRounded(r, view.CanvasTransform() * transform, radius, {top, bottom, r.y, r.y + r.h}, outlineWidth,
                outlineColor);
}

// The glow bitmap carries only a shape in its alpha, and the flat paint gives it colour. The quad
// is a square of twice the radius around the centre.
void Renderer::DrawGlow(Vec2 centre, float radius, Color color, bool additive) {
    SDL_Texture* t = GlowTexture();
    if (!t || color.a <= 0 || radius <= 0) return;
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    const DrawMesh::Paint paint = DrawMesh::Paint::Flat(color);
    mesh.SetPaint(paint);
    AddPictureQuad({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, &glowOutlines, paint);
    Submit(t, additive);
}

// Puts the visible particles into one mesh and submits once, so an effect costs a single texture
// change. The alpha argument fades the effect as a whole, as an interface group does; pixelSize is
// a full width, hence the half.
void Renderer::DrawParticles(const ParticleEffect& effect, float alpha) {
    SDL_Texture* t = GlowTexture();
    if (!t || effect.Count() == 0 || alpha <= 0) return;
    effect.Draw(particleScratch);
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    for (const auto& p : particleScratch) {
        if (p.color.a <= 0 || p.pixelSize <= 0) continue;
        Color c = p.color;
        c.a *= alpha;
        const float r = p.pixelSize * 0.5f;
        const DrawMesh::Paint paint = DrawMesh::Paint::Flat(c);
        mesh.SetPaint(paint);
        AddPictureQuad({p.point.x - r, p.point.y - r, 2 * r, 2 * r}, &glowOutlines, paint);
    }
    Submit(t, effect.Preset().additive);
}

void Renderer::DrawPicture(const Texture& picture, const Rect& r, Color tint, bool additive) {
    SDL_Texture* t = PictureTexture(picture);
    if (!t || tint.a <= 0) return;
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    const DrawMesh::Paint paint = DrawMesh::Paint::Flat(tint);
    mesh.SetPaint(paint);
    AddPictureQuad(r, PictureOutlines(picture), paint);
    Submit(t, additive);
}

// ---- textures ------------------------------------------------------------------------------

SDL_Texture* Renderer::MaskTexture(int radius, float outline, int& side, int& inset) {
    const int outlineQuarters = static_cast<int>(std::lround(outline * 4));
    const uint64_t key = (static_cast<uint64_t>(radius) << 32) | static_cast<uint32_t>(outlineQuarters);
    auto it = masks.find(key);
    if (it != masks.end()) {
        // Moves the entry to the front of the recency list; splice keeps the stored iterator
        // valid.
        maskLru.splice(maskLru.begin(), maskLru, it->second.lru);
        side = it->second.side;
        inset = it->second.inset;
        return it->second.texture;
    }
    while (masks.size() >= kMaxMasks && !maskLru.empty()) {
        auto victim = masks.find(maskLru.back());
        // The pending batch, or a recorded one, may still use the victim.
        Settle();
        SDL_DestroyTexture(victim->second.texture);
        masks.erase(victim);
        maskLru.pop_back();
    }
    DrawMasks::Rounded m = DrawMasks::RoundedRect(radius, static_cast<float>(outlineQuarters) / 4.0f);
    SDL_Texture* t = WhiteTexture(CreateTexture(SDL_PIXELFORMAT_ARGB8888, m.side, m.side), m.pixels, m.side, m.side);
    if (!t) return nullptr;
    maskLru.push_front(key);
    masks[key] = {t, m.side, m.inset, maskLru.begin()};
    side = m.side;
    inset = m.inset;
    return t;
}

SDL_Texture* Renderer::GlowTexture() {
    if (!glow) {
        const std::vector<uint32_t> pixels = DrawMasks::Glow(kGlowSide);
        glow = WhiteTexture(CreateTexture(SDL_PIXELFORMAT_ARGB8888, kGlowSide, kGlowSide), pixels, kGlowSide,
                            kGlowSide);
        // Computed from the same pixels as the texture, with the top byte as alpha. A failed
        // texture leaves glow null, so the next call tries again.
        glowOutlines = DrawMasks::VisibleOutlines(
            kGlowSide, kGlowSide,
            [&pixels](int x, int y) { return static_cast<int>(pixels[static_cast<size_t>(y) * kGlowSide + x] >> 24); });
    }
    return glow;
}

namespace {
DrawMasks::Outlines OutlinesOf(const Texture& picture) {
    const uint8_t* px = picture.pixels.data();
    const int w = picture.width;
    return DrawMasks::VisibleOutlines(picture.width, picture.height, [px, w](int x, int y) {
        return static_cast<int>(px[(static_cast<size_t>(y) * w + x) * 4 + 3]);
    });
}
}  // namespace

const DrawMasks::Outlines* Renderer::PictureOutlines(const Texture& picture) const {
    auto gpu = std::static_pointer_cast<PictureGpu>(picture.gpuCache);
    // The outlines count only if they describe the texture in use now. Callers therefore ask for
    // PictureTexture first, which brings both up to date; null makes AddPictureQuad draw the full
    // rectangle.
    if (!gpu || gpu->renderer != sdl || picture.gpuCacheVersion != picture.version) return nullptr;
    return &gpu->outlines;
}

void Renderer::AddPictureQuad(const Rect& r, const DrawMasks::Outlines* outlines, const DrawMesh::Paint& paint) {
    // With a gradient the more opaque end decides, so nothing that shows at either end is cut
    // away. An alpha of 0.5 becomes 128.
    const int alpha = static_cast<int>(std::lround(std::clamp(std::max(paint.top.a, paint.bottom.a), 0.0f, 1.0f) * 255));
    // The software raster truncates every vertex to a whole pixel and texel, so a cut corner
    // would move the picture there; it skips the pixels that show nothing by itself.
    const std::vector<Vec2>* outline = outlines && shortcuts && !softTarget ? outlines->For(alpha) : nullptr;
    if (!outline) {
        mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1);
        return;
    }
    // Nothing of the picture shows at this alpha.
    if (outline->empty()) return;
    mesh.AddOutlinedQuad(r.x, r.y, r.x + r.w, r.y + r.h, *outline);
}

// Returns the picture's texture by the cheapest way that works: the cached one if the version
// matches, the same texture with new pixels if the size matches, or a new texture. Null means an
// empty picture, missing pixels or a failed create, and callers then draw nothing of it.
SDL_Texture* Renderer::PictureTexture(const Texture& picture) {
    if (picture.Empty()) return nullptr;
    auto gpu = std::static_pointer_cast<PictureGpu>(picture.gpuCache);
    // Tested before EnsurePixels, so a picture whose memory copy was released is not loaded again
    // just to be drawn.
    if (gpu && gpu->renderer == sdl && !gpu->owner.expired() && gpu->texture &&
        picture.gpuCacheVersion == picture.version)
        return gpu->texture;
    if (!picture.EnsurePixels() ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height * 4)
        return nullptr;
    // Once a window's texture holds the picture, its copy in memory may go (one read from a
    // file is read again when needed). Headless runs and screenshots keep theirs.
    auto uploaded = [this, &picture] {
        if (!softTarget) picture.ReleasePixels();
    };
    if (gpu && gpu->renderer == sdl && gpu->texture && !gpu->owner.expired()) {
        // Same size: refresh the pixels in place.
        int w = 0, h = 0;
        SDL_QueryTexture(gpu->texture, nullptr, nullptr, &w, &h);
        if (w == picture.width && h == picture.height) {
            Settle();  // draws waiting with the old pixels
            SDL_UpdateTexture(gpu->texture, nullptr, picture.pixels.data(), picture.width * 4);
            // Read from the pixels in memory, so it must come before uploaded(), which may release
            // them.
            gpu->outlines = OutlinesOf(picture);
            picture.gpuCacheVersion = picture.version;
            uploaded();
            return gpu->texture;
        }
    }
    // The texture of another size goes below, with draws waiting that read it.
    if (gpu && gpu->renderer == sdl) Settle();
    SDL_Texture* t = CreateTexture(SDL_PIXELFORMAT_RGBA32, picture.width, picture.height);
    if (!t) {
        Log::Error("cannot create a texture for picture {}: {}", picture.name, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, picture.pixels.data(), picture.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    auto fresh = std::make_shared<PictureGpu>();
    fresh->texture = t;
    fresh->outlines = OutlinesOf(picture);
    fresh->owner = alive;
    fresh->renderer = sdl;
    // The list holds weak pointers for DropTextures to walk. Entries whose Texture has gone are
    // removed here, which keeps it from growing as pictures come and go.
    std::erase_if(pictures, [](auto& w) { return w.expired(); });
    pictures.push_back(fresh);
    // Replaces the Texture's reference to the old PictureGpu. That object's destructor destroys
    // the old texture once the local gpu ends too, which is the reason for the Settle above.
    picture.gpuCache = fresh;
    picture.gpuCacheVersion = picture.version;
    uploaded();
    return t;
}

// Returns the bitmap of one text run, in its fill or its outline form, or null if it cannot be
// made. Use the result before the next call, since that call may evict the entry.
const Renderer::CachedTexture* Renderer::RunTexture(const FontCache::Style& style, const FontCache::Run& run,
                                                    bool outline) {
    std::string& key = keyScratch;
    key.clear();
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    // The fill is keyed with outline 0, so labels that differ only in outline width share it.
    // Colour is not part of the key because it is applied by the vertices; a label that changes
    // colour keeps its bitmap.
    const int outlinePx = outline ? style.outline : 0;
    put(style.face), put(style.pixelSize), put(outlinePx);
    key.append(run.text);
    auto it = textTextures.find(key);
    if (it != textTextures.end()) {
        textLru.splice(textLru.begin(), textLru, it->second.lru);
        return &it->second;
    }
    SDL_Surface* s = fonts.RenderRun(style, run.text, outline);
    if (!s) return nullptr;
    SDL_Texture* t = nullptr;
    if (softTarget) {
        // Streaming, so the software raster can read it; in the one format it reads.
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
            t = CreateTexture(SDL_PIXELFORMAT_ARGB8888, argb->w, argb->h);
            if (t) SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch);
            SDL_FreeSurface(argb);
        }
    } else {
        t = SDL_CreateTextureFromSurface(sdl, s);
    }
    CachedTexture entry;
    entry.texture = t;
    entry.width = s->w;
    entry.height = s->h;
    entry.bytes = static_cast<size_t>(s->w) * s->h * 4;
    SDL_FreeSurface(s);
    if (!t) {
        Log::Error("cannot create a text texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // Evicts the least recently used runs until both the count and the bytes leave room. A 200 by
    // 40 run counts as 32,000 bytes. A run larger than the whole byte limit empties the cache and
    // is then stored all the same.
    while ((textTextures.size() >= kMaxTextTextures || textBytes + entry.bytes > kMaxTextTextureBytes) &&
           !textLru.empty()) {
        auto victim = textTextures.find(textLru.back());
        textBytes -= victim->second.bytes;
        Settle();
        SDL_DestroyTexture(victim->second.texture);
        textTextures.erase(victim);
        textLru.pop_back();
    }
    textLru.push_front(key);
    entry.lru = textLru.begin();
    textBytes += entry.bytes;
    return &(textTextures[key] = entry);
}

// ---- interface elements --------------------------------------------------------------------

void Renderer::NineSlice(const Rect& r, float cl, float ct, float cr, float cb, float ul, float vt, float ur,
                         float vb) {
    const float xs[4] = {r.x, r.x + cl, r.x + r.w - cr, r.x + r.w};
    const float ys[4] = {r.y, r.y + ct, r.y + r.h - cb, r.y + r.h};
    const float us[4] = {0, ul, 1 - ur, 1};
    const float vs[4] = {0, vt, 1 - vb, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            mesh.AddQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
}

// Draws the fill and then the outline over it, each by stretching a mask built at output size. The
// mesh clip is left as the caller set it, so DrawImage can cut the shape to its fill and
// FillRoundedRect clears the clip first.
void Renderer::DrawRounded(const Rect& r, const Affine2& layoutToOutput, float radius,
                           const DrawMesh::Paint& paint, float outlineWidth, Color outline) {
    if (r.w <= 0 || r.h <= 0) return;
    const float s = std::sqrt(std::fabs(layoutToOutput.Determinant()));
    if (s <= 0) return;
    const float maxRadius = std::min(r.w, r.h) * 0.5f;
    // The radius is limited to half the shorter side before scaling: 50 on an 80 by 40 rectangle
    // becomes 20, which at a scale of 1.5 is 30 output pixels.
    const int radiusOut = static_cast<int>(std::lround(std::clamp(radius, 0.0f, maxRadius) * s));
    const float outlineOut = std::max(0.0f, outlineWidth * s);
    // Set once for both passes, which relies on mesh.Clear keeping the transform.
    mesh.SetTransform(layoutToOutput);

    auto pass = [&](float outlinePx, const DrawMesh::Paint& p) {
        mesh.Clear();
        mesh.SetPaint(p);
        // A square fill needs no mask, so it can share a batch with other untextured draws.
        if (radiusOut == 0 && outlinePx == 0) {
            mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0);
            Submit(nullptr, false);
            return;
        }
        int side = 0, inset = 0;
        SDL_Texture* mask = MaskTexture(radiusOut, outlinePx, side, inset);
        if (!mask) return;
        // Corners keep their output size; a rectangle too small for them takes what fits.
        const float cx = std::min(static_cast<float>(inset) / s, r.w * 0.5f);
        const float cy = std::min(static_cast<float>(inset) / s, r.h * 0.5f);
        // The fraction follows the corner actually used, so a small rectangle crops the mask
        // instead of squeezing it. With s = 2, side 32 and inset 15 the corner is 7.5 units and u
        // is 0.47; in a rectangle 10 wide it is 5 units and u is 0.31.
        const float u = cx * s / static_cast<float>(side), v = cy * s / static_cast<float>(side);
        NineSlice(r, cx, cy, cx, cy, u, v, u, v);
        Submit(mask, false);
    };
    if (paint.top.a > 0 || paint.bottom.a > 0) pass(0, paint);
    if (outlineOut > 0 && outline.a > 0) pass(outlineOut, DrawMesh::Paint::Flat(outline));
}

// Turns a partial fill into convex pieces that the mesh clips against. With no fill method or a
// full amount the clip is cleared instead. The clip stays in the mesh, so the caller has to clear
// it after drawing.
void Renderer::SetFillClip(const Image& image, const Rect& r) {
    mesh.ClearClip();
    if (image.fillMethod == Image::FillMethod::None || image.fillAmount >= 1) return;
    const float f = std::clamp(image.fillAmount, 0.0f, 1.0f);
    std::vector<std::vector<Vec2>> pieces;
    auto box = [&](float x0, float y0, float x1, float y1) {
        pieces.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    };
    switch (image.fillMethod) {
        case Image::FillMethod::Horizontal:
            if (image.fillOrigin == Image::FillOrigin::Right)
                box(r.x + r.w * (1 - f), r.y, r.x + r.w, r.y + r.h);
            else
                box(r.x, r.y, r.x + r.w * f, r.y + r.h);
            break;
        case Image::FillMethod::Vertical:
            if (image.fillOrigin == Image::FillOrigin::Top)
                box(r.x, r.y, r.x + r.w, r.y + r.h * f);
            else
                box(r.x, r.y + r.h * (1 - f), r.x + r.w, r.y + r.h);
            break;
        case Image::FillMethod::Radial360: {
            // Wedges of at most 90 degrees, each a triangle reaching far past the rectangle.
            float start = 0;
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
            // The far edge of a 90 degree wedge lies about 0.7 times this distance from the
            // centre. That is still well beyond the rectangle's corners, so the wedge cuts only
            // along its two radii.
            const float reach = 2 * (r.w + r.h) + 1;
            // Clockwise on a y-down screen from the top: (sin, -cos).
            auto at = [&](float deg) {
                const float rad = deg * kPi / 180;
                return Vec2{c.x + std::sin(rad) * reach, c.y - std::cos(rad) * reach};
            };
            // A fill of 0.6 is 216 degrees and gives wedges of 0 to 90, 90 to 180 and 180 to 216
            // from the start. Counter-clockwise fills run the same steps with the sign reversed.
            for (float done = 0; done < total; done += 90) {
                const float a0 = start + sign * done, a1 = start + sign * std::min(total, done + 90);
                pieces.push_back({c, at(a0), at(a1)});
            }
            if (pieces.empty()) pieces.push_back({c, c, c});
            break;
        }
        case Image::FillMethod::None:
            break;
    }
    mesh.SetClip(std::move(pieces));
}

// Returns 52 points, 13 for each corner. With a radius of 0 each corner's points coincide and the
// shape is the plain rectangle.
std::vector<Vec2> Renderer::RoundedOutline(const Rect& r, float radius) {
    const float rad = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    constexpr int kSteps = 12;  // per quarter turn
    std::vector<Vec2> outline;
    outline.reserve(4 * (kSteps + 1));
    const Vec2 centres[4] = {{r.x + r.w - rad, r.y + rad},
                             {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad},
                             {r.x + rad, r.y + rad}};
    // Clockwise on a y-down screen, from the top-right corner's top.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= kSteps; ++i) {
            const float a = (-90.0f + 90.0f * (c + static_cast<float>(i) / kSteps)) * kPi / 180;
            outline.push_back({centres[c].x + std::cos(a) * rad, centres[c].y + std::sin(a) * rad});
        }
    return outline;
}

// Works out colour, fitted rectangle and fill clip, then draws either a rounded shape or the
// picture. The fitting comes before the gradient and the clip, because both are measured on the
// rectangle that is really drawn. Each way out after SetFillClip clears the clip.
void Renderer::DrawImage(const Image& image, const RectLayout::Placement& placement, Color tint) {
    if (image.fillMethod != Image::FillMethod::None && image.fillAmount <= 0) return;
    Color color = Mul(image.color, tint);
    color.a *= placement.alpha;
    Color outline = image.outlineColor;
    outline.a *= placement.alpha * tint.a;
    if (color.a <= 0 && (outline.a <= 0 || image.outlineWidth <= 0)) return;
    Rect r = placement.rect;
    const Affine2 toOutput = view.CanvasTransform() * placement.toCanvas;
    const bool hasPicture = image.picture && !image.picture->Empty();
    if (hasPicture && image.preserveAspect) {
        const float pa = static_cast<float>(image.picture->width) / static_cast<float>(image.picture->height);
        // Fits the picture inside the rectangle and centres it. A 200 by 100 picture has a ratio
        // of 2: in a 300 by 100 rectangle it becomes 200 wide, moved 50 right; in 100 by 100 it
        // becomes 50 high, moved 25 down.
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
    if (image.gradient)
        paint = {Mul(image.gradientTop, color), Mul(image.gradientBottom, color), r.y, r.y + r.h};
    SetFillClip(image, r);
    if (!hasPicture) {
        DrawRounded(r, toOutput, image.cornerRadius, paint, image.outlineWidth, outline);
        mesh.ClearClip();
        return;
    }
    SDL_Texture* t = PictureTexture(*image.picture);
    if (!t) {
        mesh.ClearClip();
        return;
    }
    // A rounded picture (a profile photo in a round frame): cut to the rounded shape, a convex
    // polygon, where no fill has set its own cut.
    if (image.cornerRadius > 0 && image.fillMethod == Image::FillMethod::None)
        mesh.SetClip({RoundedOutline(r, image.cornerRadius)});
    mesh.Clear();
    mesh.SetTransform(toOutput);
    mesh.SetPaint(paint);
    const float pw = static_cast<float>(image.picture->width), ph = static_cast<float>(image.picture->height);
    // A border takes precedence over repetition, and only the plain case uses the visible outline
    // to trim the quad.
    if (image.border.Any()) {
        // Corners keep their size in canvas pixels (one picture pixel each), shrunk to fit.
        const Image::Border& b = image.border;
        // Borders of 20 and 20 in a rectangle 30 wide give 0.75, so each is drawn 15 wide. The
        // texture fractions stay whole, so here the corner is squeezed rather than cropped.
        const float kx = std::min(1.0f, r.w / std::max(b.left + b.right, 1e-6f));
        const float ky = std::min(1.0f, r.h / std::max(b.top + b.bottom, 1e-6f));
        NineSlice(r, b.left * kx, b.top * ky, b.right * kx, b.bottom * ky, b.left / pw, b.top / ph,
                  b.right / pw, b.bottom / ph);
    } else if (image.textureOffset != Vec2{0, 0} || image.textureScale != Vec2{1, 1}) {
        const Vec2 o = image.textureOffset, sc = image.textureScale;
        mesh.AddRepeatingQuad(r.x, r.y, r.x + r.w, r.y + r.h, o.x, o.y, o.x + sc.x, o.y + sc.y);
    } else {
        AddPictureQuad(r, PictureOutlines(*image.picture), paint);
    }
    Submit(t, image.additive);
    mesh.ClearClip();
}

Renderer::Label Renderer::LabelOf(const Text& text) {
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

// Draws text in a placement: choose a pixel size, shrink it if best fit asks for that, lay the
// text out, then draw outlines and fills as textured quads. Layout works in raster pixels, k of
// them per unit of the node, and dividing by k brings positions back.
void Renderer::DrawLabel(std::string_view text, const Label& label, const RectLayout::Placement& placement) {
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
    style.outline =
        label.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(label.outlineWidth * k))) : 0;
    style.tabularDigits = label.tabularDigits;
    style.lineSpacing = label.lineSpacing;
    FontCache::Box box{r.w * k, r.h * k, label.wrap, label.hAlign, label.vAlign};

    if (label.bestFit) {
        auto fits = [&](int px) {
            FontCache::Style s = style;
            s.pixelSize = px;
            const auto& l = fonts.CachedLayout(s, text, box);
            // Half a pixel of slack absorbs rounding in the box size. Wrapped text is judged by
            // its height alone, since its width is governed by the wrapping.
            return l.size.y <= box.height + 0.5f && (label.wrap || l.size.x <= box.width + 0.5f);
        };
        if (!fits(style.pixelSize)) {
            int lo = std::max(1, static_cast<int>(std::lround(label.minFontSize * k))), hi = style.pixelSize;
            while (lo < hi) {
                // Rounds up so that the range shrinks on each step. With lo = 14 and hi = 15 it
                // tries 15 and ends either way; rounding down would pick 14 and, if that fits,
                // repeat forever. The minimum size is accepted without a test of its own when
                // nothing larger fits.
                const int mid = (lo + hi + 1) / 2;
                if (fits(mid))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            style.pixelSize = lo;
        }
    }

    // Fetched after the search because the style's pixel size may have changed, and because the
    // search itself goes through the same cache.
    const FontCache::Layout& layout = fonts.CachedLayout(style, text, box);
    // Drawing the runs lays out nothing else, so the cached layout stays put meanwhile.
    const std::vector<FontCache::Run>& runs = layout.runs;
    const Affine2 toOutput = view.CanvasTransform() * placement.toCanvas;
    // Unscaled and unrotated: put every bitmap on whole output pixels, one texel per pixel.
    const bool pixelExact = toOutput.b == 0 && toOutput.c == 0 && std::fabs(toOutput.a - k) < 1e-4f &&
                            std::fabs(toOutput.d - k) < 1e-4f;
    auto drawPass = [&](bool outlinePass, Color color) {
        if (color.a <= 0) return;
        // The outline bitmap starts further out than the fill by the outline width, so it is moved
        // back by that much to line up with the glyphs.
        const float shift = outlinePass ? static_cast<float>(style.outline) : 0.0f;
        for (const auto& run : runs) {
            const CachedTexture* t = RunTexture(style, run, outlinePass);
            if (!t || !t->texture) continue;
            mesh.Clear();
            mesh.ClearClip();
            mesh.SetPaint(DrawMesh::Paint::Flat(color));
            const Vec2 local{r.x + (run.x - shift) / k, r.y + (run.y - shift) / k};
            if (pixelExact) {
                const Vec2 o = toOutput.Apply(local);
                // Rounding the origin and using the bitmap's own size maps texels one to one, so
                // linear filtering does not blur the text.
                const float x = std::round(o.x), y = std::round(o.y);
                mesh.SetTransform({});
                mesh.AddQuad(x, y, x + static_cast<float>(t->width), y + static_cast<float>(t->height), 0, 0,
                             1, 1);
            } else {
                mesh.SetTransform(toOutput);
                mesh.AddQuad(local.x, local.y, local.x + static_cast<float>(t->width) / k,
                             local.y + static_cast<float>(t->height) / k, 0, 0, 1, 1);
            }
            Submit(t->texture, false);
        }
    };
    // All outlines go first, so the outline of one run does not cover the letters of a
    // neighbouring run.
    if (style.outline > 0) drawPass(true, label.outlineColor);
    drawPass(false, label.color);
}

}  // namespace bs
