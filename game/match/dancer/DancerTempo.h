#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Animator;
class AudioSource;

// Keeps a dancer on the music's beat. Its clock is the position of the playing music (the match
// track, else the menu music, else frame time at the same tempo), so the dance never drifts from
// what the player hears, whatever the frame rate.
//
// Each frame, before the animator on its node updates (add it to the node first):
//  - on every bar line the clock crosses it fires the animator's "Bar" trigger (cleared again
//    after the frame), so dance changes wait for the next bar;
//  - while the animator plays a dance it sets the animator's speed so that the state's time
//    equals the clock's time since the bar the dance began on; other states (the reactions)
//    run on frame time.
// The groove of the figure reads Beats().
class DancerTempo : public Behaviour {
public:
    static constexpr float bpm = 160;
    static constexpr float beatSeconds = 60.0f / bpm;
    static constexpr int beatsPerBar = 4;
    static constexpr float barSeconds = beatSeconds * beatsPerBar;
    static constexpr const char* barTrigger = "Bar";

    const AudioSource* source = nullptr;  // null: the music that is playing
    Animator* animator = nullptr;         // null: the one on this node

    // Seconds on the beat grid (0 on the music's first beat) and the same in beats.
    double Clock() const { return clock; }
    double Beats() const { return clock / beatSeconds; }
    bool OnMusic() const { return onMusic; }
    // The clock time of the bar the current dance began on.
    double Anchor() const { return anchor; }

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    const AudioSource* Source() const;

    double clock = 0;
    double previous = 0;
    double anchor = 0;
    double loopOffset = 0;
    float lastSourceTime = 0;
    const AudioSource* lastSource = nullptr;
    std::string lastState;
    bool onMusic = false;
    bool barFired = false;
    bool first = true;
};

}  // namespace bs
