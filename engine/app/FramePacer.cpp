#include "engine/app/FramePacer.h"

#include <algorithm>

#include "engine/app/EventClock.h"

namespace bs {

FramePacer::FramePacer(const Settings& settings, std::function<double()> counterSeconds)
    : counter(counterSeconds ? std::move(counterSeconds)
                             : std::function<double()>(EventClock::CounterSeconds)),
      headless(settings.headless),
      pace(settings.pace),
      fixedStep(1.0 / std::max(1, settings.fps)),
      shooting(!settings.screenshot.empty()),
      screenshotAt(settings.screenshotAt) {}

void FramePacer::Begin(bool presentWaits, std::function<void(double until)> waitUntil) {
    vsync = presentWaits;
    wait = std::move(waitUntil);
    frames = 0;
    runStart = frameStart = counter();
}

double FramePacer::StartFrame() {
    ++frames;
    if (headless) return fixedStep;
    const double now = counter();
    const double dt = std::clamp(now - frameStart, 0.0, kMaxFrameSeconds);
    frameStart = now;
    return dt;
}

bool FramePacer::ScreenshotDue(double unscaledTime) const {
    // A millionth of a second forgives the rounding of summed frame times.
    return shooting && unscaledTime + 1e-6 >= screenshotAt;
}

void FramePacer::EndFrame() {
    if (!sleeping || !wait) return;
    if (headless) {
        if (pace <= 0) return;
        const double due = runStart + static_cast<double>(frames) * fixedStep / pace;
        if (due > counter()) wait(due);
        return;
    }
    // A present that waits for the display has taken up most of the frame: only a frame well
    // under the cap (a display faster than fps) waits for it.
    const double spent = counter() - frameStart;
    if (spent < fixedStep * (vsync ? 0.9 : 1.0)) wait(frameStart + fixedStep);
}

}  // namespace bs
