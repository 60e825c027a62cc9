/*
 * Makes pictures by decoding through SDL_image or by filling in one colour, and manages when their
 * pixel bytes are in memory. Both decoders convert to RGBA32 and copy row by row into a tightly
 * packed vector. Only LoadFile records sourceFile and sourceVersion, so only its pictures can drop
 * their pixels and get them back. PixelAt and SetPixel go through EnsurePixels first, which calls
 * LoadFile again for a dropped picture and takes over the new vector.
 */
#include "engine/core/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <stdexcept>

#include "engine/core/Log.h"

namespace bs {

// A negative size counts as 0 for the buffer, while width and height keep the values given, so
// Empty() holds and no pixel is in range.
Texture::Texture(int w, int h)
    : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4, 0) {}

uint32_t Texture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !EnsurePixels()) return 0;
    // Index of the first of the pixel's four bytes: with width 10, (3, 2) gives (2 * 10 + 3) * 4 =
    // 92.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Texture::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width || y >= height || !EnsurePixels()) return;
    // version starts at 1 and Touch only raises it, so 0 cannot match it and ReleasePixels will
    // refuse to drop the edit.
    sourceVersion = 0;  // no longer the file's picture
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

bool Texture::ReleasePixels() const {
    if (sourceFile.empty() || version != sourceVersion || pixels.empty()) return false;
    // Swapped with an empty vector: clear() would keep the capacity.
    std::vector<uint8_t>().swap(pixels);
    return true;
}

bool Texture::EnsurePixels() const {
    if (!PixelsReleased()) return true;
    if (rereadFailed) return false;
    // Set before the attempt so that both failing exits leave it set; only a successful read
    // clears it.
    rereadFailed = true;
    try {
        std::shared_ptr<Texture> again = LoadFile(sourceFile);
        if (again->width != width || again->height != height) {
            Log::Error("picture {} changed on disk ({}x{}, was {}x{}); it is not drawn", sourceFile,
                       again->width, again->height, width, height);
            return false;
        }
        pixels = std::move(again->pixels);
        rereadFailed = false;
        return true;
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return false;
    }
}

std::shared_ptr<Texture> Texture::FromImageBytes(const std::string& bytes, const std::string& name) {
    auto picture = std::make_shared<Texture>();
    picture->name = name;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close rw itself, also when decoding fails.
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) return picture;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return picture;
    picture->width = rgba->w;
    picture->height = rgba->h;
    picture->pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    // An SDL row may be padded (pitch larger than width * 4), so one copy of the whole block could
    // skew the picture.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(picture->pixels.data() + static_cast<size_t>(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    picture->Touch();
    return picture;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) throw std::runtime_error("cannot load picture " + path + ": " + IMG_GetError());
    // RGBA32 is R,G,B,A in memory order whatever the machine's byte order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) throw std::runtime_error("cannot convert picture " + path + ": " + SDL_GetError());
    auto tex = std::make_shared<Texture>(rgba->w, rgba->h);
    tex->name = path;
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&tex->pixels[y * row], src + static_cast<size_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    tex->sourceFile = path;
    // Equal until the first Touch; from then on ReleasePixels keeps the pixels.
    tex->sourceVersion = tex->version;
    return tex;
}

std::shared_ptr<Texture> Texture::Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto tex = std::make_shared<Texture>(w, h);
    tex->name = "solid";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tex->SetPixel(x, y, r, g, b, a);
    return tex;
}

}  // namespace bs
