/*
 * Builds the dancers' animation clips from key lists and formulas and wires them into two state
 * machines. Each clip starts as a Choreo: curves are added per pose channel, in beats for the
 * dances and seconds for the reactions, and Build samples them at fixed steps into keys in
 * seconds. The clips are made once, on first use, in a shared library that the public getters and
 * both controllers read. An id's place in the move table gives its state name and clip slot, so
 * the table, MakeDance and the controllers must agree.
 */
#include "match/dancer/DancerMoves.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "match/dancer/DancerPose.h"
#include "match/dancer/DancerTempo.h"

namespace bs {

namespace {

using C = DancerPose::Channel;
constexpr float kPi = 3.14159265358979f;

// A time in the clip's own unit (beats for a dance, seconds for a reaction) and the channel's
// value there. Lists of these must be in ascending time, because both interpolators search forward
// for the first key that is not earlier than t.
struct Key {
    float t, v;
};

// Position within the beat. Rounding down rather than towards zero keeps negative times in range
// too: -0.25 gives 0.75.
float Frac(float b) {
    return b - std::floor(b);
}
// Lowest on the beat, highest on the off-beat.
float Bounce(float b, float depth, float lift) {
    // The cosine term is 0 on a whole beat and 1 half a beat later, so Bounce(b, 0.09, 0.015) goes
    // from -0.09 at beat 0 to 0.015 at 0.5 and back to -0.09 at beat 1.
    return -depth + (depth + lift) * (0.5f - 0.5f * std::cos(2 * kPi * Frac(b)));
}
// The slope is zero at 0 and at 1, which is what makes EaseKeys come to rest on its keys. An input
// of 0.25 gives about 0.16 and 0.5 stays 0.5; the input is expected to lie between 0 and 1.
float SmoothStep(float s) {
    return s * s * (3 - 2 * s);
}

// A pose value between keys that stops on each key (a hit or a planted foot); equal neighbours
// hold.
float EaseKeys(const std::vector<Key>& k, float t) {
    // Outside the keys the nearest end value holds, so the list needs at least one key. These two
    // returns also guarantee that the search below stops inside the list.
    if (t <= k.front().t) return k.front().v;
    if (t >= k.back().t) return k.back().v;
    size_t i = 1;
    while (k[i].t < t) ++i;
    const float h = k[i].t - k[i - 1].t;
    const float s = h > 0 ? (t - k[i - 1].t) / h : 1;
    // Between {0.3, 0.16} and {0.85, 0}, a time of 0.575 gives s = 0.5 and a value of 0.08. The
    // result stays between the two key values, so a planted foot cannot sink below its floor key.
    return Lerp(k[i - 1].v, k[i].v, SmoothStep(s));
}

// A value flowing through its keys (Catmull-Rom); in a loop the ends join smoothly.
float FlowKeys(const std::vector<Key>& k, float t, float length, bool loop) {
    const size_t n = k.size();
    if (n == 1) return k[0].v;
    if (t <= k.front().t) return k.front().v;
    if (t >= k.back().t) return k.back().v;
    size_t i = 1;
    while (k[i].t < t) ++i;
    // The slope at an inner key is that of the line between its two neighbours, so the curve
    // passes through without stopping. With {0, 0.07}, {1, 0}, {2, -0.07} the slope at time 1 is
    // -0.07 per beat. Without a loop the outer keys get a slope of 0.
    auto tangent = [&](size_t j) {
        if (j == 0 || j == n - 1) {
            if (!loop) return 0.0f;
            const Key prev{k[n - 2].t - length, k[n - 2].v}, next{k[1].t + length, k[1].v};
            return (next.v - prev.v) / (next.t - prev.t);
        }
        return (k[j + 1].v - k[j - 1].v) / (k[j + 1].t - k[j - 1].t);
    };
    const Key& a = k[i - 1];
    const Key& b = k[i];
    const float h = b.t - a.t;
    if (h <= 0) return b.v;
    const float s = (t - a.t) / h, s2 = s * s, s3 = s2 * s;
    // Cubic Hermite blend: s = 0 gives a.v and s = 1 gives b.v. The tangents are per unit of time
    // while s runs from 0 to 1, so they are scaled by h. Unlike EaseKeys, this curve can swing a
    // little past a key's value.
    return (2 * s3 - 3 * s2 + 1) * a.v + (s3 - 2 * s2 + s) * h * tangent(i - 1) + (-2 * s3 + 3 * s2) * b.v +
           (s3 - s2) * h * tangent(i);
}

// One clip's choreography: a function of time per channel, in beats for the dances and in
// seconds for the reactions, sampled into animation keys.
class Choreo {
public:
    // unitSeconds is how many seconds one unit of curve time lasts; length and step are both in
    // curve units, not seconds. A length that is a whole number of steps gives evenly spaced
    // samples up to the end.
    Choreo(std::string name, float length, bool loop, float unitSeconds, float step)
        : name(std::move(name)), length(length), loop(loop), unit(unitSeconds), step(step) {}

    // Hold, Ease, Flow and Both all end here as plain functions of time, so Build has a single
    // kind of curve to sample. Each call becomes a track of its own, so give a channel one curve
    // per clip.
    Choreo& Fn(C c, std::function<float(float)> f) {
        channels.emplace_back(c, std::move(f));
        return *this;
    }
    Choreo& Hold(C c, float v) {
        return Fn(c, [v](float) { return v; });
    }
    Choreo& Ease(C c, std::vector<Key> keys) {
        return Fn(c, [keys = std::move(keys)](float t) { return EaseKeys(keys, t); });
    }
    Choreo& Flow(C c, std::vector<Key> keys) {
        // Length and loop are copied into the function instead of being read through this, so the
        // curve stays valid if the Choreo is copied or moved.
        const float len = length;
        const bool lp = loop;
        return Fn(c, [keys = std::move(keys), len, lp](float t) { return FlowKeys(keys, t, len, lp); });
    }
    // Both arms (or feet, knees, shoulders) with the same curve.
    Choreo& Both(C left, C right, std::function<float(float)> f) {
        // The left channel takes a copy first and the right one then takes the original; the other
        // order would hand the left channel an emptied function.
        Fn(left, f);
        return Fn(right, std::move(f));
    }

