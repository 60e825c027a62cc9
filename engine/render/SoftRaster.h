#pragma once
#include <SDL_render.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace bs {

// Draws the renderer's triangle batches straight into an RGBA32 surface, for the off-screen
// frame (headless runs, screenshots). SDL's software renderer fills every blended triangle
// through a temporary surface of its whole bounding box, then blits that box: a thin edge
// strip or a full-canvas gradient costs its box, twice over, plus an allocation. Here each
// triangle touches only its own pixels, once.
//
// The same rules as SDL's software path, so the picture does not change: vertices snap to a
// sixteenth of a pixel, a pixel is drawn when its centre lies inside (the top-left rule on shared
// edges, so neighbouring triangles of one shape neither overlap nor leave a gap), colours and
// texture coordinates are interpolated across the triangle, pictures are sampled at the nearest
// texel and multiplied by the vertex colour, and the blend is SDL's (blend: src·a + dst·(1-a);
// add: src·a + dst).
//
// A large batch is split into bands of rows drawn at once by a few helper threads; the bands do
// not overlap and each keeps the batch's order, so the picture is the same as from one thread.
class SoftRaster {
public:
    struct Target {
        uint8_t* pixels = nullptr;  // R, G, B, A bytes
        int pitch = 0;
        int width = 0, height = 0;
    };
    struct Source {
        const uint8_t* pixels = nullptr;
        int pitch = 0;
        int width = 0, height = 0;
        bool bgra = false;  // SDL_PIXELFORMAT_ARGB8888 (B, G, R, A bytes), else R, G, B, A bytes
    };

    // threads: how many draw a large batch (the caller's included); 0 picks from the machine.
    explicit SoftRaster(int threads = 0);
    ~SoftRaster();
    SoftRaster(const SoftRaster&) = delete;
    SoftRaster& operator=(const SoftRaster&) = delete;

    // Triangles from `indices` (three a triangle), inside `clip` (null: the whole target).
    void Draw(const Target& target, const SDL_Rect* clip, const Source* texture, bool additive,
              const SDL_Vertex* vertices, const int* indices, int indexCount);

    int Threads() const { return static_cast<int>(helpers.size()) + 1; }

private:
    struct Job {
        Target target;
        SDL_Rect area{};
        const Source* texture = nullptr;
        bool additive = false;
        const SDL_Vertex* vertices = nullptr;
        const int* indices = nullptr;
        int indexCount = 0;
    };
    static void DrawArea(const Job& job, const SDL_Rect& area);
    SDL_Rect Band(int i) const;
    void Help(int index);

    std::vector<std::thread> helpers;
    std::mutex lock;
    std::condition_variable wake, done;
    Job job;
    uint64_t generation = 0;
    int pending = 0;
    bool stopping = false;
};

}  // namespace bs
