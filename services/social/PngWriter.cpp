/*
 * Writes a PNG into a string: signature, header chunk, one data chunk and end chunk. Encode first
 * lays out the rows, then wraps them as a zlib stream, and Chunk adds length and checksum around
 * each part.
 */
#include "services/social/PngWriter.h"

#include <array>
#include <stdexcept>

namespace bs {

namespace {

// The table holds the effect of eight shift steps for each byte value, so the loop takes a byte at
// a time.
uint32_t Crc(const std::string& data, size_t from) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = from; i < data.size(); ++i) c = table[(c ^ uint8_t(data[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void Put32(std::string& out, uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so it starts here.
    size_t start = out.size();
    out += type;
    out += data;
    Put32(out, Crc(out, start));
}

}  // namespace

std::string PngWriter::Encode(int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * height * 3)
        throw std::invalid_argument("picture size does not match its pixels");
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter type none
        raw.append(reinterpret_cast<const char*>(rgb.data()) + size_t(y) * width * 3, size_t(width) * 3);
    }
    std::string z = "\x78\x01";
    // The two sums form the Adler-32 of the unpacked bytes, filter bytes included, that ends a
    // zlib stream.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        // A stored block has a 16-bit length. A 200 by 200 picture has 200 * 601 = 120200 raw
        // bytes and needs two blocks, 65535 and 54665.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xff);
        z += char(n >> 8);
        z += char(~n & 0xff);
        z += char((~n >> 8) & 0xff);
        z.append(raw, pos, n);
        pos += n;
        if (last) break;
    }
    Put32(z, (b << 16) | a);

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<uint32_t>(width));
    Put32(ihdr, static_cast<uint32_t>(height));
    ihdr += char(8);  // bit depth
    ihdr += char(2);  // RGB
    ihdr += std::string(3, '\0');
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

}  // namespace bs
