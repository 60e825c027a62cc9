#pragma once
#include <cstdint>
#include <memory>

namespace bs {

class Texture;

// The picture of a player without a social-network picture (a guest): a mirrored five-by-five
// pattern in one of the stage's accent colours on deep indigo, both drawn from a seed (the
// account's digest), so a player looks the same on every screen and every start.
class GuestPicture {
public:
    static constexpr int size = 150;  // pixels, square
    static std::shared_ptr<Texture> For(uint32_t seed);
};

}  // namespace bs
