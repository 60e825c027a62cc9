#include "engine/audio/AudioClock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bs {

namespace {

// A wide loop locks on within a few dozen buffers (the device's real rate may be off the
// nominal one by several percent); a narrow one then rejects jitter.
constexpr double LockBandwidthHz = 4.0;
constexpr double SteadyBandwidthHz = 0.5;
constexpr int LockBuffers = 64;
// A callback further off its predicted time than this (in buffers) means the device stalled or
// burst; start a new line rather than bend the old one.
constexpr double ResetBuffers = 3.0;

}  // namespace

AudioClock::AudioClock(double sampleRate) : rate(sampleRate), secondsPerFrame(1.0 / sampleRate) {}

void AudioClock::Gains(double bandwidthHz, double& b, double& c) const {
    const double omega = 2 * std::numbers::pi * bandwidthHz * secondsPerFrame * n;
    b = std::numbers::sqrt2 * omega;
    c = omega * omega;
}

void AudioClock::Restart(double now, double startFrame, int frames) {
    locked = true;
    t0 = now;
    f0 = startFrame;
    n = frames;
    // Keep the learned rate across a restart of the line if it is plausible.
    if (!(secondsPerFrame > 0.5 / rate && secondsPerFrame < 2.0 / rate)) secondsPerFrame = 1.0 / rate;
    t1 = t0 + secondsPerFrame * n;
    buffersSinceLock = 0;
}

void AudioClock::OnBuffer(double now, double startFrame, int frames) {
    if (frames <= 0) return;
    if (!locked || startFrame != f0 + n) {
        Restart(now, startFrame, frames);
        return;
    }
    const double period = t1 - t0;
    const double e = now - t1;
    if (std::abs(e) > ResetBuffers * period) {
        Restart(now, startFrame, frames);
        return;
    }
    double b, c;
    Gains(buffersSinceLock < LockBuffers ? LockBandwidthHz : SteadyBandwidthHz, b, c);
    ++buffersSinceLock;
    secondsPerFrame += c * e / n;
    secondsPerFrame = std::clamp(secondsPerFrame, 0.5 / rate, 2.0 / rate);
    t0 = t1;
    t1 = t0 + b * e + secondsPerFrame * frames;
    // Never let a prediction fall behind the present: the next line must go forward.
    if (t1 <= t0) t1 = t0 + secondsPerFrame * frames;
    f0 = startFrame;
    n = frames;
}

double AudioClock::FramesAt(double now) {
    if (!locked) return last;
    double frames = f0 + n * (now - t0) / (t1 - t0);
    frames = std::min(frames, f0 + 2.0 * n);
    last = std::max(last, frames);
    return last;
}

double AudioClock::MeasuredRate() const {
    return 1.0 / secondsPerFrame;
}

}  // namespace bs
