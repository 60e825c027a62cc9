/*
 * Composes one frame by fitting the view to the output and painting the backdrop, then drawing the
 * stage sorted by order, then the interface. The view is refitted first because the parts share it
 * by reference. Meshes gather in the batcher, so a change of clip or counted layer flushes it
 * first. With software deferral on, the raster keeps a list that is drawn as DrawFrame returns.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraSystem.h"
#include "engine/render/SoftRaster.h"
#include "engine/render/StageDrawable.h"

namespace bs {

namespace {

const Color kBackgroundTop = Color::Hex(0x140A2E);
const Color kBackgroundBottom = Color::Hex(0x2B1656);

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, FontCache& fontCache, SDL_Surface* softwareTarget,
                   int rasterThreads)
    : sdl(renderer),
      fonts(fontCache),
      batcher(renderer, softwareTarget, rasterThreads, view, coverage),
      textures(renderer, softwareTarget != nullptr, fontCache, batcher),
      painter(batcher, textures, view, softwareTarget != nullptr),
      interfaceDrawer(renderer, batcher, textures, painter, fontCache, view) {
    int w = 0, h = 0;
    // If the size query fails, the view keeps its default of 1920x1080 at scale 1.
    if (SDL_GetRendererOutputSize(sdl, &w, &h) == 0) view = RendererView::Fit(w, h);
}

// ---- frame ---------------------------------------------------------------------------------

void Renderer::DrawFrame(const Engine& engine) {
    // On the software target the frame's batches are recorded and drawn in one go at its end.
    struct Deferred {
        SoftRaster* raster;
        ~Deferred() {
            // Defer(false) draws the recorded list; in a destructor, it also runs when a drawing
            // step throws.
            if (raster) raster->Defer(false);
        }
    } deferred{deferSoftware ? batcher.Raster() : nullptr};
    BeginFrame();
    // Recording starts only after BeginFrame, because SDL's clear does not go through the raster's
    // list and could not keep its order among recorded batches.
    if (deferred.raster) deferred.raster->Defer(true);
    SetClipToCanvas(true);
    DrawStage(engine);
    DrawInterface(*engine.Root());
    SetClipToCanvas(false);
}

void Renderer::BeginFrame() {
    batcher.Settle();  // the clear below lands on the surface at once
    SetLayer("background");
    int w = 0, h = 0;
    // On failure the last known size stands in.
    if (SDL_GetRendererOutputSize(sdl, &w, &h) != 0) w = view.outputWidth, h = view.outputHeight;
    view = RendererView::Fit(w, h);
    painter.ResetTransform();
    SDL_RenderSetClipRect(sdl, nullptr);
    // The bars take the gradient's end colours, so a letterboxed window reads as one backdrop.
    SDL_SetRenderDrawColor(sdl, 0x14, 0x0A, 0x2E, 255);
    SDL_RenderClear(sdl);
    // Output pixels: 1920x1200 gives scale 1 and offset 60, so the gradient runs from 60 to 1140.
    const float top = view.offset.y, bottom = view.offset.y + RendererView::kCanvasHeight * view.scale;
    DrawMesh& mesh = batcher.Mesh();
    mesh.Clear();
    mesh.SetTransform({});
    mesh.SetPaint(DrawMesh::Paint::Flat(kBackgroundBottom));
    mesh.AddQuad(0, bottom, static_cast<float>(w), static_cast<float>(h) + 1, 0, 0, 0, 0);
    mesh.SetPaint({kBackgroundTop, kBackgroundBottom, top, bottom});
    // Full output width, not canvas width: at 2560x1080 the 320-pixel side bars continue the
    // gradient.
    mesh.AddQuad(0, top, static_cast<float>(w), bottom, 0, 0, 0, 0);
    // Opaque: a rasteriser need not read what it covers.
    batcher.Submit(nullptr, false, true);
}

void Renderer::SetClipToCanvas(bool on) {
    // Pending batches must be drawn under the clip they were made for.
    batcher.Flush();
    if (!on) {
        SDL_RenderSetClipRect(sdl, nullptr);
        return;
    }
    SDL_Rect clip{static_cast<int>(std::floor(view.offset.x)), static_cast<int>(std::floor(view.offset.y)),
                  static_cast<int>(std::ceil(RendererView::kCanvasWidth * view.scale)),
                  static_cast<int>(std::ceil(RendererView::kCanvasHeight * view.scale))};
    SDL_RenderSetClipRect(sdl, &clip);
}

void Renderer::DrawStage(const Engine& engine) {
    Camera* camera = Camera::Main(engine);
    // Without an active main camera the stage stays empty, but DrawFrame still draws the
    // interface.
    if (!camera || !camera->node || !camera->node->ActiveInHierarchy()) return;
    using Item = StageItem;
    std::vector<Item>& items = stageItems;
    items.clear();
    // Only what is active in the hierarchy is drawn; a disabled behaviour is skipped too.
    struct Walk {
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
                // ActiveSelf is enough here, as the ancestors were checked on the way down and the
                // camera's node by ActiveInHierarchy.
                if (c->ActiveSelf() && !c->IsDestroyed()) Collect(*c, out);
            }
        }
    };
    Walk::Collect(*camera->node, items);
    // Stability keeps tree order among equals: a sprite at 0, particles, then a sprite at -1 draw
    // as -1, sprite, particles.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.order < b.order; });
    for (auto& item : items) {
        // A transform left by the previous item must not move this one.
        painter.ResetTransform();
        if (coverage.Counting()) {
            if (!item.drawable) {
                SetLayer("particles");
            } else {
                int status = 0;
                const char* mangled = typeid(*item.drawable).name();
                // The demangled name is malloc'd, hence the free below; on failure it is null and
                // the mangled name serves.
                char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
                SetLayer(status == 0 && name ? name : mangled);
                std::free(name);
            }
        }
        if (item.drawable)
            item.drawable->Draw(*this, *camera);
        else
            painter.DrawParticles(*item.particles);
        batcher.HandOver();
    }
    painter.ResetTransform();
}

void Renderer::DrawInterface(const Node& root) {
    SetLayer("interface");
    interfaceDrawer.Draw(root);
}

void Renderer::SetLayer(const char* name) {
    // Returning before the flush keeps layer changes from splitting batches when nothing is
    // counted.
    if (!coverage.Counting()) return;
    batcher.Flush();  // what is batched so far belongs to the layer before
    coverage.Enter(name);
}

}  // namespace bs
