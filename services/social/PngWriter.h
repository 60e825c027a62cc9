#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bs {

// Minimal PNG encoder for 8-bit RGB pictures (stored deflate blocks: no compression needed for
// the few small pictures social-dev makes).
class PngWriter {
public:
    static std::string Encode(int width, int height, const std::vector<uint8_t>& rgb);
};

}  // namespace bs
