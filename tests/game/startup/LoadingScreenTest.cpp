/*
 * Tests the loading screen that SceneS keeps: the percentage text, the quotes, the fades, the
 * blocking of presses and the scene change. LoaderTest gives each test a fresh Engine with a
 * loader made by SceneS::BuildNode and moves time by hand, so fades and loads are measured in
 * engine time. The target scenes are small lambdas registered before ChangeScene names them. They
 * hold no controller that would call StopLoading, so the screen stays up after a switch and can be
 * examined there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/GlobalVarS.h"
#include "sound/SongS.h"
#include "startup/BrovaneS.h"
#include "startup/SceneS.h"
#include "tests/engine/audio/OpusTestFile.h"

using namespace bs;

namespace {

struct PercentCase {
    float progress;
    int shown;
};

TEST(SceneSPercent, FollowsTheRoundingRuleAndJumpsFrom89To100) {
    // Halves go to the even neighbour: 0.445 is 44.5 and shows 44, while 0.455 is 45.5 and shows
    // 46. A result of 90 is shown as 100, which is why 0.89 gives 89 but 0.895, rounding to 90,
    // gives 100. Negative progress shows 0.
    const PercentCase cases[] = {
        {0.0f, 0},    {0.45f, 45}, {0.8f, 80},  {0.89f, 89},  {0.895f, 100}, {0.9f, 100}, {0.445f, 44},
        {0.455f, 46}, {0.005f, 0}, {0.015f, 2}, {0.885f, 88}, {1.0f, 100},   {-0.2f, 0},  {0.2f, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(SceneS::PercentShown(c.progress), c.shown);
    }
    EXPECT_EQ(SceneS::LoadingText(0.45f), "Loading 45%");
    EXPECT_EQ(SceneS::LoadingText(0.895f), "Loading 100%");
}

TEST(SceneSQuotes, FifteenQuotedTextsInOrder) {
    const auto& q = SceneS::DefaultQuotes();
    ASSERT_EQ(q.size(), 15u);
    EXPECT_EQ(q[0], "\"Kita semua bersaudara\"");
    EXPECT_EQ(q[5], "\"#2019PilpresCeria\"");
    EXPECT_EQ(q[14], "\"Diatas langit ada Quarlen Vostad\"");
    for (const auto& text : q) {
        EXPECT_EQ(text.front(), '"');
        EXPECT_EQ(text.back(), '"');
    }
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.random.Seed(11);
        loader = SceneS::BuildNode(engine);
        ASSERT_EQ(SceneS::Instance, loader);
    }
    void Frame() { engine.Step(1.0 / 60); }
    void Seconds(double s) { engine.Advance(s, 60); }

    Engine engine;
    SceneS* loader = nullptr;
};

TEST_F(LoaderTest, ChangeSceneShowsEveryPercentOfTheLoadAndStaysUpAfterTheSwitch) {
    // Each of the ten steps adds 0.09 to the progress: after five the text reads 45, after nine
    // 81, and after the tenth 0.9, which the percentage rule turns into 100.
    std::vector<std::function<void()>> steps(10, [] {});
    engine.RegisterScene(
        "Next", [](Engine& e) { e.CreateNode("nextOnly"); }, steps);
    loader->ChangeScene("Next");
    EXPECT_EQ(loader->nameScene, "Next");
    std::vector<std::string> shown{loader->loadingT->text};
    // The operation is checked for null because it may not exist yet, and the limit of 30 frames
    // keeps a load that never finishes from hanging the test.
    for (int i = 0; i < 30 && !(loader->asyncOperation && loader->asyncOperation->isDone); ++i) {
        Frame();
        // Only changes are recorded, so the comparison doesn't depend on how many frames a text
        // stays up, but a skipped percentage still shows as a missing entry.
        if (shown.back() != loader->loadingT->text) shown.push_back(loader->loadingT->text);
    }
    const std::vector<std::string> expected = {"Loading 0%",  "Loading 9%",  "Loading 18%", "Loading 27%",
                                               "Loading 36%", "Loading 45%", "Loading 54%", "Loading 63%",
                                               "Loading 72%", "Loading 81%", "Loading 100%"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(engine.ActiveScene(), "Next");
    ASSERT_NE(engine.FindNode("nextOnly"), nullptr);
    // The loader survived the switch and its screen is still up, until a controller stops it.
    EXPECT_EQ(engine.FindNode("SceneS"), loader->node);
    Seconds(1);
    EXPECT_FLOAT_EQ(loader->cg->alpha, 1);
    EXPECT_TRUE(loader->cg->blocksRaycasts);
    EXPECT_TRUE(loader->frame->ActiveSelf());
    // Drawn over the new scene's nodes.
    EXPECT_EQ(loader->node->SiblingIndex(), static_cast<int>(engine.Root()->ChildCount()) - 1);
}

TEST_F(LoaderTest, StartLoadingFadesInOverHalfASecondWithAQuoteAndTheAnimationPlaying) {
    loader->StartLoading();
    const auto& quotes = SceneS::DefaultQuotes();
    EXPECT_NE(std::find(quotes.begin(), quotes.end(), loader->quoteT->text), quotes.end());
    EXPECT_TRUE(loader->frame->ActiveSelf());
    EXPECT_TRUE(loader->cg->blocksRaycasts);
    Seconds(0.25);
    EXPECT_GT(loader->cg->alpha, 0.2f);
    EXPECT_LT(loader->cg->alpha, 1.0f);
    EXPECT_EQ(loader->anim->CurrentState(), "Play");
    Seconds(0.3);
    EXPECT_FLOAT_EQ(loader->cg->alpha, 1);
}

TEST_F(LoaderTest, EveryQuoteComesUp) {
    std::set<std::string> seen;
    // With 15 quotes and even picks, the chance that a given one is missing after 600 draws is
    // (14/15)^600, about 1 in 10^18, and the fixed seed keeps the result the same.
    for (int i = 0; i < 600; ++i) {
        loader->RandomQuote();
        seen.insert(loader->quoteT->text);
    }
    EXPECT_EQ(seen.size(), 15u);
}

TEST_F(LoaderTest, StopLoadingRightAfterStartLoadingFadesOutFromWhereTheFadeInStood) {
    loader->StartLoading();
    Seconds(0.2);
    float reached = loader->cg->alpha;
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 1.0f);
    loader->StopLoading();
    EXPECT_FALSE(loader->frame->ActiveSelf());
    EXPECT_FALSE(loader->cg->blocksRaycasts);
    EXPECT_EQ(loader->anim->CurrentState(), "Idle");
    float last = reached;
    for (int i = 0; i < 30; ++i) {
        Frame();
        // Alpha may not rise again, as it would if the old fade-in kept running or the fade-out
        // started from 1. The tiny margin is for float error.
        EXPECT_LE(loader->cg->alpha, last + 1e-6f) << "frame " << i;
        last = loader->cg->alpha;
    }
    // 0.35 s of fade-out from there: gone after 22 frames at the latest.
    EXPECT_FLOAT_EQ(loader->cg->alpha, 0);
}

TEST_F(LoaderTest, WhileShownNothingBehindItCanBePressed) {
    Node* behind = engine.CreateNode("Behind");
    behind->size = {400, 200};
    int presses = 0;
    behind->AddBehaviour<Image>();
    behind->AddBehaviour<Button>()->AddListener([&] { ++presses; });
    // The scene's button is drawn after the loader: the loader must still cover it.
    auto& input = InputSystem::Ensure(engine);
    // The same point is pressed before, during and after the loading screen. The first press
    // proves that the button can be hit there at all, so the unchanged count after the second
    // means blocking and not a miss.
    input.QueuePointerDown(960, 540, engine.time.unscaledTime);
    Frame();
    ASSERT_EQ(presses, 1);
    loader->StartLoading();
    Frame();
    input.QueuePointerDown(960, 540, engine.time.unscaledTime);
    Frame();
    EXPECT_EQ(presses, 1);
    loader->StopLoading();
    Frame();
    input.QueuePointerDown(960, 540, engine.time.unscaledTime);
    Frame();
    EXPECT_EQ(presses, 2);
}

TEST_F(LoaderTest, TheStudioLogoHandsOverToTheLoginSceneThroughTheLoader) {
    int built = 0;
    engine.RegisterScene("LoginS", [&](Engine& e) {
        ++built;
        e.CreateNode("login");
    });
    Node* canvas = engine.CreateNode("Canvas");
    BrovaneS::BuildScreen(engine, canvas);
    Seconds(BrovaneS::animSeconds * 0.5);
    EXPECT_FALSE(loader->frame->ActiveSelf());
    EXPECT_EQ(built, 0);
    Seconds(BrovaneS::animSeconds);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(engine.ActiveScene(), "LoginS");
    EXPECT_TRUE(loader->frame->ActiveSelf());
    EXPECT_EQ(engine.FindNode("Canvas"), nullptr);
}

// The match's track is opened (and its start decoded in the background) as soon as the loading
// screen goes up, so the match scene finds it ready.
TEST_F(LoaderTest, TheNextMatchsTrackIsOpenedWhileTheLoadingScreenShows) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "bs-loader-tracks";
    std::filesystem::remove_all(dir);
    audiotest::WriteOpus(dir / SongS::ClipFile(0), 1.0);
    audiotest::WriteOpus(dir / SongS::ClipFile(1), 1.5);
    AudioSystem audio(AudioSystem::Mode::Headless, [](const std::string&) {});
    // The loader has to pick the track from this songID, so only stream 1 may be opened and stream
    // 0 stays null.
    GlobalVarS::BuildNode(engine)->songID = 1;
    std::string error;
    SongS* song = SongS::BuildNode(engine, audio, dir, 2, error);
    ASSERT_NE(song, nullptr) << error;
    bool readyWhenBuilt = false;
    engine.RegisterScene("GameS", [&](Engine& e) {
        readyWhenBuilt = song->audioStreams[1] != nullptr;
        e.CreateNode("match");
    });
    loader->ChangeScene("GameS");
    // No frame has run since ChangeScene, so the stream must have been opened inside that call.
    ASSERT_NE(song->audioStreams[1], nullptr);
    EXPECT_EQ(song->audioStreams[0], nullptr);
    Seconds(2);
    EXPECT_EQ(engine.ActiveScene(), "GameS");
    EXPECT_TRUE(readyWhenBuilt);
    // Other scenes prepare no track.
    engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("menu"); });
    // Emptied so that a track opened for MenuS would be visible; songID still points at 1.
    song->audioStreams[1].reset();
    loader->ChangeScene("MenuS");
    EXPECT_EQ(song->audioStreams[1], nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(LoaderTest, ASecondLoaderDestroysItself) {
    // BuildNode hands back the loader that already exists. The count is taken after a frame, which
    // gives the surplus node time to be destroyed.
    SceneS* again = SceneS::BuildNode(engine);
    EXPECT_EQ(again, loader);
    Frame();
    int loaders = 0;
    for (size_t i = 0; i < engine.Root()->ChildCount(); ++i)
        if (engine.Root()->Child(i)->name == "SceneS") ++loaders;
    EXPECT_EQ(loaders, 1);
}

}  // namespace
