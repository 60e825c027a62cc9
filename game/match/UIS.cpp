#include "match/UIS.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/ComboS.h"
#include "match/GameM.h"
#include "match/LvlS.h"
#include "match/MissPipsS.h"
#include "match/ReadyGoS.h"
#include "match/ScoreS.h"
#include "match/ValueS.h"
#include "profile/GlobalVarS.h"
#include "sound/SongS.h"

namespace bs {

// ---- the sweep as a function of track time
// ------------------------------------------------

int64_t UIS::SweepIndexAt(double trackTime) {
    return static_cast<int64_t>(std::floor(trackTime / sweepSeconds));
}

float UIS::PointerXAt(double trackTime) {
    // The phase comes from the track time itself, never from summed frame times,
    // so it cannot drift however long the track runs.
    const double within = trackTime - static_cast<double>(SweepIndexAt(trackTime)) * sweepSeconds;
    const double speed = (sweepToX - sweepFromX) / sweepSeconds;  // 400 units a second
    const double x = sweepFromX + speed * std::clamp(within, 0.0, sweepSeconds);
    return static_cast<float>(std::round(x));
}

double UIS::TrackTime() const {
    if (trackClock) return trackClock();
    if (!SongS::Instance) return 0;
    const int songID = GlobalVarS::Instance ? GlobalVarS::Instance->songID : 0;
    return SongS::Instance->GetBGMPlayTime(songID);
}

double UIS::TrackTimeAt(double eventTime) const {
    double lag = 0;
    // Input events carry their time on the events' clock; the track clock runs in real time
    // too, so an event lies that far back on it.
    if (const InputSystem* input = InputSystem::Of(GetEngine()))
        lag = std::max(0.0, input->ClockNow() - eventTime);
    return TrackTime() - lag;
}

double UIS::PressTrackTime(const PressEvent& press) const {
    return TrackTimeAt(press.time) + static_cast<double>(inputOffsetMs) / 1000.0;
}

double UIS::SettleHorizon() const {
    // Events not yet handled happened after the frame's own instant (its unscaled time).
    return TrackTimeAt(GetEngine().time.unscaledTime) +
           std::min(0.0, static_cast<double>(inputOffsetMs) / 1000.0);
}

// ---- set-up and panels
// --------------------------------------------------------------------

void UIS::Init() {
    InitBtn();
    DisplayTrackT();
    // Sweeps count from the start of the track, which the controller starts right
    // after this.
    sweep = 0;
    lastTrack = 0;
    PointerMoveX();
    ShowTopPanel(true);
    ShowGamePanel(false);
    ShowReadyCont(true);
    if (readyGoS) readyGoS->PlayAnim();
}

void UIS::InitBtn() {
    auto bind = [](Button* button, auto click) {
        if (!button) return;
        // A second set-up must not make one press count twice.
        button->RemoveAllListeners();
        button->AddListener(std::move(click));
    };
    bind(uBtn, [this] { ClickUp(); });
    bind(rBtn, [this] { ClickRight(); });
    bind(dBtn, [this] { ClickDown(); });
    bind(lBtn, [this] { ClickLeft(); });
    bind(beatBtn, [this](const PressEvent& press) { ClickBeat(press); });
}

void UIS::ShowTopPanel(bool val) {
    if (tPanel) tPanel->SetActive(val);
}

void UIS::ShowGamePanel(bool val) {
    if (lPanel) lPanel->SetActive(val);
    if (rPanel) rPanel->SetActive(val);
}

void UIS::ShowReadyCont(bool val) {
    if (readyGoS) readyGoS->node->SetActive(val);
}

void UIS::ShowReadyS(bool val) {
    ShowReadyCont(val);
}

void UIS::DisplayTrackT() {
    if (trackT && GlobalVarS::Instance) trackT->text = GlobalVarS::Instance->songName;
}

void UIS::PlayAnimTrackT() {
    if (trackT)
        TweenScale(trackT->node, trackPulseScale, trackPulseSeconds)
            .SetEase(Ease::OutElastic)
            .SetLoops(2, LoopType::Yoyo);
}

void UIS::DisplayTimer(float curr, float max) {
    if (!timerBarImg) return;
    timerBarImg->fillAmount = max > 0 ? std::clamp(curr / max, 0.0f, 1.0f) : 0.0f;
}

void UIS::DisplayScore(int val) {
    if (scoreS) scoreS->UpdateScore(val);
}

void UIS::DisplayValue(int id) {
    if (valueS) valueS->DisplayT(id);
}

void UIS::DisplayCombo(int val) {
    if (val > 1 && comboS) comboS->DisplayT(val);
}

void UIS::HideCombo() {
    if (comboS) comboS->HideT();
}

void UIS::DisplayLevelTrack(int val) {
    if (lvlS) lvlS->SetLvlT(val);
}

void UIS::DisplayMisses(int left, int allowed) {
    if (missPipsS) missPipsS->SetMisses(left, allowed);
}

// ---- the pointer
// --------------------------------------------------------------------------

void UIS::PointerMoveX() {
    if (icPointer) icPointer->anchoredPosition = {sweepFromX, 0};
    pointerMoving = true;
}

void UIS::PlayAnimPointer() {
    // Picks the sweep up at the clock's phase rather than counting every sweep it
    // missed.
    lastTrack = TrackTime();
    sweep = SweepIndexAt(lastTrack);
    PointerMoveX();
}

void UIS::FinishPointerMove() {
    // The sweep has run to its end.
    if (icPointer) icPointer->anchoredPosition = {sweepToX, 0};
    GameM* gm = GameM::Instance;
    if (gm && gm->isFinish) {
        pointerMoving = false;
        return;
    }
    if (gm) gm->CheckIgnorePointer();
    // A sweep that cost the last miss ended the match: no new sweep, the pointer rests here.
    if (!pointerMoving || (gm && gm->isFinish)) {
        pointerMoving = false;
        return;
    }
    PointerMoveX();
}

void UIS::StopAnimPointer() {
    pointerMoving = false;
}

void UIS::EndSweepsUntil(double t) {
    // Only forwards: a press judged ahead of the frame (a positive offset) has settled the ends
    // before it, and the frame must not settle them again.
    const int64_t now = SweepIndexAt(t);
    while (pointerMoving && sweep < now) {
        ++sweep;
        FinishPointerMove();
    }
}

void UIS::Update() {
    if (!pointerMoving) return;
    if (const GameM* gm = GameM::Instance; gm && gm->IsPaused()) {
        // The clock stands; during the count-in the pointer sweeps up to where it stopped.
        if (icPointer) icPointer->anchoredPosition = {PointerXAt(gm->PausedPointerTime()), 0};
        return;
    }
    const double t = TrackTime();
    // The clock went back (a restarted track): the sweeps follow it.
    if (t + 1e-6 < lastTrack) sweep = std::max<int64_t>(0, SweepIndexAt(t));
    lastTrack = t;
    EndSweepsUntil(SettleHorizon());
    if (pointerMoving && icPointer) icPointer->anchoredPosition = {PointerXAt(t), 0};
}

// ---- presses
// ------------------------------------------------------------------------------

void UIS::ClickBeat() {
    PressEvent press;
    press.time = GetEngine().time.unscaledTime;
    ClickBeat(press);
}

void UIS::ClickBeat(const PressEvent& press) {
    GameM* gm = GameM::Instance;
    // A pause holds the clock: a press then would settle sweeps ahead of it (a positive offset).
    if (!gm || gm->isFinish || gm->IsPaused()) return;
    const double t = PressTrackTime(press);
    // The instant the judge takes the press for, on the counter: the input benchmarks hold it
    // against the instant they sent the press.
    if (const App* app = App::Current())
        Log::Debug("beat press: {:.4f} s on the counter, {:.4f} s into the track", app->CounterAt(press.time),
                   t);
    // Sweeps that ended before the press are settled first, in the order they
    // happened.
    if (pointerMoving) EndSweepsUntil(t);
    if (gm->isFinish) return;
    const float xPointer = pointerMoving ? PointerXAt(t) : (icPointer ? icPointer->anchoredPosition.x : 0.0f);
    const float xTarget = ic ? ic->anchoredPosition.x : 0.0f;
    gm->CheckBeat(xTarget, xPointer);

    if (!icEf) return;
    icEf->SetActive(true);
    icEf->scale = {flashFrom, flashFrom, flashFrom};
    icEf->anchoredPosition = {xPointer, icPointer ? icPointer->anchoredPosition.y : 0.0f};
    KillTweensOf(icEf);
    TweenScale(icEf, 1, flashSeconds).SetEase(Ease::OutBack);
}

void UIS::ConfirmNote(int direction) {
    GameM* gm = GameM::Instance;
    if (gm && !gm->isFinish) gm->ConfirmSeqNote(direction);
}

void UIS::ClickLeft() {
    ConfirmNote(0);
}
void UIS::ClickUp() {
    ConfirmNote(1);
}
void UIS::ClickRight() {
    ConfirmNote(2);
}
void UIS::ClickDown() {
    ConfirmNote(3);
}

}  // namespace bs
