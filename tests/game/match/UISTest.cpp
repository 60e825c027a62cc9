#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/ComboS.h"
#include "match/GameM.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/UIS.h"
#include "profile/GameSettings.h"

using namespace bs;

namespace {

// The pointer's x for a track time, worked out in whole microseconds.
float ExpectedX(double trackTime) {
    const int64_t us = std::llround(trackTime * 1e6);
    const int64_t within = ((us % 1500000) + 1500000) % 1500000;
    return static_cast<float>(std::round(-300.0 + static_cast<double>(within) * 400.0 / 1e6));
}

TEST(UISPointer, PositionFollowsTheTrackTime) {
    const std::pair<double, float> cases[] = {
        {0, -300},    {0.375, -150}, {0.75, 0},   {1.125, 150},     {1.4999, 300},   {1.5, -300},
        {1.55, -280}, {2.0, -100},   {180.75, 0}, {9999.375, -150}, {0.00124, -300}, {0.00126, -299},
    };
    for (auto [t, x] : cases) EXPECT_EQ(UIS::PointerXAt(t), x) << t;
}

TEST(UISPointer, SweepIndexCountsWholeSweeps) {
    const std::pair<double, int64_t> cases[] = {{0, 0},   {1.4999, 0}, {1.5, 1},
                                                {2.9, 1}, {3.0, 2},    {180, 120}};
    for (auto [t, k] : cases) EXPECT_EQ(UIS::SweepIndexAt(t), k) << t;
}

// A HUD and a controller whose part the test plays: the controller's behaviour is switched off
// (no scene start, no clock of its own), its flags are set by hand, and its sequence has no
// arrows, so every beat is complete and correct and only the distance judges it.
class UISTest : public ::testing::Test {
protected:
    static constexpr int bigLimit = 1000000;

    UISTest() {
        input.SetDefaultBindings();
        GameSettings{}.BindKeys(input);
        Engine::BuildScope scope(engine);
        Node* controller = engine.CreateNode("GameM");
        gm = controller->AddBehaviour<GameM>();
        gm->SetEnabled(false);

        Node* row = engine.CreateNode("Row");
        qs = row->AddBehaviour<QuestionS>();
        qs->maxQIcurr = 0;
        gm->qs = qs;

        Node* hud = engine.CreateNode("HUD");
        ui = hud->AddBehaviour<UIS>();
        gm->uiS = ui;
        ui->trackClock = [this] { return engine.time.unscaledTime - trackStart; };
        ui->tPanel = hud->CreateChild("Top");
        ui->timerBarImg = ui->tPanel->CreateChild("Timer")->AddBehaviour<Image>();
        ui->trackT = ui->tPanel->CreateChild("Title")->AddBehaviour<Text>();
        Node* bar = hud->CreateChild("Bar");
        ui->ic = bar->CreateChild("Target");
        ui->icPointer = bar->CreateChild("Pointer");
        ui->icEf = bar->CreateChild("Flash");
        ui->icEf->SetActive(false);
        ui->lPanel = hud->CreateChild("Left");
        ui->rPanel = hud->CreateChild("Right");
        auto button = [](Node* panel, const char* name, const char* action) {
            auto* b = panel->CreateChild(name)->AddBehaviour<Button>();
            b->keyAction = action;
            return b;
        };
        ui->lBtn = button(ui->lPanel, "L", "left");
        ui->uBtn = button(ui->lPanel, "U", "up");
        ui->rBtn = button(ui->lPanel, "R", "right");
        ui->dBtn = button(ui->lPanel, "D", "down");
        ui->beatBtn = button(ui->rPanel, "Beat", "beat");

        Node* comboWidget = hud->CreateChild("Combo");
        ui->comboS = comboWidget->AddBehaviour<ComboS>();
        ui->comboS->rectT = comboWidget->CreateChild("Root");
        ui->comboS->comboT.push_back(ui->comboS->rectT->AddBehaviour<Text>());
    }