    // Samples each channel's function from 0 to length inclusive and binds the keys to the node
    // path and property of that channel. Time is scaled to seconds here, so the curves themselves
    // never deal with the tempo.
    std::shared_ptr<AnimationClip> Build() const {
        auto clip = std::make_shared<AnimationClip>(name, length * unit, loop);
        // Rounded rather than cut off, since a quotient such as 1.6 over 1/30 may come out just
        // under 48 in float and would lose the last sample.
        const int samples = static_cast<int>(std::lround(length / step));
        for (const auto& [c, f] : channels) {
            std::vector<AnimationClip::Key> keys;
            keys.reserve(static_cast<size_t>(samples) + 3);
            for (int i = 0; i <= samples; ++i) {
                // The cap keeps the last sample from landing past the end of the clip through
                // rounding.
                const float t = std::min(length, static_cast<float>(i) * step);
                // The key's time is in seconds but the function is asked in curve units.
                keys.push_back({t * unit, f(t)});
            }
            if (loop && keys.size() >= 3) {
                // One key beyond each end, from the other end, so the Hermite tangents at the
                // seam come from the loop's neighbours instead of being flattened.
                const float drift = keys.back().value - keys.front().value;
                // In a four-beat dance sampled in eighths, the two extra keys land at beats -0.125
                // and 4.125. Shifting them by the drift carries on the curve's trend when it ends
                // at another value than it began; when the ends match, the drift is 0. Both are
                // worked out before the insert, which moves the indices.
                const AnimationClip::Key before{keys[keys.size() - 2].time - length * unit,
                                                keys[keys.size() - 2].value - drift};
                const AnimationClip::Key after{length * unit + keys[1].time, keys[1].value + drift};
                keys.insert(keys.begin(), before);
                keys.push_back(after);
            }
            const auto& b = DancerPose::BindingOf(c);
            clip->AddTrack(b.path, b.property, std::move(keys), AnimationClip::Interpolation::Smooth);
        }
        return clip;
    }

private:
    std::string name;
    float length;
    bool loop;
    float unit;
    float step;
    std::vector<std::pair<C, std::function<float(float)>>> channels;
};

// Dances loop and are sampled eight times a beat. Choreography keys such as 0.3 fall between
// samples, so the clip passes close to them rather than exactly through; a gesture much shorter
// than an eighth of a beat could vanish. The key lists count four beats to a bar: one-bar lists
// end at 4, two-bar lists at 8.
Choreo Dance(const char* name, int bars) {
    return Choreo(name, static_cast<float>(bars * DancerTempo::beatsPerBar), true, DancerTempo::beatSeconds,
                  1.0f / 8);
}
// Reactions play once and are timed in seconds, with a unit of 1, so they do not follow the beat.
// A 1.2 second clip gets 36 steps and 37 keys.
Choreo Reaction(const char* name, float seconds) {
    return Choreo(name, seconds, false, 1.0f, 1.0f / 30);
}

// Keys repeating every `period` beats over `length` beats (period pattern given from 0 to period).
std::vector<Key> Repeat(std::vector<Key> pattern, float period, float length) {
    std::vector<Key> out;
    // The small tolerance absorbs rounding in the running sum, which could otherwise add a whole
    // repetition past the end.
    for (float base = 0; base < length - 1e-4f; base += period)
        for (const Key& k : pattern)
            if (k.t < period - 1e-4f || base + period >= length - 1e-4f) out.push_back({base + k.t, k.v});
    return out;
}

// Rows are id, state name and length in bars. Row i must hold id i + 1, because the lookups index
// with the id minus one. The name and bars repeat what MakeDance passes to Dance; the menu divides
// by the bars here, so a mismatch would move its changes off the bar line.
constexpr std::array<DancerMoves::Move, DancerMoves::danceCount> kMoves{{
    {1, "BounceStep", 1},
    {2, "SideClap", 2},
    {3, "ArmWave", 1},
    {4, "RunningMan", 1},
    {5, "Pump", 1},
    {6, "Twist", 1},
    {7, "DiscoPoint", 2},
    {8, "Wave", 1},
    {9, "KickBallChange", 1},
    {10, "ShoulderShimmy", 1},
    {11, "Robot", 2},
    {12, "Spin", 2},
    {13, "JumpJack", 1},
    {14, "March", 1},
    {15, "Sway", 2},
}};

// The idle clip sets Groove to 1 and leaves HipY alone, whereas each dance brings its own HipY
// curve. The arm swing has a period of four beats, the length of the clip, so it closes at the
// seam: 17 at beat 0, 11 at beat 2, 17 again at beat 4.
std::shared_ptr<AnimationClip> MakeIdle() {
    Choreo c("Idle", 4, true, DancerTempo::beatSeconds, 1.0f / 8);
    c.Hold(C::Groove, 1);
    c.Both(C::ArmL, C::ArmR, [](float b) { return 14 + 3 * std::cos(kPi * b / 2); });
    c.Both(C::ElbowL, C::ElbowR, [](float) { return -20.0f; });
    return c.Build();
}

// Builds the loop for one id, or null for an unknown one. Key lists run from 0 to the clip's
// length and end on the value they start with, and formulas use periods that divide the length;
// otherwise the pose would jump when the loop restarts. The turn in the spin is the exception,
// ending at 360 instead of 0.
std::shared_ptr<AnimationClip> MakeDance(int id) {
    switch (id) {
        case 1: {  // Step-touch side to side with swinging arms.
            Choreo c = Dance("BounceStep", 1);
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.09f, 0.015f); });
            // Sideways travel and lift share their time windows: the right foot moves in from 0.3
            // to 0.85 and FootRY is above zero in just that span. Changing one list without the
            // other would make the foot slide along the floor.
            c.Ease(C::FootRX, {{0, .16f}, {0.3f, .16f}, {0.85f, 0}, {3.15f, 0}, {3.85f, .16f}, {4, .16f}});
            c.Ease(
                C::FootRY,
                {{0, 0}, {0.3f, 0}, {0.55f, .1f}, {0.85f, 0}, {3.15f, 0}, {3.5f, .1f}, {3.85f, 0}, {4, 0}});
            c.Ease(C::FootLX, {{0, 0}, {1.15f, 0}, {1.85f, -.16f}, {2.3f, -.16f}, {2.85f, 0}, {4, 0}});
            c.Ease(
                C::FootLY,
                {{0, 0}, {1.15f, 0}, {1.5f, .1f}, {1.85f, 0}, {2.3f, 0}, {2.55f, .1f}, {2.85f, 0}, {4, 0}});
            c.Flow(C::HipX, {{0, .07f}, {1, 0}, {2, -.07f}, {3, 0}, {4, .07f}});
            c.Flow(C::HipTilt, {{0, -7}, {1, 0}, {2, 7}, {3, 0}, {4, -7}});
            c.Flow(C::Lean, {{0, 4}, {1, 0}, {2, -4}, {3, 0}, {4, 4}});
            c.Flow(C::HeadTilt, {{0, 6}, {1, 0}, {2, -6}, {3, 0}, {4, 6}});
            // The right arm and elbow repeat the left ones two beats later, half the clip, so one
            // arm is folded up while the other hangs lower.
            c.Flow(C::ArmL, {{0, 55}, {1, 30}, {2, 15}, {3, 30}, {4, 55}});
            c.Flow(C::ElbowL, {{0, -140}, {1, -100}, {2, -60}, {3, -100}, {4, -140}});
            c.Flow(C::ArmR, {{0, 15}, {1, 30}, {2, 55}, {3, 30}, {4, 15}});
            c.Flow(C::ElbowR, {{0, -60}, {1, -100}, {2, -140}, {3, -100}, {4, -60}});
            return c.Build();
        }
        case 2: {  // Two step-touches to the right with claps, two back to the left.
            Choreo c = Dance("SideClap", 2);
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.07f, 0.02f); });
            // The feet take turns, each landing 0.15 beats ahead of the beat. At beat 1 both are
            // at 0.16, at 2 the right is at 0.32, and at 3 the left has joined it; then the path
            // runs back to the start.
            c.Ease(C::FootRX, {{0, .16f},
                               {1.2f, .16f},
                               {1.85f, .32f},
                               {4.2f, .32f},
                               {4.85f, .16f},
                               {6.2f, .16f},
                               {6.85f, 0},
                               {7.2f, 0},
                               {7.85f, .16f},
                               {8, .16f}});
            c.Ease(C::FootRY, {{0, 0},
                               {1.2f, 0},
                               {1.5f, .08f},
                               {1.85f, 0},
                               {4.2f, 0},
                               {4.5f, .08f},
                               {4.85f, 0},
                               {6.2f, 0},
                               {6.5f, .08f},
                               {6.85f, 0},
                               {7.2f, 0},
                               {7.5f, .08f},
                               {7.85f, 0},
                               {8, 0}});
            c.Ease(C::FootLX, {{0, 0},
                               {0.2f, 0},
                               {0.85f, .16f},
                               {2.2f, .16f},
                               {2.85f, .32f},
                               {3.2f, .32f},
                               {3.85f, .16f},
                               {5.2f, .16f},
                               {5.85f, 0},
                               {8, 0}});
            c.Ease(C::FootLY, {{0, 0},
                               {0.2f, 0},
                               {0.5f, .08f},
                               {0.85f, 0},
                               {2.2f, 0},
                               {2.5f, .08f},
                               {2.85f, 0},
                               {3.2f, 0},
                               {3.5f, .08f},
                               {3.85f, 0},
                               {5.2f, 0},
                               {5.5f, .08f},
                               {5.85f, 0},
                               {8, 0}});
            // On each beat the hips are midway between the feet: at beat 2 the feet are at 0.16
            // and 0.32 and the hips at 0.24. Change these values together with the foot positions,
            // or the body leaves its support.
            c.Flow(C::HipX, {{0, .08f},
                             {1, .16f},
                             {2, .24f},
                             {3, .32f},
                             {4, .24f},
                             {5, .16f},
                             {6, .08f},
                             {7, 0},
                             {8, .08f}});
            c.Flow(C::Lean, {{0, -2}, {2, -4}, {4, 0}, {6, 4}, {8, -2}});
            // The claps fall on beats 1, 3, 5 and 7, when both feet are together. Arms, elbows and
            // the nod of the head share this two-beat pattern, so they meet on the same beat.
            c.Both(C::ArmL, C::ArmR, [](float b) {
                return EaseKeys(Repeat({{0, 70}, {1, 25}, {2, 70}}, 2, 8), b);
            });
            c.Both(C::ElbowL, C::ElbowR, [](float b) {
                return EaseKeys(Repeat({{0, -30}, {1, -115}, {2, -30}}, 2, 8), b);
            });
            c.Fn(C::HeadY, [](float b) { return EaseKeys(Repeat({{0, 0}, {1, -.025f}, {2, 0}}, 2, 8), b); });
            c.Fn(C::HeadTilt, [](float b) { return 4 * std::sin(kPi * b / 4); });
            return c.Build();
        }
        case 3: {  // Both arms up, swaying overhead with the body.
            Choreo c = Dance("ArmWave", 1);
            // One full swing per bar. The arms take it with opposite signs around 148: at beat 0
            // the left is at 126 and the right at 170, at beat 2 the reverse.
            auto s = [](float b) { return std::cos(kPi * b / 2); };
            c.Fn(C::Lean, [s](float b) { return 9 * s(b); });
            c.Fn(C::HipX, [s](float b) { return -0.05f * s(b); });
            c.Fn(C::HipTilt, [s](float b) { return -5 * s(b); });
            c.Fn(C::ArmL, [s](float b) { return 148 - 22 * s(b); });
            c.Fn(C::ArmR, [s](float b) { return 148 + 22 * s(b); });
            // Sine where the upper arms use cosine, so the elbows trail them by one beat, like
            // something soft being dragged. The values stay between 0 and 30.
            c.Fn(C::ElbowL, [](float b) { return 15 + 15 * std::sin(kPi * b / 2); });
            c.Fn(C::ElbowR, [](float b) { return 15 - 15 * std::sin(kPi * b / 2); });
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.06f, 0.02f); });
            c.Fn(C::HeadTilt, [s](float b) { return 7 * s(b); });
            c.Fn(C::KneeL, [s](float b) { return 25 + 15 * s(b); });
            c.Fn(C::KneeR, [s](float b) { return 25 - 15 * s(b); });
            return c.Build();
        }
        case 4: {  // The running man: a knee comes up between the beats, stomps on the beat.
            Choreo c = Dance("RunningMan", 1);
            // The left foot is up at 0.5 and 2.5, the right at 1.5 and 3.5, and each is down again
            // 0.15 before the beat. Lift, knee and sideways shift use the same key times and have
            // to be edited as a set.
            c.Ease(
                C::FootLY,
                {{0, 0}, {0.15f, 0}, {0.5f, .26f}, {0.85f, 0}, {2.15f, 0}, {2.5f, .26f}, {2.85f, 0}, {4, 0}});
            c.Ease(C::KneeL, {{0, 28},
                              {0.15f, 28},
                              {0.5f, 85},
                              {0.85f, 28},
                              {2.15f, 28},
                              {2.5f, 85},
                              {2.85f, 28},
                              {4, 28}});
            c.Ease(
                C::FootLX,
                {{0, 0}, {0.15f, 0}, {0.5f, .07f}, {0.85f, 0}, {2.15f, 0}, {2.5f, .07f}, {2.85f, 0}, {4, 0}});
            c.Ease(
                C::FootRY,
                {{0, 0}, {1.15f, 0}, {1.5f, .26f}, {1.85f, 0}, {3.15f, 0}, {3.5f, .26f}, {3.85f, 0}, {4, 0}});
            c.Ease(C::KneeR, {{0, 28},
                              {1.15f, 28},
                              {1.5f, 85},
                              {1.85f, 28},
                              {3.15f, 28},
                              {3.5f, 85},
                              {3.85f, 28},
                              {4, 28}});
            c.Ease(C::FootRX, {{0, 0},
                               {1.15f, 0},
                               {1.5f, -.07f},
                               {1.85f, 0},
                               {3.15f, 0},
                               {3.5f, -.07f},
                               {3.85f, 0},
                               {4, 0}});
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.1f, 0.03f); });
            c.Flow(C::HipTilt, Repeat({{0, 0}, {0.5f, -5}, {1, 0}, {1.5f, 5}, {2, 0}}, 2, 4));
            c.Flow(C::Lean, Repeat({{0, 0}, {0.5f, 2}, {1, 0}, {1.5f, -2}, {2, 0}}, 2, 4));
            // Both arms pump once a beat, in step with whichever knee is rising: the upper arm
            // goes from 15 on the beat to 35 between beats while the elbow folds from -35 to -140.
            c.Both(C::ArmL, C::ArmR, [](float b) { return 15 + 20 * (0.5f - 0.5f * std::cos(2 * kPi * b)); });
            c.Both(C::ElbowL, C::ElbowR,
                   [](float b) { return -35 - 105 * (0.5f - 0.5f * std::cos(2 * kPi * b)); });
            c.Fn(C::HeadY, [](float b) { return -0.02f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            return c.Build();
        }
        case 5: {  // Fist pumps on the beat, the other hand on the hip; both on the fourth.
            Choreo c = Dance("Pump", 1);
            c.Ease(C::ArmR, Repeat({{0, 168}, {0.5f, 105}, {1, 168}}, 1, 4));
            c.Ease(C::ElbowR, Repeat({{0, -2}, {0.5f, 65}, {1, -2}}, 1, 4));
            // Beats count from 0, so the fourth beat is time 3. The left arm leaves the hip at
            // 2.5, reaches the same 168 as the right arm at 3, and is back by 3.55; its elbow uses
            // the same times.
            c.Ease(C::ArmL, {{0, 35}, {2.5f, 35}, {3, 168}, {3.55f, 35}, {4, 35}});
            c.Ease(C::ElbowL, {{0, -110}, {2.5f, -110}, {3, -2}, {3.55f, -110}, {4, -110}});
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.11f, 0.02f); });
            c.Fn(C::HeadY, [](float b) { return -0.025f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            c.Hold(C::HeadTilt, -6);
            c.Fn(C::Lean, [](float b) { return -2.5f - 2.5f * std::cos(2 * kPi * b); });
            c.Hold(C::FootRX, .04f);
            c.Hold(C::FootLX, -.04f);
            return c.Build();
        }
        case 6: {  // The twist: knees swing together, hips against them, sinking down and up.
            Choreo c = Dance("Twist", 1);
            auto alt = [](float b) { return std::cos(kPi * b); };
            // Both feet shift by the same amount in the same direction, keeping their distance of
            // 0.12 while they swivel. The knees below swap between 40 and 140 on successive beats,
            // which keeps them swinging in parallel.
            c.Fn(C::FootLX, [alt](float b) { return 0.06f + 0.05f * alt(b); });
            c.Fn(C::FootRX, [alt](float b) { return -0.06f + 0.05f * alt(b); });
            c.Fn(C::KneeL, [alt](float b) { return 90 - 50 * alt(b); });
            c.Fn(C::KneeR, [alt](float b) { return 90 + 50 * alt(b); });
            c.Fn(C::HipX, [alt](float b) { return -0.05f * alt(b); });
            c.Fn(C::HipTilt, [alt](float b) { return 7 * alt(b); });
            c.Fn(C::Lean, [alt](float b) { return -6 * alt(b); });
            // Three parts: a constant crouch, a slow sink that is deepest in the middle of the
            // bar, and a small dip on each beat. That gives -0.09 at beat 0 and -0.18 at beat 2.
            c.Fn(C::HipY, [](float b) {
                return -0.06f - 0.09f * (0.5f - 0.5f * std::cos(2 * kPi * b / 4)) -
                       0.03f * (0.5f + 0.5f * std::cos(2 * kPi * b));
            });
            c.Fn(C::ArmL, [alt](float b) { return 40 + 20 * alt(b); });
            c.Fn(C::ElbowL, [alt](float b) { return -125 - 20 * alt(b); });
            c.Fn(C::ArmR, [alt](float b) { return 40 - 20 * alt(b); });
            c.Fn(C::ElbowR, [alt](float b) { return -125 + 20 * alt(b); });
            c.Fn(C::HeadTilt, [alt](float b) { return -4 * alt(b); });
            return c.Build();
        }
        case 7: {  // Disco point: up high, down across; right arm one bar, left the next.
            Choreo c = Dance("DiscoPoint", 2);
            c.Ease(C::ArmR,
                   {{0, 150}, {1, -38}, {2, 150}, {3, -38}, {3.6f, 20}, {4, 35}, {7.3f, 35}, {8, 150}});
            // The elbow is straight while the arm points and bends to -110 as the hand goes to
            // rest. The left arm starts rising at 3.3 while the right is still coming down, so it
            // can hit its first high point on beat 4.
            c.Ease(C::ElbowR, {{0, 0}, {3, 0}, {3.6f, -60}, {4, -110}, {7.3f, -110}, {8, 0}});
            c.Ease(C::ArmL,
                   {{0, 35}, {3.3f, 35}, {4, 150}, {5, -38}, {6, 150}, {7, -38}, {7.6f, 20}, {8, 35}});
            c.Ease(C::ElbowL, {{0, -110}, {3.3f, -110}, {4, 0}, {7, 0}, {7.6f, -60}, {8, -110}});
            // The second bar is the first with its sign flipped. The value is therefore held from
            // beat 3 to 4 and from 7 to 8, which is where the pointing arm changes; the tilts of
            // hips and head mirror in the same way.
            c.Flow(C::HipX, {{0, .05f},
                             {1, -.05f},
                             {2, .05f},
                             {3, -.05f},
                             {4, -.05f},
                             {5, .05f},
                             {6, -.05f},
                             {7, .05f},
                             {8, .05f}});
            c.Flow(C::HipTilt, {{0, -6}, {1, 6}, {2, -6}, {3, 6}, {4, 6}, {5, -6}, {6, 6}, {7, -6}, {8, -6}});
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.08f, 0.02f); });
            c.Flow(C::HeadTilt,
                   {{0, -8}, {1, 4}, {2, -8}, {3, 4}, {4, 8}, {5, -4}, {6, 8}, {7, -4}, {8, -8}});
            c.Ease(C::KneeL, Repeat({{0, 25}, {1, 70}, {2, 25}}, 2, 8));
            c.Ease(C::KneeR, Repeat({{0, 25}, {1, 70}, {2, 25}}, 2, 8));
            return c.Build();
        }
        case 8: {  // A wave rolling from the left hand through the shoulders to the right hand.
            Choreo c = Dance("Wave", 1);
            // One wave lasts two beats. Each body part uses the same sine with a larger phase lag
            // the further it lies along the path, from 0 at the left elbow to 3.6 radians at the
            // right one, which therefore follows about 1.15 beats later. Keeping the lags in
            // rising order is what makes the wave travel.
            auto th = [](float b) { return kPi * b; };
            c.Fn(C::ElbowL, [th](float b) { return 45 * std::sin(th(b)); });
            c.Fn(C::ArmL, [th](float b) { return 88 + 18 * std::sin(th(b) - 0.9f); });
            c.Fn(C::ShoulderL, [th](float b) { return 0.03f * std::sin(th(b) - 1.2f); });
            c.Fn(C::HipTilt, [th](float b) { return 5 * std::sin(th(b) - 1.8f); });
            c.Fn(C::Lean, [th](float b) { return -4 * std::sin(th(b) - 1.8f); });
            c.Fn(C::HeadTilt, [th](float b) { return 6 * std::sin(th(b) - 1.8f); });
            c.Fn(C::HipX, [th](float b) { return 0.04f * std::sin(th(b) - 1.8f); });
            c.Fn(C::ShoulderR, [th](float b) { return 0.03f * std::sin(th(b) - 2.4f); });
            c.Fn(C::ArmR, [th](float b) { return 88 + 18 * std::sin(th(b) - 2.7f); });
            c.Fn(C::ElbowR, [th](float b) { return 45 * std::sin(th(b) - 3.6f); });
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.05f, 0.02f); });
            return c.Build();
        }
        case 9: {  // Kick to the side on the beat, ball, change; then the other leg.
            Choreo c = Dance("KickBallChange", 1);
            // The kick is at its widest on beat 0, which is also the loop seam, so its wind-up
            // sits at the end of the list from 3.5. The left foot does the mirrored kick at beat
            // 2.
            c.Ease(C::FootRX,
                   {{0, .22f}, {0.4f, -.02f}, {0.5f, -.02f}, {1, 0}, {3.5f, 0}, {3.75f, .08f}, {4, .22f}});
            c.Ease(C::FootRY, {{0, .3f},
                               {0.4f, .03f},
                               {0.5f, 0},
                               {2.55f, 0},
                               {2.75f, .06f},
                               {2.95f, 0},
                               {3.5f, 0},
                               {3.75f, .12f},
                               {4, .3f}});
            c.Ease(C::KneeR, {{0, 0}, {0.5f, 25}, {3.5f, 25}, {3.75f, 45}, {4, 0}});
            c.Ease(
                C::FootLX,
                {{0, 0}, {1.5f, 0}, {1.75f, -.08f}, {2, -.22f}, {2.4f, .02f}, {2.5f, .02f}, {3, 0}, {4, 0}});
            // The small hop from 0.55 to 0.95 is the change of weight: it starts just after the
            // right foot has come down at 0.5. The right foot has the matching hop from 2.55 to
            // 2.95.
            c.Ease(C::FootLY, {{0, 0},
                               {0.55f, 0},
                               {0.75f, .06f},
                               {0.95f, 0},
                               {1.5f, 0},
                               {1.75f, .12f},
                               {2, .3f},
                               {2.4f, .03f},
                               {2.5f, 0},
                               {4, 0}});
            c.Ease(C::KneeL, {{0, 25}, {1.5f, 25}, {1.75f, 45}, {2, 0}, {2.5f, 25}, {4, 25}});
            // The hips move away from the kicking leg: -0.06 while the right foot is out at 0.22,
            // and 0.06 when the left is out.
            c.Flow(C::HipX, {{0, -.06f}, {1, 0}, {2, .06f}, {3, 0}, {4, -.06f}});
            c.Flow(C::HipTilt, {{0, 6}, {1, 0}, {2, -6}, {3, 0}, {4, 6}});
            c.Flow(C::Lean, {{0, 8}, {1, 0}, {2, -8}, {3, 0}, {4, 8}});
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.07f, 0.02f); });
            c.Flow(C::ArmL, {{0, 75}, {1, 40}, {2, 60}, {3, 40}, {4, 75}});
            c.Flow(C::ElbowL, {{0, -20}, {1, -70}, {2, -30}, {3, -70}, {4, -20}});
            c.Flow(C::ArmR, {{0, 60}, {1, 40}, {2, 75}, {3, 40}, {4, 60}});
            c.Flow(C::ElbowR, {{0, -30}, {1, -70}, {2, -20}, {3, -70}, {4, -30}});
            return c.Build();
        }
        case 10: {  // Shoulders shaking in sixteenths, low and wide, drifting side to side.
            Choreo c = Dance("ShoulderShimmy", 1);
            // Two full shakes a beat, so the direction turns every quarter beat. At eight samples
            // a beat the peaks fall exactly on samples; a shake twice as fast would keep only its
            // extremes, and a faster one would be lost.
            auto sh = [](float b) { return std::cos(4 * kPi * b); };
            c.Fn(C::ShoulderL, [sh](float b) { return 0.045f * sh(b); });
            c.Fn(C::ShoulderR, [sh](float b) { return -0.045f * sh(b); });
            c.Fn(C::Lean, [sh](float b) { return 4 * sh(b) + 5 * std::sin(kPi * b / 2); });
            c.Fn(C::HipY, [](float b) { return -0.1f - 0.05f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            c.Both(C::KneeL, C::KneeR, [](float) { return 45.0f; });
            c.Hold(C::FootLX, -.08f);
            c.Hold(C::FootRX, .08f);
            c.Fn(C::HipX, [](float b) { return -0.1f * std::sin(kPi * b / 2); });
            c.Fn(C::ArmL, [sh](float b) { return 48 + 10 * sh(b); });
            c.Fn(C::ElbowL, [sh](float b) { return -118 - 12 * sh(b); });
            c.Fn(C::ArmR, [sh](float b) { return 48 - 10 * sh(b); });
            c.Fn(C::ElbowR, [sh](float b) { return -118 + 12 * sh(b); });
            c.Fn(C::HeadTilt, [](float b) { return 7 * std::sin(kPi * b / 2); });
            return c.Build();
        }
        case 11: {  // The robot: a new locked pose on every beat.
            Choreo c = Dance("Robot", 2);
            // arm L, elbow L, arm R, elbow R, head x, head tilt, lean
            const float poses[8][7] = {
                {10, 0, 90, 90, .03f, -6, 0}, {90, 90, 90, 90, -.03f, 6, 0}, {90, -90, 90, -90, 0, 0, 0},
                {90, -90, 90, 90, 0, 0, -6},  {90, 0, 90, 0, 0, 0, 0},       {170, 0, 10, 0, -.03f, 0, 6},
                {10, 0, 170, 0, .03f, 0, -6}, {40, -130, 40, -130, 0, 0, 0},
            };
            // The order must match the columns of the pose table, since the loop pairs them by
            // index.
            const C chans[7] = {C::ArmL, C::ElbowL, C::ArmR, C::ElbowR, C::HeadX, C::HeadTilt, C::Lean};
            for (int j = 0; j < 7; ++j) {
                std::vector<Key> keys;
                for (int k = 0; k < 8; ++k) {
                    // Two equal keys hold the pose for 0.78 of the beat, leaving 0.22 for the snap
                    // to the next. With samples at 0.75, 0.875 and the next beat, only one
                    // in-between sample falls inside the move, which keeps it abrupt. The extra
                    // key at 8 returns to the first pose for the loop.
                    keys.push_back({static_cast<float>(k), poses[k][j]});
                    keys.push_back({k + 0.78f, poses[k][j]});
                }
                keys.push_back({8, poses[0][j]});
                c.Ease(chans[j], std::move(keys));
            }
            c.Ease(C::HipY, Repeat({{0, -.05f}, {0.35f, -.02f}, {0.78f, -.02f}, {1, -.05f}}, 1, 8));
            c.Both(C::KneeL, C::KneeR, [](float) { return 10.0f; });
            c.Hold(C::FootLX, -.05f);
            c.Hold(C::FootRX, .05f);
            return c.Build();
        }
        case 12: {  // Wind up, spin once, land with arms up and groove the next bar.
            Choreo c = Dance("Spin", 2);
            // The angle is eased first and its cosine and sine are taken afterwards, so the two
            // samples always describe a real direction. Halfway, at beat 1.875, the angle is 180
            // and the pair is -1 and 0. Ending at 360 rather than returning to 0 avoids a turn
            // backwards, and both channels still match at the seam.
            const std::vector<Key> yaw{{0, 0}, {1, 0}, {2.75f, 360}, {8, 360}};
            c.Fn(C::TurnCos, [yaw](float b) { return std::cos(EaseKeys(yaw, b) * kPi / 180); });
            c.Fn(C::TurnSin, [yaw](float b) { return std::sin(EaseKeys(yaw, b) * kPi / 180); });
            // The crouch at 0.8 comes before the turn starts at 1, the body stays high during it,
            // and the dip at 3 absorbs the landing just after the turn ends at 2.75. From beat 4
            // on it dips on each beat up to 7.
            c.Ease(C::HipY, {{0, -.02f},
                             {0.8f, -.14f},
                             {1.2f, .02f},
                             {2.6f, .02f},
                             {3, -.12f},
                             {3.5f, -.02f},
                             {4, -.08f},
                             {4.5f, 0},
                             {5, -.08f},
                             {5.5f, 0},
                             {6, -.08f},
                             {6.5f, 0},
                             {7, -.08f},
                             {7.5f, -.02f},
                             {8, -.02f}});
            c.Both(C::ArmL, C::ArmR, [](float b) {
                // Kept static so the list is built once rather than for each sample and each arm.
                // The arms are out at 95 for most of the turn and go up to 150 at the landing.
                static const std::vector<Key> k{{0, 20},     {0.8f, 60},  {1.3f, 95}, {2.4f, 95},  {3, 150},
                                                {4, 150},    {4.5f, 140}, {5, 150},   {5.5f, 140}, {6, 150},
                                                {6.5f, 140}, {7, 150},    {7.6f, 40}, {8, 20}};
                return EaseKeys(k, b);
            });
            c.Both(C::ElbowL, C::ElbowR, [](float b) {
                static const std::vector<Key> k{{0, -20}, {0.8f, -90}, {1.3f, -10}, {2.4f, -10},
                                                {3, 0},   {7, 0},      {7.6f, -40}, {8, -20}};
                return EaseKeys(k, b);
            });
            // The feet are drawn inwards for the turn and open past their resting place from 2.9
            // to 3.2, after the figure faces the front again.
            c.Ease(C::FootLX, {{0, 0}, {0.8f, .06f}, {2.9f, .06f}, {3.2f, -.04f}, {7.5f, -.04f}, {8, 0}});
            c.Ease(C::FootRX, {{0, 0}, {0.8f, -.06f}, {2.9f, -.06f}, {3.2f, .04f}, {7.5f, .04f}, {8, 0}});
            c.Flow(C::HeadTilt, {{0, 0}, {3, 0}, {4, 6}, {5, -6}, {6, 6}, {7, -6}, {8, 0}});
            c.Flow(C::HipX, {{0, 0}, {3, 0}, {4, .04f}, {5, -.04f}, {6, .04f}, {7, -.04f}, {8, 0}});
            return c.Build();
        }
        case 13: {  // Jumping jacks: apart with arms up, together with arms down, in the air between.
            Choreo c = Dance("JumpJack", 1);
            // The feet move sideways from 0.25 to 0.75, inside the time they are off the floor
            // (0.2 to 0.8). They are apart on even beats and together on odd ones.
            c.Ease(
                C::FootLX,
                Repeat({{0, -.13f}, {0.25f, -.13f}, {0.75f, .07f}, {1.25f, .07f}, {1.75f, -.13f}, {2, -.13f}},
                       2, 4));
            c.Ease(
                C::FootRX,
                Repeat({{0, .13f}, {0.25f, .13f}, {0.75f, -.07f}, {1.25f, -.07f}, {1.75f, .13f}, {2, .13f}},
                       2, 4));
            c.Both(C::FootLY, C::FootRY, [](float b) {
                // The jump is the same for every beat, so one beat's keys are reused through Frac;
                // without it the feet would stay on the floor after beat 1.
                return EaseKeys({{0, 0}, {0.2f, 0}, {0.5f, .16f}, {0.8f, 0}, {1, 0}}, Frac(b));
            });
            c.Flow(C::HipY, Repeat({{0, -.1f}, {0.5f, .2f}, {1, -.1f}}, 1, 4));
            // At even beats the arms are at 165 and at odd beats at 18, matching the feet: up when
            // they are apart, down when they are together.
            c.Both(C::ArmL, C::ArmR, [](float b) { return 91.5f + 73.5f * std::cos(kPi * b); });
            c.Both(C::ElbowL, C::ElbowR, [](float b) { return 1.5f + 6.5f * std::cos(kPi * b); });
            c.Fn(C::HeadY, [](float b) { return -0.02f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            return c.Build();
        }
        case 14: {  // Marching: high knees, straight arms swinging, a stomp on every beat.
            Choreo c = Dance("March", 1);
            c.Ease(C::FootRY,
                   {{0, 0}, {0.1f, 0}, {0.5f, .34f}, {0.9f, 0}, {2.1f, 0}, {2.5f, .34f}, {2.9f, 0}, {4, 0}});
            c.Ease(
                C::KneeR,
                {{0, 28}, {0.1f, 30}, {0.5f, 88}, {0.9f, 30}, {2.1f, 30}, {2.5f, 88}, {2.9f, 30}, {4, 28}});
            c.Ease(
                C::FootRX,
                {{0, 0}, {0.1f, 0}, {0.5f, -.04f}, {0.9f, 0}, {2.1f, 0}, {2.5f, -.04f}, {2.9f, 0}, {4, 0}});
            c.Ease(C::FootLY,
                   {{0, 0}, {1.1f, 0}, {1.5f, .34f}, {1.9f, 0}, {3.1f, 0}, {3.5f, .34f}, {3.9f, 0}, {4, 0}});
            c.Ease(
                C::KneeL,
                {{0, 28}, {1.1f, 30}, {1.5f, 88}, {1.9f, 30}, {3.1f, 30}, {3.5f, 88}, {3.9f, 30}, {4, 28}});
            c.Ease(C::FootLX,
                   {{0, 0}, {1.1f, 0}, {1.5f, .04f}, {1.9f, 0}, {3.1f, 0}, {3.5f, .04f}, {3.9f, 0}, {4, 0}});
            // Each arm swings with the opposite leg: the left one is at 62 at time 0.5, when the
            // right knee is highest, and the right one reaches 62 at 1.5 with the left knee.
            c.Flow(C::ArmL, Repeat({{0, 32}, {0.5f, 62}, {1, 32}, {1.5f, 4}, {2, 32}}, 2, 4));
            c.Flow(C::ArmR, Repeat({{0, 32}, {0.5f, 4}, {1, 32}, {1.5f, 62}, {2, 32}}, 2, 4));
            c.Both(C::ElbowL, C::ElbowR, [](float) { return -8.0f; });
            c.Fn(C::HipY, [](float b) { return Bounce(b, 0.06f, 0.0f); });
            c.Flow(C::HipTilt, Repeat({{0, 0}, {0.5f, 5}, {1, 0}, {1.5f, -5}, {2, 0}}, 2, 4));
            c.Fn(C::HeadY, [](float b) { return -0.02f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            c.Both(C::ShoulderL, C::ShoulderR, [](float) { return 0.02f; });
            return c.Build();
        }
        case 15: {  // A slow sway from foot to foot with finger snaps, low then high.
            Choreo c = Dance("Sway", 2);
            auto s = [](float b) { return std::cos(kPi * b / 2); };
            c.Fn(C::HipX, [s](float b) { return 0.09f * s(b); });
            c.Fn(C::HipTilt, [s](float b) { return -8 * s(b); });
            c.Fn(C::Lean, [s](float b) { return 6 * s(b); });
            c.Fn(C::HeadTilt, [s](float b) { return 8 * s(b); });
            // The foot without the weight lifts: at beat 0 the hips are at 0.09 to the right and
            // the left foot is at 0.04. Squaring the positive half of the swing makes the foot
            // leave and meet the floor gently, with no kink where the maximum cuts in.
            c.Fn(C::FootLY, [s](float b) { return 0.04f * std::pow(std::max(0.0f, s(b)), 2.0f); });
            c.Fn(C::FootRY, [s](float b) { return 0.04f * std::pow(std::max(0.0f, -s(b)), 2.0f); });
            c.Fn(C::KneeL, [s](float b) { return 25 + 35 * std::max(0.0f, s(b)); });
            c.Fn(C::KneeR, [s](float b) { return 25 + 35 * std::max(0.0f, -s(b)); });
            c.Fn(C::HipY, [](float b) { return -0.04f - 0.03f * (0.5f + 0.5f * std::cos(2 * kPi * b)); });
            // The snaps are the short peaks at beats 1, 3, 5 and 7, where the elbows peak too. The
            // first two sit at 38 and the last two at 86, so the move goes low for a bar and then
            // high.
            c.Both(C::ArmL, C::ArmR, [](float b) {
                static const std::vector<Key> k{{0, 30},    {0.7f, 30}, {1, 38},    {1.3f, 30},
                                                {2.7f, 30}, {3, 38},    {3.5f, 30}, {4.3f, 78},
                                                {4.7f, 78}, {5, 86},    {5.3f, 78}, {6.7f, 78},
                                                {7, 86},    {7.3f, 78}, {7.6f, 60}, {8, 30}};
                return EaseKeys(k, b);
            });
            c.Both(C::ElbowL, C::ElbowR, [](float b) {
                static const std::vector<Key> k{{0, 40},    {0.7f, 40}, {1, 70},    {1.3f, 45},
                                                {2.7f, 45}, {3, 70},    {3.5f, 45}, {4.3f, 55},
                                                {4.7f, 55}, {5, 85},    {5.3f, 60}, {6.7f, 60},
                                                {7, 85},    {7.3f, 60}, {7.6f, 50}, {8, 40}};
                return EaseKeys(k, b);
            });
            return c.Build();
        }
        default:
            return nullptr;
    }
}

// Builds a clip that plays once, or gives null for a name that is not one of the three reactions.
// Times are in seconds. The stumble ends on the values it starts with, because the controller
// leads it back to the groove, while the win and the loss end in a pose of their own.
std::shared_ptr<AnimationClip> MakeReaction(std::string_view name) {
    if (name == DancerMoves::wrongState) {  // A stumble: thrown sideways, a catching step, back.
        Choreo c = Reaction("Wrong", 1.2f);
        // Hips, tilt, lean, head and arms share the times 0.12 (the jolt), 0.35 (the catch) and
        // 0.65 (the recovery), so the parts react together. Moving one list's times would pull the
        // body apart.
        c.Ease(C::HipX, {{0, 0}, {0.12f, -.1f}, {0.35f, -.16f}, {0.65f, -.05f}, {1.2f, 0}});
        c.Ease(C::HipY, {{0, 0}, {0.12f, .02f}, {0.35f, -.16f}, {0.65f, -.06f}, {1.2f, 0}});
        c.Ease(C::HipTilt, {{0, 0}, {0.12f, 10}, {0.35f, -6}, {0.65f, 3}, {1.2f, 0}});
        c.Ease(C::Lean, {{0, 0}, {0.12f, -20}, {0.35f, 10}, {0.65f, -4}, {1.2f, 0}});
        c.Ease(C::HeadTilt, {{0, 0}, {0.12f, 16}, {0.35f, -8}, {0.65f, 4}, {1.2f, 0}});
        c.Ease(C::ArmL, {{0, 12}, {0.12f, 125}, {0.35f, 70}, {0.65f, 30}, {1.2f, 12}});
        c.Ease(C::ElbowL, {{0, -14}, {0.12f, 25}, {0.35f, -40}, {0.65f, -30}, {1.2f, -14}});
        c.Ease(C::ArmR, {{0, 12}, {0.12f, 60}, {0.35f, 100}, {0.65f, 40}, {1.2f, 12}});
        c.Ease(C::ElbowR, {{0, -14}, {0.12f, -50}, {0.35f, 30}, {0.65f, -20}, {1.2f, -14}});
        // The left foot lands at 0.3, just before the hips reach their furthest and lowest point
        // at 0.35, so the step appears to catch the fall. It stays planted until 0.85 and then
        // steps back.
        c.Ease(C::FootLX, {{0, 0}, {0.12f, -.05f}, {0.3f, -.14f}, {0.85f, -.14f}, {1.15f, 0}, {1.2f, 0}});
        c.Ease(C::FootLY, {{0, 0}, {0.1f, .1f}, {0.3f, 0}, {0.85f, 0}, {1.0f, .05f}, {1.15f, 0}, {1.2f, 0}});
        c.Ease(C::KneeL, {{0, 30}, {0.12f, 60}, {0.35f, 35}, {1.2f, 30}});
        return c.Build();
    }
    if (name == DancerMoves::winState) {  // Two jumps with the arms thrown up, then a V.
        Choreo c = Reaction("Win", 2.4f);
        // The peaks at 0.4 and 1.15 are the two jumps, and the foot lift and knee bend peak at the
        // same times. The negative values around them are the crouches for take-off and landing.
        c.Ease(C::HipY, {{0, 0},
                         {0.15f, -.16f},
                         {0.4f, .38f},
                         {0.65f, -.12f},
                         {0.9f, -.14f},
                         {1.15f, .38f},
                         {1.4f, -.12f},
                         {1.7f, .02f},
                         {2.4f, 0}});
        c.Both(C::FootLY, C::FootRY, [](float t) {
            return EaseKeys(
                {{0, 0}, {0.22f, 0}, {0.4f, .3f}, {0.6f, 0}, {0.97f, 0}, {1.15f, .3f}, {1.35f, 0}, {2.4f, 0}},
                t);
        });
        c.Both(C::KneeL, C::KneeR, [](float t) {
            return EaseKeys({{0, 25},
                             {0.22f, 25},
                             {0.4f, 75},
                             {0.6f, 30},
                             {0.97f, 25},
                             {1.15f, 75},
                             {1.35f, 30},
                             {2.4f, 25}},
                            t);
        });
        // The arms stay at 150 from 1.5 to the end, which is the closing V; the end values here
        // are meant to be held, not blended out within the clip.
        c.Both(C::ArmL, C::ArmR, [](float t) {
            return EaseKeys({{0, 12},
                             {0.15f, 25},
                             {0.4f, 160},
                             {0.65f, 150},
                             {0.9f, 140},
                             {1.15f, 165},
                             {1.5f, 150},
                             {2.4f, 150}},
                            t);
        });
        c.Both(C::ElbowL, C::ElbowR, [](float t) {
            return EaseKeys({{0, -14}, {0.15f, -30}, {0.4f, 5}, {2.4f, 5}}, t);
        });
        c.Ease(C::HeadTilt, {{0, 0}, {0.4f, 4}, {1.15f, -4}, {1.7f, 3}, {2.4f, 3}});
        return c.Build();
    }
    if (name == DancerMoves::loseState) {  // Shakes the head, then slumps: knees, shoulders, head.
        Choreo c = Reaction("Lose", 1.6f);
        // The drop mostly happens by 0.8 and then creeps on to 1.6, so the slump settles instead
        // of stopping dead. Head, shoulders and knees follow the same two times.
        c.Ease(C::HipY, {{0, 0}, {0.25f, .02f}, {0.8f, -.16f}, {1.6f, -.2f}});
        c.Ease(C::Lean, {{0, 0}, {0.25f, -4}, {0.8f, 5}, {1.6f, 3}});
        c.Ease(C::HeadTilt, {{0, 0}, {0.25f, -8}, {0.5f, 8}, {0.8f, 12}, {1.6f, 14}});
        c.Ease(C::HeadY, {{0, 0}, {0.8f, -.09f}, {1.6f, -.11f}});
        c.Both(C::ShoulderL, C::ShoulderR, [](float t) {
            return EaseKeys({{0, 0}, {0.8f, -.06f}, {1.6f, -.07f}}, t);
        });
        c.Both(C::ArmL, C::ArmR, [](float t) {
            return EaseKeys({{0, 12}, {0.25f, 20}, {0.8f, 4}, {1.6f, 3}}, t);
        });
        c.Both(C::ElbowL, C::ElbowR, [](float t) { return EaseKeys({{0, -14}, {0.8f, -4}, {1.6f, -3}}, t); });
        c.Both(C::KneeL, C::KneeR, [](float t) { return EaseKeys({{0, 25}, {0.8f, 40}, {1.6f, 45}}, t); });
        c.Ease(C::HipTilt, {{0, 0}, {0.8f, -4}, {1.6f, -5}});
        c.Ease(C::FootLX, {{0, 0}, {0.8f, .04f}, {1.6f, .04f}});
        return c.Build();
    }
    return nullptr;
}

// One shared instance of each clip, used by all dancers; a slot in dances is the dance id minus
// one.
struct Library {
    std::shared_ptr<AnimationClip> idle;
    std::array<std::shared_ptr<AnimationClip>, DancerMoves::danceCount> dances;
    std::shared_ptr<AnimationClip> wrong, win, lose;
};

// Built on the first call and kept for the life of the program, so the sampling cost is paid once.
// The language makes this first call thread-safe, but the clips come back as shared objects:
// changing one changes it for all its users.
const Library& Clips() {
    static const Library lib = [] {
        Library l;
        l.idle = MakeIdle();
        // Ids start at 1 while slots start at 0. Raising danceCount without a new case in
        // MakeDance would leave a null clip in the last slot.
        for (int i = 0; i < DancerMoves::danceCount; ++i) l.dances[static_cast<size_t>(i)] = MakeDance(i + 1);
        l.wrong = MakeReaction(DancerMoves::wrongState);
        l.win = MakeReaction(DancerMoves::winState);
        l.lose = MakeReaction(DancerMoves::loseState);
        return l;
    }();
    return lib;
}

}  // namespace

const std::array<DancerMoves::Move, DancerMoves::danceCount>& DancerMoves::List() {
    return kMoves;
}

// Id 0 means the idle groove, and an id outside the table gives an empty name rather than an
// error. The names live in static data, so the returned view stays valid.
std::string_view DancerMoves::StateName(int danceId) {
    if (danceId == 0) return idleState;
    if (danceId < 1 || danceId > danceCount) return {};
    return kMoves[static_cast<size_t>(danceId - 1)].name;
}

// Follows the same id rules as StateName, with null for an id outside the table, so a state's name
// and its clip can be looked up side by side.
std::shared_ptr<AnimationClip> DancerMoves::DanceClip(int danceId) {
    if (danceId == 0) return Clips().idle;
    if (danceId < 1 || danceId > danceCount) return nullptr;
    return Clips().dances[static_cast<size_t>(danceId - 1)];
}

std::shared_ptr<AnimationClip> DancerMoves::ReactionClip(std::string_view name) {
    if (name == wrongState) return Clips().wrong;
    if (name == winState) return Clips().win;
    if (name == loseState) return Clips().lose;
    return nullptr;
}

// Returns one controller, built on first use and shared by all callers. An integer selects the
// wanted dance and the triggers say when to act: the three reactions by their own state names, and
// the bar trigger to let a new move in.
std::shared_ptr<AnimatorController> DancerMoves::Controller() {
    static const std::shared_ptr<AnimatorController> controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "Dancer";
        c->AddInteger(danceParameter, 0);
        c->AddTrigger(wrongState);
        c->AddTrigger(winState);
        c->AddTrigger(loseState);
        c->AddTrigger(DancerTempo::barTrigger);
        // All states are added before the transitions below refer to them by name.
        c->AddState(idleState, DanceClip(0));
        for (const Move& m : kMoves) c->AddState(m.name, DanceClip(m.danceId));
        c->AddState(wrongState, ReactionClip(wrongState));
        c->AddState(winState, ReactionClip(winState));
        c->AddState(loseState, ReactionClip(loseState));
        c->defaultState = idleState;

        // The reactions interrupt anything at once; a second miss restarts the stumble.
        c->AddAnyStateTransition(winState, 0.15f).OnTrigger(winState);
        c->AddAnyStateTransition(loseState, 0.2f).OnTrigger(loseState);
        auto& wrong = c->AddAnyStateTransition(wrongState, 0.08f).OnTrigger(wrongState);
        wrong.canTransitionToSelf = true;
        // The stumble always leads back to the groove once it has played through. If the integer
        // still names a dance, the groove's own transition takes the figure back into it at the
        // next bar trigger. No such exit is added for the win or the loss.
        c->AddTransition(wrongState, idleState, 0.3f).ExitTime(1);
        // A new move starts on the next bar line, from the groove or from another move.
        for (const Move& to : kMoves) {
            // Needs both conditions: the integer names the move and the bar trigger has fired.
            // Setting the integer in mid-bar therefore has no visible effect until the bar line.
            c->AddTransition(idleState, to.name, 0.3f)
                .WhenEquals(danceParameter, to.danceId)
                .OnTrigger(DancerTempo::barTrigger);
            // Every move can go straight to every other. A move is not linked to itself, since its
            // integer stays set while it plays and each bar trigger would otherwise blend it into
            // its own start.
            for (const Move& from : kMoves)
                if (from.danceId != to.danceId)
                    c->AddTransition(from.name, to.name, 0.3f)
                        .WhenEquals(danceParameter, to.danceId)
                        .OnTrigger(DancerTempo::barTrigger);
            // The way back to the groove asks just for the integer to be 0 and does not involve
            // the bar trigger, unlike the moves above.
            c->AddTransition(to.name, idleState, 0.3f).WhenEquals(danceParameter, 0);
        }
        return c;
    }();
    return controller;
}

// A demonstration loop that needs no parameters or triggers: each state has a single exit, taken
// by playing time alone, to the next dance in the order below.
std::shared_ptr<AnimatorController> DancerMoves::MenuController() {
    static const std::shared_ptr<AnimatorController> controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "DancerMenu";
        // Dance ids in playing order. Each should appear once, because states are found by name
        // and a repeated id would give one state two exits.
        const int order[] = {1, 3, 7, 6, 15, 12, 10, 2};
        constexpr int count = static_cast<int>(std::size(order));
        for (int id : order) c->AddState(std::string(StateName(id)), DanceClip(id));
        for (int i = 0; i < count; ++i) {
            const Move& m = kMoves[static_cast<size_t>(order[i] - 1)];
            // The remainder wraps the last entry round to the first, so dance 2 is followed by
            // dance 1 and the show never ends.
            const Move& next = kMoves[static_cast<size_t>(order[(i + 1) % count] - 1)];
            // Four bars of each, changing on the bar line where the clip ends.
            c->AddTransition(m.name, next.name, 0.3f).ExitTime(4.0f / static_cast<float>(m.bars));
        }
        return c;
    }();
    return controller;
}

// True for the names in the move table. The idle state gives false although its clip is also
// written in beats, and so do the reactions, which run in seconds, and an unknown or empty name.
bool DancerMoves::IsBeatLocked(std::string_view state) {
    for (const Move& m : kMoves)
        if (state == m.name) return true;
    return false;
}

// Length of the clip in the animator's current state. It gives 0 when there is no controller or
// the state is not found in it, so check for 0 before dividing by the result.
float DancerMoves::StateLength(const Animator& animator) {
    const auto& c = animator.Controller();
    if (!c) return 0;
    const int i = c->StateIndex(animator.CurrentState());
    return i < 0 ? 0 : c->states[static_cast<size_t>(i)].Length();
}

}  // namespace bs
