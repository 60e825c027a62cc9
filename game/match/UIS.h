#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
struct PressEvent;
class ComboS;
class Image;
class LvlS;
class MissPipsS;
class ReadyGoS;
class ScoreS;
class Text;
class ValueS;

// The match HUD and the only way the player's presses enter the match: the four direction
// buttons and the beat button, the pointer sweeping across the beat bar and the target mark on
// it, the timer bar, the track title, and the panels shown and hidden as the match moves on.
// It keeps no match state; presses and completed sweeps go to the controller (GameM), whose
// display requests it forwards to the widgets.
//
// The pointer is driven by the match clock, the track's playback position, not by frame time:
// every sweep lasts exactly sweepSeconds of track time with the time past its end carried into
// the next, so it stays in phase with the music at any frame rate (PointerXAt). A beat press is
// judged where the pointer stood at the press's own timestamp, shifted by the input offset.
class UIS : public Behaviour {
public:
    Node* tPanel = nullptr;  // the top panel
    Node* rPanel = nullptr;  // the two game panels, shown while play is on
    Node* lPanel = nullptr;
    Button* uBtn = nullptr;  // direction buttons up, right, down, left
    Button* rBtn = nullptr;
    Button* dBtn = nullptr;
    Button* lBtn = nullptr;
    Button* beatBtn = nullptr;
    ReadyGoS* readyGoS = nullptr;
    Image* timerBarImg = nullptr;  // its fill fraction is the elapsed part of the track
    ScoreS* scoreS = nullptr;
    Text* trackT = nullptr;  // the track title
    LvlS* lvlS = nullptr;
    Node* icPointer = nullptr;  // the sweeping pointer
    Node* ic = nullptr;         // the target mark: its x is the target of every beat
    Node* icEf = nullptr;       // the hit flash where the pointer was at a press
    ValueS* valueS = nullptr;
    ComboS* comboS = nullptr;
    MissPipsS* missPipsS = nullptr;  // the misses still allowed; may be null

    // Milliseconds added to every press's timestamp (the device's audio and input latency).
    float inputOffsetMs = 0;
    // The match clock in seconds; null reads the match track's position (SongS).
    std::function<double()> trackClock;

    // ---- the sweep, as a function of track time (the bot and the benchmark use it too) ----
    static constexpr double sweepSeconds = 1.5;
    static constexpr float sweepFromX = -300;
    static constexpr float sweepToX = 300;
    // The pointer's x at a track time: -300 + 400 x (time within the sweep), whole units.
    static float PointerXAt(double trackTime);
    // Which sweep a track time falls in; sweep k starts at k x sweepSeconds.
    static int64_t SweepIndexAt(double trackTime);

    // ---- the controller's requests ----
    void Init();
    void InitBtn();
    void ShowTopPanel(bool val);
    void ShowGamePanel(bool val);
    void ShowReadyCont(bool val);
    void ShowReadyS(bool val);
    void DisplayTrackT();
    void PlayAnimTrackT();
    void DisplayTimer(float curr, float max);
    void DisplayScore(int val);
    void DisplayValue(int id);
    // Shows combos above 1 only; a 1 leaves a combo already shown as it is.
    void DisplayCombo(int val);
    void HideCombo();
    void DisplayLevelTrack(int val);
    void DisplayMisses(int left, int allowed);

    // ---- the pointer ----
    // Starts a sweep from -300; the clock moves it from there.
    void PointerMoveX();
    void PlayAnimPointer();
    // The end of a sweep: a sweep without a press for the controller, then the next sweep.
    void FinishPointerMove();
    // Freezes the pointer where it is, without the end-of-sweep step.
    void StopAnimPointer();
    bool IsPointerMoving() const { return pointerMoving; }
    // Sweeps completed since Init.
    int64_t SweepsDone() const { return sweep; }

    // ---- presses ----
    // A beat press, judged at the press's own instant; without one (code, tests), at the frame's.
    void ClickBeat(const PressEvent& press);
    void ClickBeat();
    void ClickLeft();
    void ClickUp();
    void ClickRight();
    void ClickDown();

    // The track time now, and of a press (its timestamp on the track clock plus the input
    // offset).
    double TrackTime() const;
    double PressTrackTime(const PressEvent& press) const;
    // The track time at an instant of the input events' clock (InputSystem::ClockNow).
    double TrackTimeAt(double eventTime) const;
    // The earliest track time a press still to come can be judged at: the instant of the frame's
    // last events plus a negative input offset. Sweep ends are settled up to it each frame and by
    // each press up to its own judged time, so they are settled once and in judged-time order.
    double SettleHorizon() const;

    static constexpr float trackPulseScale = 1.2f;
    static constexpr float trackPulseSeconds = 1;
    static constexpr float flashFrom = 0.2f;
    static constexpr float flashSeconds = 0.35f;

protected:
    void Update() override;

private:
    // Runs the end of every sweep that finished by track time t.
    void EndSweepsUntil(double t);
    void ConfirmNote(int direction);

    bool pointerMoving = false;
    int64_t sweep = 0;     // the sweep the pointer is in; the ends before it are settled
    double lastTrack = 0;  // the track time of the previous frame, to see a restarted track
};

}  // namespace bs