    // The controller's part of a solo start: the HUD's set-up, then the match set up and
    // playing (as after the countdown), with a miss allowance and sweep limit that never run out.
    void StartPlaying() {
        ui->Init();
        gm->isInit = true;
        gm->isStart = true;
        gm->miss = bigLimit;
        gm->ignoreCount = gm->ignoreCountLimit = bigLimit;
        ui->ShowGamePanel(true);
    }
    // Frames of dt seconds until the track clock reaches t.
    void RunTo(double t, double dt = 1.0 / 60) {
        while (Track() + 1e-9 < t) engine.Step(std::min(dt, t - Track()));
    }
    double Track() const { return engine.time.unscaledTime - trackStart; }
    // A Space press at track time t, handled in a frame that ends `frameAfter` seconds later.
    void PressBeatAt(double t, double frameAfter) {
        RunTo(t - 0.01);
        input.QueueKeyDown("Space", trackStart + t);
        engine.Step(t + frameAfter - Track());
    }
    int Judged() const {
        return gm->perfectCount + gm->greatCount + gm->goodCount + gm->coolCount + gm->missCount;
    }
    int SweepsCounted() const { return bigLimit - gm->ignoreCount; }

    Engine engine;
    InputSystem& input = InputSystem::Ensure(engine);
    double trackStart = 0;
    GameM* gm = nullptr;
    UIS* ui = nullptr;
    QuestionS* qs = nullptr;
};

TEST_F(UISTest, InitShowsTheTopPanelAndHidesTheGamePanels) {
    ui->Init();
    EXPECT_TRUE(ui->tPanel->ActiveSelf());
    EXPECT_FALSE(ui->lPanel->ActiveSelf());
    EXPECT_FALSE(ui->rPanel->ActiveSelf());
    EXPECT_TRUE(ui->IsPointerMoving());
    EXPECT_EQ(ui->icPointer->anchoredPosition, (Vec2{-300, 0}));
    for (Button* b : {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn, ui->beatBtn}) EXPECT_EQ(b->ListenerCount(), 1u);
    ui->Init();  // a second set-up binds once, not twice
    for (Button* b : {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn, ui->beatBtn}) EXPECT_EQ(b->ListenerCount(), 1u);
}

TEST_F(UISTest, ThePointerStaysInPhaseWithTheTrackOverAnHourOfUnevenFrames) {
    StartPlaying();
    // Frame times that wander between 7 ms and 40 ms and never add up to a round number.
    const double steps[] = {1.0 / 144, 1.0 / 60, 0.0333, 1.0 / 30 + 0.007, 0.0171, 1.0 / 75};
    size_t i = 0;
    int frames = 0;
    while (Track() < 3600) {
        engine.Step(steps[i++ % std::size(steps)]);
        ++frames;
        if (frames % 97 == 0 || Track() > 3599) {
            ASSERT_EQ(ui->icPointer->anchoredPosition.x, ExpectedX(Track())) << "at " << Track();
            ASSERT_EQ(ui->SweepsDone(), static_cast<int64_t>(std::floor(Track() / 1.5)))
                << "at " << Track() << " frame " << frames;
        }
    }
    EXPECT_EQ(SweepsCounted(), static_cast<int>(std::floor(Track() / 1.5)));
}

TEST_F(UISTest, TheTimePastASweepsEndCarriesIntoTheNext) {
    StartPlaying();
    RunTo(1.49);
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, 296);
    engine.Step(0.07);  // to 1.56: 0.06 s into the second sweep
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, -276);
    EXPECT_EQ(SweepsCounted(), 1);
}

TEST_F(UISTest, EachSweepBoundaryIsCountedOnceEvenWhenAFrameSpansSeveral) {
    StartPlaying();
    RunTo(14.0, 0.11);
    EXPECT_EQ(SweepsCounted(), 9);
    engine.Step(3.2);  // a stall of more than two sweeps: 14 -> 17.2
    EXPECT_EQ(SweepsCounted(), 11);
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, ExpectedX(17.2));
}

