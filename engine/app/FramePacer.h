#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Settings.h"

namespace bs {

// How frames follow each other: the time each one steps, how long the loop waits before the
// next, and the frame the run ends on for its screenshot.
//
// Headless: each frame steps exactly 1/fps seconds of a virtual clock, as fast as the machine
// runs; a paced run (run.pace > 0) keeps that clock at pace game seconds a wall-clock second, so a
// match against another client, whose messages come in real time, plays as it would in a window.
// Windowed: each frame steps the measured time since the last frame started (at most
// kMaxFrameSeconds, so a stall does not become a leap) and frames run at most fps a second (the
// frame cap). A present that waits for the display (vsync) leaves less or nothing to wait for.
// With a screenshot path, the run ends on the frame whose unscaled time reaches the screenshot's.
//
// The waits go through the wait function Begin is given (a window's waits collect its events
// meanwhile); a host that paces the frames itself (a browser's animation frames) turns them off
// with SetSleeping(false).
class FramePacer {
public:
    static constexpr double kMaxFrameSeconds = 0.1;

    // counter: the performance counter in seconds (tests give their own).
    explicit FramePacer(const Settings& settings, std::function<double()> counter = {});

    // A run starts now. vsync: the window's present waits for the display. wait(until) waits
    // until the counter reaches until.
    void Begin(bool vsync, std::function<void(double until)> wait);
    // A frame starts: the seconds it steps.
    double StartFrame();
    // The counter's instant of the running frame's start.
    double FrameStartCounter() const { return frameStart; }
    // Whether the frame that reached this unscaled time is the screenshot's.
    bool ScreenshotDue(double unscaledTime) const;
    // The frame is done: waits as long as the pace or the frame cap asks.
    void EndFrame();

    void SetSleeping(bool on) { sleeping = on; }
    uint64_t Frames() const { return frames; }
    double SecondsSinceBegin() const { return counter() - runStart; }

private:
    std::function<double()> counter;
    std::function<void(double)> wait;
    bool headless;
    double pace;
    double fixedStep;
    bool shooting;
    double screenshotAt;
    bool vsync = false;
    bool sleeping = true;
    uint64_t frames = 0;
    double runStart = 0;
    double frameStart = 0;
};

}  // namespace bs
