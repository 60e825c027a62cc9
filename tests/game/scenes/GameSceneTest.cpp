/*
 * Builds the match scene on a headless rig and plays it frame by frame on simulated time. Load
 * stores the chosen track and dancer, loads the scene and keeps its GameM and UIS; RunTo then
 * steps whole frames until the engine's unscaled clock reaches a given second, and the tests
 * inspect nodes, texts and counters there. Presses go in through the InputSystem queue, as pointer
 * positions or key names. The tests cover the wiring, the start settings, the countdown, a perfect
 * beat and a match that ends by time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraTargetGroup.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "match/ComboS.h"
#include "match/ContinueS.h"
#include "match/GameM.h"
#include "match/LvlS.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/ReadyGoS.h"
#include "match/ResultS.h"
#include "match/ScoreS.h"
#include "match/UIS.h"
#include "match/ValueS.h"
#include "profile/GameSettings.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"
#include "sound/SongS.h"
#include "tests/engine/audio/AudioTestRig.h"
#include "tests/engine/audio/OpusTestFile.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// The first scene over a small content directory: the shipped dancers and pictures, two short
// tracks (a 9 s easy one and a 12 s hard one), then the match scene on top of it.
class GameSceneTest : public ::testing::Test {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("bs-gamescene-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Declared before the engine reference below, which binds to a member of the rig; members are
    // initialised in this order.
    audiotest::HeadlessRig rig;
    Engine& engine = rig.engine;

    void SetUp() override {
        const fs::path shipped = Paths::DefaultContentDir();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(shipped / "characters.json", dir / "characters.json");
        // The shipped pictures are linked and not copied. remove_all deletes the link itself and
        // does not follow it, so the clean-up leaves the shipped folder alone.
        fs::create_directory_symlink(shipped / "pict", dir / "pict");
        std::ofstream(dir / "tracks.json")
            << R"({"list":[{"title":"Short","singer":"Rig","time":"0:09","difficulty":"Easy","score":0},)"
            << R"({"title":"Second","singer":"Band","time":"0:12","difficulty":"Hard","score":0}]})";
        // The lengths agree with the times in the catalog, 0:09 and 0:12. The tests' time points
        // rest on the 9 seconds.
        audiotest::WriteOpus(dir / "music/track0.opus", 9.0);
        audiotest::WriteOpus(dir / "music/track1.opus", 12.0);
        audiotest::WriteOpus(dir / "music/menu0.opus", 0.5);
        for (int k = 0; k < 9; ++k) audiotest::WriteWav(dir / ("sfx/sfx" + std::to_string(k) + ".wav"), 0.05);
        Paths::SetContentDir(dir);

        // A fixed seed, set before anything is built, makes the random choices repeat from run to
        // run.
        engine.random.Seed(5);
        std::string error;
        ASSERT_TRUE(BootScene::Build(engine, rig.audio, error)) << error;
        InputSystem::Ensure(engine).SetDefaultBindings();
        // A default GameSettings gives the stock keys, so Space is the beat key that a later test
        // presses.
        GameSettings{}.BindKeys(InputSystem::Ensure(engine));
        Scenes::RegisterAll(engine);
    }
    void TearDown() override {
        Paths::SetContentDir({});
        fs::remove_all(dir);
    }

    // The choice is stored first, because the scene is built inside LoadScene: GameM::Instance is
    // there as soon as the call returns, before any frame has run.
    void Load(int track = 0, int dancer = 0) {
        GameScene::SetMatch(track, dancer);
        engine.LoadScene(GameScene::name);
        ASSERT_NE(GameM::Instance, nullptr);
        gm = GameM::Instance;
        ui = gm->uiS;
        ASSERT_NE(ui, nullptr);
    }
    // Frames until the engine's unscaled clock reaches t.
    void RunTo(double t) {
        while (engine.time.unscaledTime + 1e-9 < t) rig.Frame();
    }
    // Position in the music, a different clock from the engine's unscaled time that RunTo uses. A
    // moment on one has to be converted before it is used on the other.
    double Track() const { return SongS::Instance->GetBGMPlayTime(0); }
    // The centre in canvas coordinates, which the InputSystem takes for presses and for TargetAt.
    Vec2 CentreOf(const Node* n) const { return RectLayout::Of(*n).CanvasCenter(); }

    // Borrowed from the loaded scene and null until Load has run.
    GameM* gm = nullptr;
    UIS* ui = nullptr;
};

TEST_F(GameSceneTest, TheSceneListHasIt) {
    EXPECT_TRUE(engine.HasScene("GameS"));
}

// Goes through the pointers that the scene's builder has to fill in. ASSERT is used where a
// following line dereferences or indexes the value, EXPECT where the check can fail and the rest
// still run.
TEST_F(GameSceneTest, EveryReferenceIsSet) {
    Load();
    EXPECT_NE(gm->resultS, nullptr);
    EXPECT_NE(gm->prepareS, nullptr);
    EXPECT_NE(gm->qs, nullptr);
    ASSERT_NE(gm->ctg, nullptr);
    EXPECT_GE(gm->ctg->members.size(), 2u);
    ASSERT_NE(gm->charaPos, nullptr);
    // The dancer's spot and the framing group belong to the stage camera.
    EXPECT_NE(Camera::StageOf(*gm->charaPos), nullptr);
    EXPECT_EQ(Camera::Main(engine)->group, gm->ctg);

    // Cast to const void* so that pointers of different types fit in one list.
    for (const void* field :
         {static_cast<const void*>(ui->tPanel), static_cast<const void*>(ui->rPanel),
          static_cast<const void*>(ui->lPanel), static_cast<const void*>(ui->uBtn),
          static_cast<const void*>(ui->rBtn), static_cast<const void*>(ui->dBtn),
          static_cast<const void*>(ui->lBtn), static_cast<const void*>(ui->beatBtn),
          static_cast<const void*>(ui->readyGoS), static_cast<const void*>(ui->timerBarImg),
          static_cast<const void*>(ui->scoreS), static_cast<const void*>(ui->trackT),
          static_cast<const void*>(ui->lvlS), static_cast<const void*>(ui->icPointer),
          static_cast<const void*>(ui->ic), static_cast<const void*>(ui->icEf),
          static_cast<const void*>(ui->valueS), static_cast<const void*>(ui->comboS)})
        EXPECT_NE(field, nullptr);

    // The action names must be the very strings that GameSettings::BindKeys binds; a button with
    // another name would get no key.
    const std::pair<Button*, const char*> keys[] = {
        {ui->lBtn, "left"}, {ui->uBtn, "up"}, {ui->rBtn, "right"}, {ui->dBtn, "down"}, {ui->beatBtn, "beat"}};
    for (auto [button, action] : keys) EXPECT_EQ(button->keyAction, action);

    for (Text* t : ui->scoreS->scoreT) EXPECT_NE(t, nullptr);
    EXPECT_NE(ui->scoreS->rect, nullptr);
    for (Text* t : ui->lvlS->lvlT) EXPECT_NE(t, nullptr);
    EXPECT_NE(ui->lvlS->rect, nullptr);
    for (Text* t : ui->readyGoS->teks) EXPECT_NE(t, nullptr);
    EXPECT_NE(ui->readyGoS->rectCont, nullptr);
    EXPECT_NE(ui->comboS->rectT, nullptr);
    EXPECT_NE(ui->comboS->comboRect, nullptr);
    EXPECT_NE(ui->comboS->comboRectVal, nullptr);
    ASSERT_FALSE(ui->comboS->comboT.empty());
    for (Text* t : ui->comboS->comboT) EXPECT_NE(t, nullptr);
    EXPECT_NE(ui->valueS->rectT, nullptr);
    EXPECT_NE(ui->valueS->valImg, nullptr);
    for (const auto& picture : ui->valueS->sprites)
        EXPECT_NE(picture, nullptr);  // the five judgement pictures

    ASSERT_EQ(gm->qs->spriteQs.size(), 4u);
    for (const auto& picture : gm->qs->spriteQs) EXPECT_NE(picture, nullptr);
    // qItemPref is a template name looked up in the engine, not a pointer to a node.
    EXPECT_TRUE(engine.HasTemplate(gm->qs->qItemPref));

    ResultS* result = gm->resultS;
    for (Text* t : result->scoreT) EXPECT_NE(t, nullptr);
    EXPECT_NE(result->statusT, nullptr);
    EXPECT_NE(result->userT, nullptr);
    EXPECT_NE(result->homeBtn, nullptr);
    EXPECT_NE(result->restartBtn, nullptr);
    ASSERT_NE(result->resultTCont, nullptr);
    // The count is asserted first so that the six Child(i) calls below stay in range.
    ASSERT_GE(result->resultTCont->ChildCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NE(result->resultTCont->Child(i)->GetInChildren<Text>(), nullptr) << i;
    ASSERT_NE(result->diffImg, nullptr);
    ASSERT_GE(result->diffImg->node->ChildCount(), 1u);
    EXPECT_NE(result->diffImg->node->Child(0)->GetInChildren<Text>(), nullptr);

    // Found by its path. FindNode also returns inactive nodes, which matters because this dialog
    // is hidden during play.
    const Node* dialogNode = engine.FindNode("Canvas/Continue");
    ASSERT_NE(dialogNode, nullptr);
    const auto* dialog = dialogNode->Get<ContinueS>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->YBtn, nullptr);
    EXPECT_NE(dialog->NBtn, nullptr);
    EXPECT_NE(dialog->barTimer, nullptr);
}

TEST_F(GameSceneTest, SettingsChooseTheTrackAndTheDancer) {
    Settings settings;
    GameSettings game;
    settings.scene = "GameS";
    game.track = 1;
    game.dancer = 2;
    GameScene::ApplySettings(settings, game);
    // Track 1 is the catalog's second entry, and its word Hard becomes difficulty 2. Dancer 2 is
    // taken as an index in the same way, counted from 0.
    EXPECT_EQ(GlobalVarS::Instance->songID, 1);
    EXPECT_EQ(GlobalVarS::Instance->songName, ListTrack::SongDisplayName("Second", "Band"));
    EXPECT_EQ(GlobalVarS::Instance->difficulty, 2);
    EXPECT_EQ(GlobalVarS::Instance->charaID, 2);

    // Past the catalogs: the first track and the first dancer.
    GameScene::SetMatch(7, 99);
    EXPECT_EQ(GlobalVarS::Instance->songID, 0);
    EXPECT_EQ(GlobalVarS::Instance->songName, ListTrack::SongDisplayName("Short", "Rig"));
    EXPECT_EQ(GlobalVarS::Instance->difficulty, 0);
    EXPECT_EQ(GlobalVarS::Instance->charaID, 0);

    // Another start scene leaves the choices alone.
    settings.scene = "MenuS";
    game.track = 1;
    GameScene::ApplySettings(settings, game);
    // Still 0 from the fallback above, although the settings now ask for track 1.
    EXPECT_EQ(GlobalVarS::Instance->songID, 0);
    // The options live outside the fixture, so they are put back to their defaults for the tests
    // that follow in the same process.
    GameScene::Config() = GameScene::Options{};
}

TEST(GameSceneKeys, HintsNameTheBoundKeys) {
    // The arrow keys turn into arrow signs, written here as UTF-8 bytes; other names are put in
    // capitals, and two spaces stand between keys. So j and Right give J, two spaces and a right
    // arrow, and no keys give an empty hint.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"Left", "A"}, "\xE2\x86\x90  A"},
        {{"Up", "W"}, "\xE2\x86\x91  W"},
        {{"space"}, "SPACE"},
        {{"j", "Right"}, "J  \xE2\x86\x92"},
        {{}, ""},
    };
    for (const auto& [keys, hint] : cases) EXPECT_EQ(GameScene::KeyHint(keys), hint);
}

// Follows the countdown on the engine's clock: Ready at 2 s, Go at 4 s with the match not yet
// started, and play by 5.6 s. The two side panels stay hidden until then.
TEST_F(GameSceneTest, ReadyGoThenPlay) {
    Load();
    RunTo(2.0);
    EXPECT_TRUE(ui->tPanel->ActiveInHierarchy());
    EXPECT_TRUE(ui->readyGoS->node->ActiveInHierarchy());
    EXPECT_EQ(ui->readyGoS->teks[0]->text, "Ready!");
    EXPECT_FALSE(ui->lPanel->ActiveInHierarchy());
    EXPECT_FALSE(ui->rPanel->ActiveInHierarchy());
    EXPECT_FALSE(gm->resultS->node->ActiveInHierarchy());
    EXPECT_FALSE(engine.FindNode("Canvas/Continue")->ActiveInHierarchy());
    EXPECT_EQ(ui->trackT->text, ListTrack::SongDisplayName("Short", "Rig"));
    EXPECT_EQ(ui->lvlS->lvlT[0]->text, "LV. 1");

    RunTo(4.0);
    EXPECT_EQ(ui->readyGoS->teks[0]->text, "Go!!");
    EXPECT_FALSE(gm->isStart);
    RunTo(5.6);
    EXPECT_TRUE(gm->isStart);
    EXPECT_FALSE(ui->readyGoS->node->ActiveInHierarchy());
    EXPECT_TRUE(ui->lPanel->ActiveInHierarchy());
    EXPECT_TRUE(ui->rPanel->ActiveInHierarchy());
    // The first sequence of an easy match: one arrow on the row.
    ASSERT_GE(gm->qs->CellCount(), 1);
    EXPECT_TRUE(gm->qs->Cell(0)->node->ActiveInHierarchy());
    EXPECT_TRUE(gm->qs->node->ActiveInHierarchy());
}

TEST_F(GameSceneTest, EveryButtonTakesAPressAtItsCentre) {
    Load();
    // Late enough for the countdown to be over, since the side panels are inactive before the
    // start.
    RunTo(6.0);
    const InputSystem& input = *InputSystem::Of(engine);
    // TargetAt tells what a press at that point would reach, so getting the button itself back
    // proves that nothing lies over its centre.
    for (Button* b : {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn, ui->beatBtn})
        EXPECT_EQ(input.TargetAt(CentreOf(b->node)), b) << b->node->name;
}

TEST_F(GameSceneTest, ArrowsEnteredOnScreenAndABeatOnTheTargetScoreAPerfect) {
    Load(1);  // hard: four arrows to copy
    RunTo(6.0);
    ASSERT_TRUE(gm->isStart);
    InputSystem& input = *InputSystem::Of(engine);
    // Indexed by a cell's id: 0 left, 1 up, 2 right, 3 down.
    Button* byCode[] = {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn};
    // Reads the wanted arrow from each cell instead of assuming a sequence, so the test does not
    // depend on what the seed yields. Each press gets a frame of its own and is handled before the
    // next is queued.
    for (int k = 0; k < gm->qs->maxQIcurr; ++k) {
        const Vec2 at = CentreOf(byCode[gm->qs->Cell(k)->id]->node);
        input.QueuePointerDown(at.x, at.y, engine.time.unscaledTime);
        rig.Frame();
    }
    // Both must hold before the beat, so that a judgement below perfect could only come from the
    // timing of the key.
    ASSERT_TRUE(gm->qs->IsCompleteNote());
    ASSERT_TRUE(gm->qs->IsPerfectNote());

    // The next time the pointer crosses the target, on the track clock and on the engine's.
    const double now = Track();
    // The pointer is on the target 0.75 s into a sweep, and once more with each full sweep. Adding
    // 0.5 before rounding up keeps the chosen crossing at least half a sweep away, which leaves
    // time to get there: at 2.2 sweeps past the first crossing it picks number 3, at 2.7 it picks
    // number 4 and not 3.
    const double crossing = UIS::sweepSeconds * std::ceil((now - 0.75) / UIS::sweepSeconds + 0.5) + 0.75;
    // Checks the formula against the game's own pointer position, so a changed sweep or target
    // fails here and not as a puzzling missed beat.
    ASSERT_EQ(UIS::PointerXAt(crossing), ui->ic->anchoredPosition.x);
    // The distance to the crossing is the same on both clocks, so adding it to the engine's time
    // converts the moment. No frame may run between reading now and this line.
    const double pressAt = engine.time.unscaledTime + (crossing - now);
    // Stops about 5 ms early and queues the key with the exact time of the crossing, so the
    // event's own stamp does not depend on where the frames fall.
    RunTo(pressAt - 0.005);
    input.QueueKeyDown("Space", pressAt);
    rig.Frame();
    EXPECT_EQ(gm->perfectCount, 1);
    EXPECT_TRUE(ui->valueS->rectT->ActiveInHierarchy());
    // Picture 0 is the one for a perfect.
    EXPECT_EQ(ui->valueS->valImg->picture, ui->valueS->sprites[0]);
    EXPECT_TRUE(ui->icEf->ActiveInHierarchy());
    // By 0.6 s later the judgement must be hidden again and the score text must agree with the
    // match's score.
    RunTo(engine.time.unscaledTime + 0.6);
    EXPECT_FALSE(ui->valueS->rectT->ActiveInHierarchy());
    EXPECT_EQ(ui->scoreS->scoreT[0]->text, ScoreS::FormatScore(gm->score));
    EXPECT_GT(gm->score, 0);
}

TEST_F(GameSceneTest, AMatchWonByTimeKeepsTheTimerFullAndShowsTheResult) {
    Load();
    // The short track lasts 9 s, so the match is just over. Nothing was pressed, which is why
    // misses are expected although the match ran to its end.
    RunTo(9.2);
    ASSERT_TRUE(gm->isFinish);
    EXPECT_GT(gm->miss, 0);
    EXPECT_EQ(ui->timerBarImg->fillAmount, 1.0f);
    EXPECT_FALSE(ui->IsPointerMoving());
    // Taken once the pointer has stopped, to compare with its place more than a second later.
    const Vec2 pointer = ui->icPointer->anchoredPosition;
    EXPECT_FALSE(ui->lPanel->ActiveInHierarchy());
    RunTo(10.5);
    EXPECT_EQ(ui->timerBarImg->fillAmount, 1.0f);
    EXPECT_EQ(ui->icPointer->anchoredPosition, pointer);
    // The result waits: still hidden at 10.5 s, shown by 11.5 s.
    EXPECT_FALSE(gm->resultS->node->ActiveInHierarchy());
    RunTo(11.5);
    EXPECT_TRUE(gm->resultS->node->ActiveInHierarchy());
    // The result panel takes every press: nothing below it can be reached.
    const InputSystem& input = *InputSystem::Of(engine);
    // A covered button gives null, not the panel on top of it. The panel's own home button must
    // still be reachable.
    EXPECT_EQ(input.TargetAt(CentreOf(ui->beatBtn->node)), nullptr);
    EXPECT_EQ(input.TargetAt(CentreOf(gm->resultS->homeBtn->node)), gm->resultS->homeBtn);
}

}  // namespace