TEST_F(UISTest, ABeatPressIsJudgedWhereThePointerWasAtThePress) {
    // The pointer crosses the target (x 0) at 0.75 s into each sweep; the frame that handles the
    // press ends 0.1 s (40 units) after it, so judging at the frame would come out 40 units late.
    struct Case {
        double fromTarget;  // seconds between the target crossing and the press
        int GameM::*count;
    };
    const Case cases[] = {
        {0, &GameM::perfectCount}, {0.03, &GameM::perfectCount}, {-0.05, &GameM::greatCount},
        {0.1, &GameM::goodCount},  {-0.14, &GameM::coolCount},   {0.2, &GameM::missCount},
    };
    StartPlaying();
    double sweepStart = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromTarget);
        const int before = gm->*c.count;
        const int judgedBefore = Judged();
        PressBeatAt(sweepStart + 0.75 + c.fromTarget, 0.1);
        EXPECT_EQ(gm->*c.count, before + 1);
        EXPECT_EQ(Judged(), judgedBefore + 1);
        // The flash starts where the pointer was at the press.
        EXPECT_TRUE(ui->icEf->ActiveSelf());
        EXPECT_EQ(ui->icEf->anchoredPosition.x, UIS::PointerXAt(sweepStart + 0.75 + c.fromTarget));
        EXPECT_FLOAT_EQ(ui->icEf->scale.x, UIS::flashFrom);
        sweepStart += 3.0;
    }
}

TEST_F(UISTest, TheInputOffsetShiftsThePressOnTheTrackClock) {
    StartPlaying();
    ui->inputOffsetMs = 50;
    PressBeatAt(3.0 + 0.75 - 0.05, 0.02);  // 50 ms early by the clock, on time once corrected
    EXPECT_EQ(gm->perfectCount, 1);
    ui->inputOffsetMs = -100;
    PressBeatAt(6.0 + 0.75 + 0.1, 0.02);
    EXPECT_EQ(gm->perfectCount, 2);
}

TEST_F(UISTest, APressMovedPastASweepsEndByTheOffsetDoesNotMakeThatEndCountTwice) {
    // +200 ms and a press at 1.40 s: judged at 1.60, so the press settles the end at 1.5 before
    // its judgement resets the factor; by 3.1 s only the end at 3.0 has counted since.
    StartPlaying();
    ui->inputOffsetMs = 200;
    PressBeatAt(1.40, 0.01);
    RunTo(3.1);
    EXPECT_EQ(Judged(), 1);
    EXPECT_EQ(SweepsCounted(), 1);
    EXPECT_EQ(ui->SweepsDone(), 2);
}

TEST_F(UISTest, ASweepThatEndsBeforeAPressIsCountedBeforeIt) {
    StartPlaying();
    RunTo(1.45);
    // One frame from 1.45 to 1.60 with a press at 1.55, after the end of the first sweep: the
    // sweep without a press comes first, then the press resets the factor.
    input.QueueKeyDown("Space", trackStart + 1.55);
    engine.Step(0.15);
    EXPECT_EQ(gm->ignoreCount, bigLimit);
    EXPECT_EQ(Judged(), 1);
    EXPECT_EQ(ui->SweepsDone(), 1);

    RunTo(2.95);
    // A press just before the second sweep's end, handled in a frame past it: the press first,
    // then the sweep lowers the reset factor.
    input.QueueKeyDown("Space", trackStart + 2.96);
    engine.Step(0.1);
    EXPECT_EQ(gm->ignoreCount, bigLimit - 1);
    EXPECT_EQ(Judged(), 2);
}

TEST_F(UISTest, ABeatPressDoesNotResetThePointer) {
    StartPlaying();
    PressBeatAt(0.5, 0.02);
    engine.Step(0.2);
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, ExpectedX(Track()));
    RunTo(1.6);
    EXPECT_EQ(ui->SweepsDone(), 1);
}

