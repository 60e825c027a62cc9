#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bs {

// A picture in memory: RGBA8, rows top to bottom, no padding (width * 4 bytes per row).
// The renderer keeps its own copy (an SDL texture) in gpuCache and rebuilds it whenever
// version changes; code that edits pixels calls Touch().
//
// A picture read from a file may let go of its pixels once a window's texture holds them
// (ReleasePixels) and reads them again when something needs them (EnsurePixels: another
// renderer, a screenshot, a window whose textures were lost). Its content stays the same, so
// its version does not change.
class Texture {
public:
    int width = 0;
    int height = 0;
    mutable std::vector<uint8_t> pixels;  // empty while let go (see ReleasePixels)
    std::string name;                     // the file or the generator, for messages

    // Renderer-side state; the renderer owns what it stores here.
    mutable std::shared_ptr<void> gpuCache;
    mutable uint64_t gpuCacheVersion = 0;  // the version the cache was built from
    uint64_t version = 1;

    Texture() = default;
    Texture(int w, int h);  // transparent black

    void Touch() { ++version; }
    bool Empty() const { return width <= 0 || height <= 0; }

    // Lets go of the pixels when the picture can read them again from its file, unedited;
    // false (keeping them) for a picture made or changed in memory.
    bool ReleasePixels() const;
    // Makes sure the pixels are there, reading them from the file if they were let go. False
    // (logged) when the file no longer gives the same picture.
    bool EnsurePixels() const;
    bool PixelsReleased() const { return pixels.empty() && !Empty() && !sourceFile.empty(); }

    // One pixel as 0xRRGGBBAA (for tests and tools); out of range reads 0.
    uint32_t PixelAt(int x, int y) const;
    void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Loads a PNG (or anything SDL2_image reads) and converts it to RGBA32. Throws
    // std::runtime_error naming the file and SDL_image's reason when it cannot.
    static std::shared_ptr<Texture> LoadFile(const std::string& path);
    // A picture decoded from the bytes of an image file (a download). Bytes that are no image
    // give an empty picture named `name`, so a caller may show it without checking.
    static std::shared_ptr<Texture> FromImageBytes(const std::string& bytes, const std::string& name);
    // A solid colour, e.g. a 1x1 white picture.
    static std::shared_ptr<Texture> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

private:
    std::string sourceFile;             // set by LoadFile: where the pixels can be read again
    uint64_t sourceVersion = 0;         // the version that matches the file (edits make it differ)
    mutable bool rereadFailed = false;  // said once in the log, not tried again every frame
};

}  // namespace bs
