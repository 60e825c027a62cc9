#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menu/CalibrationS.h"
#include "menu/OffsetCalibration.h"
#include "menu/SettingS.h"
#include "profile/GameSettings.h"
#include "tests/engine/audio/AudioTestRig.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// The settings panel as the menu builds it, on a headless mixer whose clock steps with the
// frames, writing to a settings file of its own.
struct PanelRig {
    audiotest::HeadlessRig rig;
    Engine& engine = rig.engine;
    InputSystem& input = InputSystem::Ensure(engine);
    SettingS* panel = nullptr;
    AudioSource* clicks = nullptr;
    fs::path file = fs::temp_directory_path() / ("bs-settings-panel-" + std::to_string(::getpid()) + ".toml");
    Settings applied;
    GameSettings appliedGame;
    int applyCount = 0;

    PanelRig() {
        input.SetDefaultBindings();
        GameSettings{}.BindKeys(input);
        std::ofstream(file)
            << "# tuned by hand\n[input]\noffset_ms = 12  # my old guess\n[extra]\nthing = true\n";
        Node* canvas = engine.CreateNode("Canvas");
        RectLayout::Stretch(*canvas);
        panel = SettingS::BuildPanel(engine, canvas);
        panel->file = file;
        panel->settings.inputOffsetMs = 12;
        panel->onApply = [this](const Settings& s, const GameSettings& game) {
            applied = s;
            appliedGame = game;
            ++applyCount;
        };
        clicks = engine.CreateNode("Clicks")->AddBehaviour<AudioSource>(rig.audio);
        panel->calibrationS->clickPlayer = clicks;
        panel->node->SetActive(true);
        rig.Frame();
    }
    ~PanelRig() { fs::remove(file); }

    std::string FileText() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A tap at a time on the click's clock, handled by the frame that follows it.
    void TapAt(double clickTime) {
        while (clicks->Time() + 1.0 / 60 < clickTime) rig.Frame();
        // The loop leaves the click clock less than a frame short of the tap, and the remainder is
        // added to the engine's time. With the clock at 0.390 and a tap due at 0.405, the stamp is
        // 0.015 seconds ahead, inside the next frame of 0.0167. Taps must therefore be given in
        // rising order.
        input.QueueKeyDown("Space", engine.time.unscaledTime + (clickTime - clicks->Time()));
        rig.Frame();
    }
};

TEST(OffsetCalibration, TheMedianOfTheTapsIgnoresAStrayAndOneWildTap) {
    OffsetCalibration c(0.375, 0, 8);
    EXPECT_FALSE(c.MedianOffset());
    const double offsets[] = {0.031, 0.029, 0.030, 0.140, 0.028, 0.032};  // one wild tap
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(c.AddTap(0.375 * (k + 1) + offsets[k]));
    EXPECT_FALSE(c.AddTap(-0.3));       // before the first click
    EXPECT_FALSE(c.AddTap(0.375 * 9));  // after the last
    ASSERT_TRUE(c.MedianOffset());
    EXPECT_NEAR(*c.MedianOffset(), 0.0305, 1e-9);
}

TEST(CalibrationS, ATapperThirtyMillisecondsLateIsProposedPlusThirtyAndApplyingCancelsIt) {
    PanelRig r;
    r.panel->calibrateBtn->Press();
    CalibrationS* cal = r.panel->calibrationS;
    ASSERT_TRUE(cal->IsRunning());
    EXPECT_TRUE(r.panel->calibrationCont->ActiveSelf());
    // Taps on the clicks to listen to do not count; then sixteen taps 30 ms late, a few ms of
    // spread either way.
    const double spread[] = {0.004, -0.003, 0.001, -0.005, 0.002, 0, -0.001, 0.003};
    r.TapAt(1 * CalibrationS::beatSeconds + 0.03);
    // The median of the spread is half a millisecond, between 0 and 0.001, so the proposal stays
    // close to 30.
    for (int k = 0; k < CalibrationS::tapClicks; ++k)
        r.TapAt((CalibrationS::listenClicks + k) * CalibrationS::beatSeconds + 0.030 + spread[k % 8]);
    while (cal->IsRunning()) r.rig.Frame();
    // Not one more than tapClicks: the early tap on beat 1 was left out.
    EXPECT_EQ(cal->Taps().Taps(), static_cast<size_t>(CalibrationS::tapClicks));
    ASSERT_TRUE(cal->ProposedLatenessMs());
    EXPECT_NEAR(*cal->ProposedLatenessMs(), 30.0, 2.0);
    EXPECT_TRUE(cal->applyBtn->node->ActiveSelf());
    EXPECT_NE(cal->resultT->text.find("30 ms late"), std::string::npos) << cal->resultT->text;

    cal->applyBtn->Press();
    EXPECT_FALSE(r.panel->calibrationCont->ActiveSelf());
    // The lateness is negated and replaces the old offset; adding it to the old 12 would have
    // given -18.
    EXPECT_EQ(r.panel->settings.inputOffsetMs, -30);
    EXPECT_EQ(r.applied.inputOffsetMs, -30);
    const std::string text = r.FileText();
    // The save changes the number in place, so the remark behind it, the heading remark and a
    // section the panel does not own all survive.
    EXPECT_NE(text.find("offset_ms = -30  # my old guess"), std::string::npos) << text;
    EXPECT_NE(text.find("# tuned by hand"), std::string::npos) << text;
    EXPECT_NE(text.find("thing = true"), std::string::npos) << text;
}

