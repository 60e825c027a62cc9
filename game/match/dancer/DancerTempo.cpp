#include "match/dancer/DancerTempo.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "match/dancer/DancerMoves.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"

namespace bs {

void DancerTempo::Awake() {
    if (!animator) animator = node->Get<Animator>();
}

const AudioSource* DancerTempo::Source() const {
    if (source) return source->IsPlaying() ? source : nullptr;
    if (SongS::Instance && SongS::Instance->audioBgmPlay && SongS::Instance->audioBgmPlay->IsPlaying())
        return SongS::Instance->audioBgmPlay;
    if (SoundS::Instance)
        if (const AudioSource* menu = SoundS::Instance->BgmPlayer(SoundS::bgmMenu); menu && menu->IsPlaying())
            return menu;
    return nullptr;
}

void DancerTempo::Update() {
    const float dt = GetEngine().time.deltaTime;
    previous = clock;
    bool jumped = false;
    const AudioSource* src = Source();
    if (src) {
        const float t = src->Time();
        if (src != lastSource) {
            // A new clock: take its position as it is.
            loopOffset = 0;
            jumped = !first;
        } else if (t + 0.5f < lastSourceTime && src->Loop()) {
            // The music looped; it is a whole number of bars long, so the grid carries on.
            loopOffset += src->Length();
        }
        lastSourceTime = t;
        clock = t + loopOffset;
        onMusic = true;
    } else {
        clock += dt;
        onMusic = false;
    }
    lastSource = src;
    if (std::fabs(clock - previous - dt) > 0.25) jumped = true;

    if (!animator) return;
    if (!jumped && !first && std::floor(clock / barSeconds) > std::floor(previous / barSeconds)) {
        animator->SetTrigger(barTrigger);
        barFired = true;
    }

    const std::string& state = animator->CurrentState();
    const bool locked = DancerMoves::IsBeatLocked(state);
    if (state != lastState || first) {
        // The state began during the last frame's animator step, at the previous clock time:
        // on a bar line when a dance change waited for it, or at its clip's end (a bar line
        // too when the clip before was on the beat).
        lastState = state;
        if (locked) {
            anchor = std::round(previous / barSeconds) * barSeconds;
            if (std::fabs(previous - anchor) > 0.25 && !animator->IsInTransition()) {
                // Entered off the grid without a blend (a new controller, a jump): put it in
                // phase at once.
                anchor = std::floor(previous / barSeconds) * barSeconds;
                const float len = DancerMoves::StateLength(*animator);
                if (len > 0) animator->Play(state, static_cast<float>((previous - anchor) / len));
            }
        }
    } else if (jumped && locked) {
        anchor = clock - animator->StateTime();
    }
    first = false;

    if (locked && dt > 0) {
        const double target = clock - anchor;
        animator->speed = static_cast<float>(std::clamp((target - animator->StateTime()) / dt, 0.0, 4.0));
    } else {
        animator->speed = 1;
    }
}

void DancerTempo::LateUpdate() {
    if (barFired && animator) animator->ResetTrigger(barTrigger);
    barFired = false;
}

}  // namespace bs
