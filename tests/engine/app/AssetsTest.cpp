#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"

namespace bs {
namespace {

// A node that holds a picture, as an interface image does.
class Holds : public Behaviour {
public:
    explicit Holds(std::shared_ptr<Texture> picture) : picture(std::move(picture)) {}
    std::shared_ptr<Texture> picture;
};

// A picture stays while a scene draws it and goes once a scene that does not is up; asked for
// again, it is read again. One held elsewhere stays.
TEST(AssetsStore, LetsGoOfPicturesNoSceneHoldsOnceTheNextSceneIsUp) {
    Engine engine;
    Assets& assets = Assets::Of(engine);
    std::weak_ptr<Texture> coin, padlock;
    engine.RegisterScene("First", [&](Engine& e) {
        auto picture = Assets::Of(e).Picture("pict/coin.png");
        coin = picture;
        e.CreateNode("coin")->AddBehaviour<Holds>(picture);
    });
    engine.RegisterScene("Second", [&](Engine& e) {
        auto picture = Assets::Of(e).Picture("pict/padlock.png");
        padlock = picture;
        e.CreateNode("padlock")->AddBehaviour<Holds>(picture);
    });
    auto kept = assets.Picture("pict/glow.png");
    ASSERT_NE(kept, nullptr);

    engine.LoadScene("First");
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    ASSERT_FALSE(coin.expired());
    EXPECT_EQ(assets.Picture("pict/coin.png"), coin.lock());

    engine.LoadScene("Second");
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(coin.expired()) << "the first scene's picture is still held";
    EXPECT_FALSE(padlock.expired());
    EXPECT_EQ(assets.Picture("pict/glow.png"), kept);
    EXPECT_EQ(assets.PictureCount(), 2u);

    auto again = assets.Picture("pict/coin.png");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->Empty());
}

// A few frames after a scene change the heap is trimmed: what is still held keeps every byte.
TEST(AssetsStore, TheTrimAfterASceneChangeLosesNothingStillHeld) {
    Engine engine;
    Assets& assets = Assets::Of(engine);
    std::shared_ptr<Texture> held;
    engine.RegisterScene("Next", [&](Engine& e) { held = Assets::Of(e).Picture("pict/padlock.png"); });
    auto kept = assets.Picture("pict/glow.png");
    ASSERT_NE(kept, nullptr);
    const std::vector<uint8_t> keptPixels = kept->pixels;
    {
        // Freed memory of the kind a loading leaves behind.
        std::vector<std::vector<uint8_t>> garbage(64, std::vector<uint8_t>(64 * 1024, 0xAB));
    }
    engine.LoadScene("Next");
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60);
    Assets::TrimHeap();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(kept->pixels, keptPixels);
    EXPECT_EQ(held->pixels, Texture::LoadFile(held->name)->pixels);
    EXPECT_EQ(assets.Picture("pict/glow.png"), kept);
}

}  // namespace
}  // namespace bs