TEST(CalibrationS, TooFewTapsProposeNothing) {
    PanelRig r;
    r.panel->calibrateBtn->Press();
    r.TapAt(5 * CalibrationS::beatSeconds);
    while (r.panel->calibrationS->IsRunning()) r.rig.Frame();
    EXPECT_FALSE(r.panel->calibrationS->ProposedLatenessMs());
    EXPECT_FALSE(r.panel->calibrationS->applyBtn->node->ActiveSelf());
    EXPECT_EQ(r.panel->settings.inputOffsetMs, 12);
}

TEST(SettingS, APressedKeyIsBoundAndWrittenAndAKeyOfAnotherActionIsRefused) {
    PanelRig r;
    SettingS* p = r.panel;
    // The beat row: press its button, then a key.
    p->keyRows[4].bindBtn[0]->Press();
    ASSERT_TRUE(p->IsBinding());
    EXPECT_EQ(p->keyRows[4].keysT[0]->text, "Press a key...");
    r.input.QueueKeyDown("J", r.engine.time.unscaledTime);
    r.rig.Frame();
    EXPECT_FALSE(p->IsBinding());
    EXPECT_EQ(p->game.keyBeat, std::vector<std::string>{"J"});
    EXPECT_EQ(r.appliedGame.keyBeat, std::vector<std::string>{"J"});
    EXPECT_NE(r.FileText().find("beat = [\"J\"]"), std::string::npos) << r.FileText();

    // A of the left action for the beat: refused, with the reason, and nothing changes.
    p->keyRows[4].bindBtn[0]->Press();
    const int applies = r.applyCount;
    r.input.QueueKeyDown("A", r.engine.time.unscaledTime);
    r.rig.Frame();
    EXPECT_EQ(p->game.keyBeat, std::vector<std::string>{"J"});
    EXPECT_EQ(r.applyCount, applies);
    EXPECT_EQ(p->messageT->text, "The A key is already bound to Left; pick another");
    EXPECT_EQ(p->keyRows[4].keysT[0]->text, "J");

    // Escape cancels a binding; the key is not taken as the back key either.
    p->keyRows[0].bindBtn[0]->Press();
    r.input.QueueKeyDown("Escape", r.engine.time.unscaledTime);
    r.rig.Frame();
    EXPECT_FALSE(p->IsBinding());
    EXPECT_FALSE(r.input.IsBackPressed());
    EXPECT_EQ(p->game.keyLeft, (std::vector<std::string>{"Left", "A"}));

    // The back row is the engine's setting: written to the same file, and both read back.
    ASSERT_EQ(p->keyRows[5].action, "back");
    p->keyRows[5].bindBtn[0]->Press();
    r.input.QueueKeyDown("B", r.engine.time.unscaledTime);
    r.rig.Frame();
    EXPECT_EQ(r.applied.keyBack, std::vector<std::string>{"B"});
    Settings engineBack;
    GameSettings gameBack;
    std::string error;
    bool exitNow = false;
    ASSERT_TRUE(GameSettings::Load(r.file, {}, engineBack, gameBack, error, exitNow)) << error;
    EXPECT_EQ(engineBack.keyBack, std::vector<std::string>{"B"});
    EXPECT_EQ(gameBack.keyBeat, std::vector<std::string>{"J"});
    EXPECT_EQ(gameBack.keyLeft, (std::vector<std::string>{"Left", "A"}));
    EXPECT_EQ(engineBack.inputOffsetMs, 12);
}

TEST(SettingS, VolumesStepWithinTheirRangeAndEachChangeIsApplied) {
    PanelRig r;
    SettingS* p = r.panel;
    for (int i = 0; i < 3; ++i) p->musicDownBtn->Press();
    // 0.7 has no exact binary form and repeated steps can round, so the comparison allows a
    // difference of a few last digits.
    EXPECT_FLOAT_EQ(p->settings.musicVolume, 0.7f);
    EXPECT_EQ(p->musicT->text, "70%");
    p->effectsUpBtn->Press();  // already at the top
    EXPECT_FLOAT_EQ(p->settings.effectsVolume, 1.0f);
    EXPECT_FLOAT_EQ(r.applied.musicVolume, 0.7f);
    p->sizeBtn->Press();
    EXPECT_EQ(p->settings.windowWidth, 1600);
    p->fullscreenBtn->Press();
    EXPECT_TRUE(r.applied.fullscreen);
    Settings back;
    std::string error;
    bool exitNow = false;
    // Loading the file again shows that what was written can be parsed and holds the changes
    // together, with the height following the chosen width and the untouched offset still 12.
    ASSERT_TRUE(Settings::Load(r.file, {}, back, error, exitNow)) << error;
    EXPECT_FLOAT_EQ(back.musicVolume, 0.7f);
    EXPECT_EQ(back.windowWidth, 1600);
    EXPECT_EQ(back.windowHeight, 900);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_EQ(back.inputOffsetMs, 12);
}

}  // namespace

