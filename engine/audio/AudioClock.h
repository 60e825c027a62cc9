#pragma once

namespace bs {

// Turns the device's buffer requests into a smooth "frames consumed" timeline.
//
// Each time the device asks for a buffer we learn one point: at wall time `now` it has consumed
// every frame before `startFrame`. Reading those points raw would make the clock stall and jump
// with every late or early callback, so the callback times are filtered by a second-order
// delay-locked loop (the scheme JACK uses): it predicts when the next buffer will be asked for,
// and the clock runs on a straight line from the predicted time of this buffer to that of the
// next. Consecutive lines meet end to end, so the clock is continuous; the loop also learns the
// device's real rate, which is not always the nominal one.
//
// Guarantees of FramesAt: never decreases; never more than one buffer past the frames handed
// to the device so far (the latest start + 2 buffers). A callback that is off by several
// buffers (a stall, a burst after one) resets the line to that callback.
//
// Times are plain seconds passed in by the caller, so tests can drive it with any timeline.
// Not thread-safe: the owner serialises calls.
class AudioClock {
public:
    explicit AudioClock(double sampleRate);

    // The device asks for `frames` frames starting at stream frame `startFrame` at time `now`.
    void OnBuffer(double now, double startFrame, int frames);
    // Stream frames consumed at time `now` (fractional).
    double FramesAt(double now);
    // Forgets the timeline (device restarted); the value still never decreases.
    void Reset() { locked = false; }

    bool Locked() const { return locked; }
    // The device's consumption rate as learned from the callbacks, frames per second.
    double MeasuredRate() const;

private:
    void Restart(double now, double startFrame, int frames);
    void Gains(double bandwidthHz, double& b, double& c) const;

    double rate;
    bool locked = false;
    double t0 = 0;  // filtered time of the latest buffer's start
    double t1 = 0;  // predicted time of the next buffer's start
    double f0 = 0;  // the latest buffer's start frame
    int n = 0;      // the latest buffer's frames
    double secondsPerFrame = 0;
    int buffersSinceLock = 0;
    double last = 0;  // the value last reported
};

}  // namespace bs
