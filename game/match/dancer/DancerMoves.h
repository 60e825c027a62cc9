#pragma once
#include <array>
#include <memory>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

namespace bs {

class Animator;

// The dancers' animation set: an idle groove, fifteen dance moves chosen by the integer
// parameter "DanceID" (1..15; 0 is none), and the reactions "Wrong" (a stumble), "Win" (jumps
// with raised arms) and "Lose" (a slump), each fired by the trigger of its name.
//
// Every dance loops over one or two bars at 160 BPM with its accents on the beats, and a change
// of move waits for the next bar line (the trigger "Bar", fired by DancerTempo), so moves start
// in phase with the music. The clips animate the pose channels of DancerPose; their keys are
// sampled from the choreography every eighth of a beat and played back through the animator's
// Hermite interpolation, with looping clips' first and last keys made to join seamlessly.
class DancerMoves {
public:
    static constexpr int danceCount = 15;
    static constexpr const char* danceParameter = "DanceID";
    static constexpr const char* idleState = "Idle";
    static constexpr const char* wrongState = "Wrong";
    static constexpr const char* winState = "Win";
    static constexpr const char* loseState = "Lose";

    struct Move {
        int danceId;
        const char* name;  // also its state's name
        int bars;
    };
    static const std::array<Move, danceCount>& List();

    // "Idle" for 0, the move's name for 1..15, "" otherwise.
    static std::string_view StateName(int danceId);

    // The clip of a dance (0: the idle groove); null for an unknown id.
    static std::shared_ptr<AnimationClip> DanceClip(int danceId);
    // "Wrong", "Win" or "Lose"; null otherwise.
    static std::shared_ptr<AnimationClip> ReactionClip(std::string_view name);

    // The match controller (shared by every dancer): Idle first; parameters DanceID, Wrong, Win,
    // Lose and Bar.
    static std::shared_ptr<AnimatorController> Controller();
    // The menu's controller: a few moves in turn, four bars each, needing no parameter.
    static std::shared_ptr<AnimatorController> MenuController();

    // Whether a state is a dance, whose time DancerTempo keeps on the beat.
    static bool IsBeatLocked(std::string_view state);
    // The length of the animator's current state's clip (0 without one).
    static float StateLength(const Animator& animator);
};

}  // namespace bs
