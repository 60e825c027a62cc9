/*
 * Moves a solo match between playing, stopped and counting in. The count-in still counts as
 * paused, with countInLeft above zero. Pause and Hold both stop the track through Stop; Resume
 * starts the count-in and StepCountIn ends it by restarting the track. Keys come first in a frame,
 * so a count-in begun by the back key already steps in that same Update.
 */
#include "match/MatchPause.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "match/GameM.h"
#include "match/PauseS.h"
#include "sound/SongS.h"

namespace bs {

void MatchPause::Update() {
    HandleKeys();
    StepCountIn();
}

void MatchPause::HandleKeys() {
    const bool back = InputSystem::BackPressed();
    const bool focusLost = InputSystem::FocusLostThisFrame();
    if (!back && !focusLost) return;
    // The continue offer holds the match; it has buttons of its own.
    if (isHeld) return;
    PauseS* panel = game.pauseS;
    if (game.IsTwoPlayer()) {
        // Nothing stops a two-player match; the back key asks whether to leave it.
        if (back && game.isInit && !game.isFinish && panel) panel->ShowLeave(!panel->IsLeaveShown());
        return;
    }
    if (!game.isStart || game.isFinish) return;
    if (!isPaused) {
        Pause();
    } else if (IsCountingIn()) {
        // Back during the count-in: to the panel again.
        countInLeft = 0;
        if (panel) {
            panel->ShowCount(0);
            panel->ShowPause(true);
        }
    } else if (back) {
        // Losing the focus while the panel is up changes nothing; only the back key resumes.
        Resume();
    }
}

void MatchPause::Stop() {
    isPaused = true;
    countInLeft = 0;
    if (SongS::Instance) SongS::Instance->PauseBgmGame(GameM::SongID());
    // Read after the track is paused, so that it is the time the track stopped at.
    pausedAt = SongS::Instance ? SongS::Instance->GetBGMPlayTime(GameM::SongID()) : game.playTimeCurr;
}

void MatchPause::Pause() {
    if (isPaused || !game.isStart || game.isFinish || game.IsTwoPlayer()) return;
    Stop();
    Log::Info("paused at {:.3f} s of the track", pausedAt);
    if (game.pauseS) game.pauseS->ShowPause(true);
}

void MatchPause::Hold() {
    if (isPaused || !game.isStart || game.isFinish || game.IsTwoPlayer()) return;
    Stop();
    isHeld = true;
    Log::Info("held at {:.3f} s of the track", pausedAt);
}

void MatchPause::Release() {
    if (!isHeld) return;
    isHeld = false;
    isPaused = false;
    countInLeft = 0;
}

void MatchPause::Resume() {
    if (!isPaused || IsCountingIn()) return;
    // With the hold cleared, the back key works again during the count-in and opens the pause
    // panel.
    isHeld = false;
    if (game.pauseS) {
        game.pauseS->ShowPause(false);
        game.pauseS->ShowCount(countInSteps);
    }
    countInLeft = countInStepSeconds * countInSteps;
}

void MatchPause::StepCountIn() {
    if (!isPaused || !IsCountingIn()) return;
    // Real seconds: the count-in leads the player back into the music, whatever the time scale.
    countInLeft -= game.GetEngine().time.unscaledDeltaTime;
    // Rounding up keeps each number for its full 0.75 s: 1.6 s left shows 3, 1.5 s shows 2.
    if (countInLeft > 0) {
        if (game.pauseS)
            game.pauseS->ShowCount(static_cast<int>(std::ceil(countInLeft / countInStepSeconds)));
        return;
    }
    countInLeft = 0;
    isPaused = false;
    if (game.pauseS) game.pauseS->ShowCount(0);
    if (SongS::Instance) SongS::Instance->ResumeBgmGame(GameM::SongID());
    Log::Info("resumed at {:.3f} s of the track", pausedAt);
}

double MatchPause::PausedPointerTime() const {
    // Stopped at 10 s, the pointer starts from 7.75 and reaches 10 as the count-in ends; a stop
    // before 2.25 s gives negative times at first.
    return pausedAt - std::max(0.0, countInLeft);
}

}  // namespace bs