TEST_F(UISTest, NothingCountsOnceTheMatchHasEnded) {
    StartPlaying();
    RunTo(2.0);
    gm->isFinish = true;  // ended without stopping the pointer: the sweep still must not count
    const int counted = SweepsCounted();
    RunTo(3.2);
    EXPECT_EQ(ui->IsPointerMoving(), false);
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, 300);  // the sweep ran out at its end
    RunTo(9.0);
    EXPECT_EQ(SweepsCounted(), counted);
    EXPECT_EQ(ui->icPointer->anchoredPosition.x, 300);

    // Presses of any button, by key or by the HUD's handlers, change nothing.
    const int judged = Judged();
    for (const char* key : {"Space", "Left", "W", "D", "Down"})
        input.QueueKeyDown(key, engine.time.unscaledTime);
    engine.Step(0.02);
    ui->ClickBeat();
    ui->ClickLeft();
    EXPECT_EQ(Judged(), judged);
    EXPECT_EQ(gm->failCount, 0);
    EXPECT_FALSE(ui->icEf->ActiveSelf());
}

TEST_F(UISTest, TheLastMissStopsThePointerWhereItIs) {
    StartPlaying();
    gm->miss = 1;
    gm->ignoreCount = gm->ignoreCountLimit = 2;
    RunTo(3.3);  // the second sweep without a press uses up the last miss
    EXPECT_TRUE(gm->isFinish);
    EXPECT_FALSE(ui->IsPointerMoving());
    const Vec2 stopped = ui->icPointer->anchoredPosition;
    EXPECT_EQ(stopped.x, 300);  // at the end of the sweep that ended the match
    EXPECT_FALSE(ui->lPanel->ActiveSelf());
    RunTo(8);
    EXPECT_EQ(ui->icPointer->anchoredPosition, stopped);
    EXPECT_EQ(gm->miss, 0);
}

TEST_F(UISTest, DirectionButtonsEnterTheirCodes) {
    QItemS::RegisterTemplate(engine);
    StartPlaying();
    qs->InitQ();
    qs->maxQIcurr = 4;
    qs->StarQNote();
    // Each cell asks for a direction; pressing its key (left A, up W, right D, down S) enters
    // that code, so a row copied key by key is all correct.
    const char* keys[] = {"A", "W", "D", "S"};
    for (int k = 0; k < 4; ++k) {
        input.QueueKeyDown(keys[qs->Cell(k)->id], engine.time.unscaledTime);
        engine.Step(0.02);
    }
    EXPECT_EQ(qs->currNote, 4);
    EXPECT_EQ(qs->correctNote, 4);
}

TEST_F(UISTest, AComboOfOneNeitherShowsNorHides) {
    ui->DisplayCombo(1);
    EXPECT_FALSE(ui->comboS->rectT->ActiveSelf());
    ui->DisplayCombo(5);
    EXPECT_TRUE(ui->comboS->rectT->ActiveSelf());
    ui->DisplayCombo(1);
    EXPECT_TRUE(ui->comboS->rectT->ActiveSelf());
    EXPECT_EQ(ui->comboS->comboT[0]->text, "5");
    ui->DisplayCombo(2);
    EXPECT_EQ(ui->comboS->comboT[0]->text, "2");
    ui->HideCombo();
    EXPECT_FALSE(ui->comboS->rectT->ActiveSelf());
}

TEST_F(UISTest, TheTimerFillsFromZeroToOneAndStaysFull) {
    const std::tuple<float, float, float> cases[] = {
        {0, 72, 0}, {18, 72, 0.25f}, {36, 72, 0.5f}, {72, 72, 1}, {80, 72, 1}, {5, 0, 0},
    };
    for (auto [curr, max, fill] : cases) {
        ui->DisplayTimer(curr, max);
        EXPECT_FLOAT_EQ(ui->timerBarImg->fillAmount, fill) << curr << " of " << max;
    }
}

TEST_F(UISTest, TheFlashGrowsToFullSizeAndStays) {
    StartPlaying();
    PressBeatAt(0.75, 0.02);
    engine.Advance(0.4, 60);
    EXPECT_EQ(ui->icEf->scale, Vec3::One());
    engine.Advance(2, 60);
    EXPECT_TRUE(ui->icEf->ActiveSelf());
    EXPECT_EQ(ui->icEf->scale, Vec3::One());
}

}  // namespace
