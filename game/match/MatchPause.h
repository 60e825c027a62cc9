#pragma once

namespace bs {

class GameM;

// The pause of a solo match: the back key or a window that loses the focus stops the track, and
// with it the clock and the pointer, and shows the pause panel; resuming counts in (3, 2, 1) with
// the pointer sweeping up to where it stopped, in phase with the beat, then the track plays on.
// A two-player match never pauses: the back key asks whether to leave it.
class MatchPause {
public:
    static constexpr double countInStepSeconds = 0.75;  // two beats at 160 BPM
    static constexpr int countInSteps = 3;

    explicit MatchPause(GameM& game) : game(game) {}

    // Each frame: the back key and the focus, then the count-in.
    void Update();
    // Only while play is on.
    void Pause();
    // Stops the track as a pause does, without the panel, and leaves the keys to what holds the
    // match (the continue offer); Resume counts in from it as from a pause.
    void Hold();
    // Lets go of a hold without playing on (the match ends instead).
    void Release();
    void Resume();
    bool IsHeld() const { return isHeld; }
    bool IsPaused() const { return isPaused; }
    bool IsCountingIn() const { return countInLeft > 0; }
    // Where the pointer stands while paused: the paused track time, less the count-in still to go.
    double PausedPointerTime() const;

private:
    void HandleKeys();
    void StepCountIn();

    GameM& game;
    void Stop();

    bool isPaused = false;
    bool isHeld = false;     // paused by what holds the match, not by the player
    double pausedAt = 0;     // the track time the pause holds
    double countInLeft = 0;  // seconds of the count-in still to go
};

}  // namespace bs