namespace {

using Size = SettingS::Size;

TEST(SettingS, TheWindowSizesOfferedAreThoseThatFitTheDisplay) {
    struct Case {
        Size usable;
        std::vector<Size> choices;
    };
    const Case cases[] = {
        {{1280, 720}, {{960, 540}, {1280, 720}}},
        {{1280, 680}, {{960, 540}, {1208, 680}}},  // a desktop panel takes 40 rows
        {{1366, 728}, {{960, 540}, {1280, 720}, {1294, 728}}},
        {{2560, 1400}, {{960, 540}, {1280, 720}, {1600, 900}, {1920, 1080}, {2488, 1400}}},
        {{800, 600}, {{800, 450}}},         // smaller than every size the panel knows
        {{0, 0}, SettingS::WindowSizes()},  // not known: every size
    };
    for (const Case& c : cases) {
        PanelRig r;
        r.panel->usable = c.usable;
        EXPECT_EQ(r.panel->WindowChoices(), c.choices) << c.usable.width << "x" << c.usable.height;
    }
}

TEST(SettingS, TheSizeButtonCyclesThroughTheSizesThatFitAndSavesTheChoice) {
    PanelRig r;
    SettingS* p = r.panel;
    p->usable = {1280, 720};
    p->settings.windowWidth = 2560;  // saved on a larger display
    p->settings.windowHeight = 1440;
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        p->sizeBtn->Press();
        shown.push_back(p->sizeT->text);
        EXPECT_LE(r.applied.windowWidth, 1280);
        EXPECT_LE(r.applied.windowHeight, 720);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"960 x 540", "1280 x 720", "960 x 540"}));
    Settings back;
    std::string error;
    bool exitNow = false;
    ASSERT_TRUE(Settings::Load(r.file, {}, back, error, exitNow)) << error;
    EXPECT_EQ(back.windowWidth, 960);
    EXPECT_EQ(back.windowHeight, 540);
}

}  // namespace

namespace {

using Keys = std::vector<std::string>;

// Presses the row's slot button, then the key.
void BindByKey(PanelRig& r, size_t row, int slot, const char* key) {
    r.panel->keyRows[row].bindBtn[static_cast<size_t>(slot)]->Press();
    r.input.QueueKeyDown(key, r.engine.time.unscaledTime);
    r.rig.Frame();
}

TEST(SettingS, AnActionHoldsTwoKeysEachBoundOnItsOwnAndAResetBringsTheDefaultsBack) {
    PanelRig r;
    SettingS* p = r.panel;
    SettingS::KeyRow& left = p->keyRows[0];
    SettingS::KeyRow& beat = p->keyRows[4];
    EXPECT_EQ(left.keysT[0]->text, "Left");
    EXPECT_EQ(left.keysT[1]->text, "A");
    EXPECT_EQ(beat.keysT[1]->text, "+");  // an empty second slot

    // The second key alone changes; the first stays.
    BindByKey(r, 0, 1, "J");
    EXPECT_EQ(p->game.keyLeft, (Keys{"Left", "J"}));
    EXPECT_EQ(left.keysT[1]->text, "J");
    BindByKey(r, 4, 1, "K");
    EXPECT_EQ(p->game.keyBeat, (Keys{"Space", "K"}));
    EXPECT_EQ(r.appliedGame.keyBeat, (Keys{"Space", "K"}));
    // A key the action has in its other slot trades places.
    BindByKey(r, 0, 0, "J");
    EXPECT_EQ(p->game.keyLeft, (Keys{"J", "Left"}));

    // Delete clears a slot, but never the action's last key.
    BindByKey(r, 4, 0, "Delete");
    EXPECT_EQ(p->game.keyBeat, (Keys{"K"}));
    BindByKey(r, 4, 0, "Delete");
    EXPECT_EQ(p->game.keyBeat, (Keys{"K"}));
    EXPECT_EQ(p->messageT->text, "Beat needs a key; bind another one first");

    // Reset: the defaults, except one another action holds now, which stays there.
    BindByKey(r, 1, 1, "A");  // up takes A (left no longer has it)
    EXPECT_EQ(p->game.keyUp, (Keys{"Up", "A"}));
    left.resetBtn->Press();
    EXPECT_EQ(p->game.keyLeft, (Keys{"Left"}));
    EXPECT_EQ(p->messageT->text, "Left: Left (A stays with Up)");
    beat.resetBtn->Press();
    EXPECT_EQ(p->game.keyBeat, (Keys{"Space"}));

    Settings engineBack;
    GameSettings gameBack;
    std::string error;
    bool exitNow = false;
    ASSERT_TRUE(GameSettings::Load(r.file, {}, engineBack, gameBack, error, exitNow)) << error;
    EXPECT_EQ(gameBack.keyLeft, (Keys{"Left"}));
    EXPECT_EQ(gameBack.keyUp, (Keys{"Up", "A"}));
    EXPECT_EQ(gameBack.keyBeat, (Keys{"Space"}));
}

}  // namespace
