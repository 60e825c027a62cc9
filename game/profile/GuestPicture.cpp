#include "profile/GuestPicture.h"

#include "engine/core/Texture.h"

namespace bs {

namespace {
struct Rgb {
    uint8_t r, g, b;
};
// The accents: magenta, cyan, lime, gold, violet.
constexpr Rgb accents[] = {
    {0xFF, 0x3C, 0xAC}, {0x2B, 0xD2, 0xFF}, {0x7C, 0xFF, 0x6B}, {0xFF, 0xD2, 0x3F}, {0x9B, 0x6B, 0xFF}};
constexpr Rgb ground{0x2B, 0x16, 0x56};
constexpr int cells = 5;
}  // namespace

std::shared_ptr<Texture> GuestPicture::For(uint32_t seed) {
    // The digest's low bits are well mixed already; one more round spreads them over the pattern.
    uint32_t bits = seed * 2654435761u;
    bits ^= bits >> 15;
    const Rgb ink = accents[(seed >> 24) % 5];
    // Fifteen cells decide the left three columns; the right two mirror them.
    bool on[cells][cells] = {};
    int lit = 0;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < 3; ++x) {
            on[y][x] = on[y][cells - 1 - x] = (bits >> (y * 3 + x)) & 1u;
            lit += on[y][x];
        }
    if (lit == 0) on[2][2] = true;  // never an empty face

    auto picture = std::make_shared<Texture>(size, size);
    picture->name = "guest picture";
    constexpr int margin = 30;  // the pattern stays inside a round frame
    constexpr int cell = (size - 2 * margin) / cells;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = (x - margin) / cell;
            const int cy = (y - margin) / cell;
            const bool inside = x >= margin && y >= margin && cx < cells && cy < cells;
            const Rgb& c = inside && on[cy][cx] ? ink : ground;
            picture->SetPixel(x, y, c.r, c.g, c.b, 255);
        }
    picture->Touch();
    return picture;
}

}  // namespace bs
