/*
 * Checks how textures are loaded, edited and stripped of their pixels to save memory. A texture
 * read from a file can drop its pixels and read them back when they are next needed; one made or
 * edited in memory must keep them, since no file could restore them. The tests write small PNGs to
 * the temp directory with SDL, then compare pixels, the version counter and the results of
 * releasing and restoring.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Texture.h"

using namespace bs;

namespace {

TEST(UiTexture, LoadsAPngAsRgbaInMemoryOrder) {
    const std::string path = (std::filesystem::temp_directory_path() / "bs_ui_texture_test.png").string();
    // The source surface is ARGB, so the check of R first in memory does not depend on the
    // surface's own layout.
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
    // PixelAt packs a pixel as 0xRRGGBBAA: 255, 60, 172, 255 become FF, 3C, AC, FF.
    EXPECT_EQ(tex->PixelAt(0, 0), 0xFF3CACFFu);
    EXPECT_EQ(tex->PixelAt(1, 0), 0x2BD2FF80u);
    EXPECT_EQ(tex->pixels[4], 43);  // R first in memory
    // With a width of 2, x = 2 is just outside the picture and reads as 0.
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

// A 3x2 PNG of distinct pixels in the temp directory, removed with the fixture.
class FilePicture : public ::testing::Test {
protected:
    // The test's name is part of the path, so tests of this fixture running side by side do not
    // overwrite each other's file.
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("bs_file_picture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
            .string();
    void SetUp() override { Write(3, 2); }
    void TearDown() override { std::filesystem::remove(path); }
    // Red encodes the column and green the row: pixel (2, 1) is 80, 100, 200, 255, which PixelAt
    // gives as 0x5064C8FF. A mix-up of rows and columns would therefore show.
    void Write(int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * w + x] =
                    SDL_MapRGBA(s->format, static_cast<Uint8>(40 * x), static_cast<Uint8>(100 * y), 200, 255);
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    }
};

TEST_F(FilePicture, LetsGoOfItsPixelsAndReadsTheSameOnesBack) {
    auto tex = Texture::LoadFile(path);
    // Copied first, because releasing empties the texture's own vector.
    const std::vector<uint8_t> original = tex->pixels;
    const uint64_t version = tex->version;
    ASSERT_TRUE(tex->ReleasePixels());
    EXPECT_TRUE(tex->pixels.empty());
    EXPECT_TRUE(tex->PixelsReleased());
    EXPECT_EQ(tex->width, 3);
    EXPECT_EQ(tex->height, 2);
    // Reading a pixel brings them back, unchanged, and the renderer's copy stays valid.
    EXPECT_EQ(tex->PixelAt(2, 1), 0x5064C8FFu);
    EXPECT_EQ(tex->pixels, original);
    EXPECT_EQ(tex->version, version);
    // Reading the pixels back does not count as an edit, so they can be released again. This time
    // EnsurePixels restores them directly, without a pixel read.
    ASSERT_TRUE(tex->ReleasePixels());
    ASSERT_TRUE(tex->EnsurePixels());
    EXPECT_EQ(tex->pixels, original);
}

TEST_F(FilePicture, APictureMadeOrChangedInMemoryKeepsItsPixels) {
    auto solid = Texture::Solid(2, 2, 1, 2, 3, 4);
    EXPECT_FALSE(solid->ReleasePixels());
    EXPECT_EQ(solid->PixelAt(1, 1), 0x01020304u);

    auto edited = Texture::LoadFile(path);
    // The file still has the old pixel, so releasing now would lose the edit.
    edited->SetPixel(0, 0, 9, 9, 9, 9);
    EXPECT_FALSE(edited->ReleasePixels());  // before Touch, too
    edited->Touch();
    EXPECT_FALSE(edited->ReleasePixels());
    EXPECT_EQ(edited->PixelAt(0, 0), 0x09090909u);

    // Edited through the pixels themselves: the Touch the renderer needs tells it too.
    auto touched = Texture::LoadFile(path);
    touched->pixels[0] = 7;
    touched->Touch();
    EXPECT_FALSE(touched->ReleasePixels());
    EXPECT_EQ(touched->pixels[0], 7);

    const std::string bytes = "not an image";
    // Bytes that are not an image still give a texture object, and it refuses to release because
    // it has no file to read back.
    EXPECT_FALSE(Texture::FromImageBytes(bytes, "download")->ReleasePixels());
}

TEST_F(FilePicture, AFileGoneOrChangedIsReportedAndDrawsNothing) {
    auto gone = Texture::LoadFile(path);
    auto resized = Texture::LoadFile(path);
    ASSERT_TRUE(gone->ReleasePixels());
    ASSERT_TRUE(resized->ReleasePixels());
    // The file is now 5x5 while the texture remembers 3x2, so its pixels no longer fit and the
    // reload is refused.
    Write(5, 5);
    EXPECT_FALSE(resized->EnsurePixels());
    EXPECT_EQ(resized->PixelAt(0, 0), 0u);
    std::filesystem::remove(path);
    {
        // Drawn every frame, the picture is reported once, not once a frame.
        Log::Capture log;
        // The capture starts after the resized picture's failure, so the single entry belongs to
        // the missing file alone.
        for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(gone->EnsurePixels());
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_EQ(gone->PixelAt(0, 0), 0u);
    gone->SetPixel(0, 0, 1, 1, 1, 1);  // no pixels to write into: nothing happens
    EXPECT_TRUE(gone->pixels.empty());
}

}  // namespace
