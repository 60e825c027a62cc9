#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/Texture.h"

using namespace bs;

namespace {

TEST(UiTexture, LoadsAPngAsRgbaInMemoryOrder) {
    const std::string path = (std::filesystem::temp_directory_path() / "bs_ui_texture_test.png").string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    auto* px = static_cast<uint32_t*>(s->pixels);
    px[0] = SDL_MapRGBA(s->format, 255, 60, 172, 255);  // magenta, opaque
    px[1] = SDL_MapRGBA(s->format, 43, 210, 255, 128);  // cyan, half
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);

    auto tex = Texture::LoadFile(path);
    std::filesystem::remove(path);
    ASSERT_EQ(tex->width, 2);
    ASSERT_EQ(tex->height, 1);
    ASSERT_EQ(tex->pixels.size(), 8u);
    EXPECT_EQ(tex->PixelAt(0, 0), 0xFF3CACFFu);
    EXPECT_EQ(tex->PixelAt(1, 0), 0x2BD2FF80u);
    EXPECT_EQ(tex->pixels[4], 43);  // R first in memory
    EXPECT_EQ(tex->PixelAt(2, 0), 0u);
}

TEST(UiTexture, AMissingFileIsAnErrorNamingIt) {
    try {
        Texture::LoadFile("/nonexistent/arrow_left.png");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/arrow_left.png"), std::string::npos);
    }
}

TEST(UiTexture, EditingPixelsBumpsTheVersionTheRendererWatches) {
    auto tex = Texture::Solid(3, 2, 255, 255, 255, 255);
    EXPECT_EQ(tex->PixelAt(2, 1), 0xFFFFFFFFu);
    const uint64_t before = tex->version;
    tex->SetPixel(1, 1, 1, 2, 3, 4);
    tex->Touch();
    EXPECT_EQ(tex->PixelAt(1, 1), 0x01020304u);
    EXPECT_GT(tex->version, before);
    EXPECT_TRUE(Texture(0, 5).Empty());
}

}  // namespace
