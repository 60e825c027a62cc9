#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace bs
