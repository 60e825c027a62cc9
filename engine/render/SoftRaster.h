#pragma once
#include <SDL_render.h>

#include <atomic>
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
// While deferring (the renderer's frame), Draw and Copy only record: Finish draws the whole list
// at once, split into bands of rows that the threads take in turn, each band through every
// recorded batch in order. The bands do not overlap, so every pixel sees the batches in the order
// they came and the picture is the same as from one thread drawing each at once; the frame pays
// one handover instead of one a batch, and small batches are shared too. Whatever reads or
// changes the target or a recorded source in between (a readback, a texture's update) calls
// Finish first; a batch for another target finishes the list by itself.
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
    // How a layer cache's picture (R, G, B, A bytes) goes onto the target: premultiplied over
    // it, or added at a strength.
    enum class Blend { Premultiplied, Additive };

    // threads: how many draw (the caller's included); 0 takes BS_RASTER_THREADS from the
    // environment when set, else MachineThreads().
    explicit SoftRaster(int threads = 0);
    ~SoftRaster();
    SoftRaster(const SoftRaster&) = delete;
    SoftRaster& operator=(const SoftRaster&) = delete;

    // Triangles from `indices` (three a triangle), inside `clip` (null: the whole target).
    void Draw(const Target& target, const SDL_Rect* clip, const Source* texture, bool additive,
              const SDL_Vertex* vertices, const int* indices, int indexCount);
    // The picture's pixels from (fromX, fromY) onto `to` of the target: premultiplied,
    // out = src + dst·(1 - src alpha); additive, out = dst + src·strength/255 (alpha kept).
    void Copy(const Target& target, const SDL_Rect& to, const Source& picture, int fromX, int fromY,
              Blend blend, uint8_t strength = 255);

    // On: Draw and Copy record until Finish. Off (the default) finishes and draws each at once.
    void Defer(bool on);
    bool Deferring() const { return deferring; }
    // Draws everything recorded; the sources may change once it returns.
    void Finish();

    int Threads() const { return static_cast<int>(helpers.size()) + 1; }
    // A thread a core this process may use, the caller's included, but at most 8: beyond that
    // the bands grow thin and the memory, not the cores, sets the pace.
    static int MachineThreads();

private:
    struct Op {
        SDL_Rect area{};  // where it may draw: its clip and reach inside the target
        bool copy = false;
        bool additive = false;
        bool textured = false;
        Source source;  // the batch's texture or the copied picture
        // a batch: its triangles in the shared lists
        int vertexBase = 0, firstIndex = 0, triangles = 0, firstChunk = 0;
        // a copy: where `area` starts in the picture, and how
        int fromX = 0, fromY = 0;
        Blend blend = Blend::Premultiplied;
        uint8_t strength = 255;
    };
    // The rows a run of kChunk consecutive triangles may touch, so a band skips the runs that
    // cannot reach it without looking at each triangle.
    struct Chunk {
        int y0, y1;
    };
    static constexpr int kChunk = 32;

    void Record(const Target& target, const Op& op);
    void DrawBand(const SDL_Rect& band) const;
    void DrawOp(const Op& op, const SDL_Rect& area) const;
    void CopyRows(const Op& op, const SDL_Rect& area) const;
    // Takes bands of the given round until none is left; false when it was another round's.
    void TakeBands(uint64_t round);
    void Help();

    bool deferring = false;
    Target target{};
    std::vector<Op> ops;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Chunk> chunks;
    SDL_Rect reach{};  // the rows and columns the recorded ops may touch
    long reachPixels = 0;

    // The round being drawn: its bands of rows, taken in turn by the helpers and the caller.
    std::vector<std::thread> helpers;
    std::mutex lock;
    std::condition_variable wake, done;
    uint64_t round = 0;  // bumped for each shared Finish
    bool stopping = false;
    int bandRows = 0;
    // Read without the lock: a helper late for a round may look at it while the next is set up.
    std::atomic<int> bandCount{0};
    std::atomic<uint64_t> next{0};  // the round in the high half, the next band in the low
    std::atomic<int> finished{0};   // bands of the round drawn
};

}  // namespace bs
