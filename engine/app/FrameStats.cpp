/*
 * Gathers the gaps between presents during a run, sums them up in the log at its end, and picks
 * the one frame to read back. Begin resets both; Presented then feeds the samples, which Report
 * partly sorts in place, so their order in time is lost once it has run.
 */
#include "engine/app/FrameStats.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace bs {

namespace {
// Frame times kept for the closing log line: hours of play at 144 Hz.
constexpr size_t kMaxFrameSamples = size_t{1} << 20;
}  // namespace

void FrameStats::Begin(bool windowed) {
    presentMs.clear();
    lastPresent = 0;
    readBackAt = -1;
    if (const char* c = std::getenv("BS_WINDOW_COMPARE"); windowed && c && *c) {
        readBackPrefix = c;
        const char* at = std::getenv("BS_WINDOW_COMPARE_AT");
        readBackAt = at ? std::atof(at) : 0;
    }
}

bool FrameStats::ReadBackDue(double unscaledTime) {
    if (readBackAt < 0 || unscaledTime < readBackAt) return false;
    // Going negative disarms the read-back, so later frames past the time get false.
    readBackAt = -1;
    return true;
}

void FrameStats::Presented(double counterSeconds) {
    // The first present has no predecessor and gives no gap; once the list is full, further gaps
    // are dropped.
    if (lastPresent > 0 && presentMs.size() < kMaxFrameSamples)
        presentMs.push_back(static_cast<float>((counterSeconds - lastPresent) * 1000.0));
    lastPresent = counterSeconds;
}

void FrameStats::Report(uint64_t frames, double seconds, const Window& window, const Renderer& renderer) {
    if (seconds <= 0) return;
    auto at = [this](double q) {
        if (presentMs.empty()) return 0.0f;
        // With 200 samples, q 0.5 picks index 100; q 1.0 gives 200, which min brings back to 199,
        // the longest gap.
        const size_t i =
            std::min(presentMs.size() - 1, static_cast<size_t>(q * static_cast<double>(presentMs.size())));
        std::nth_element(presentMs.begin(), presentMs.begin() + static_cast<std::ptrdiff_t>(i),
                         presentMs.end());
        return presentMs[i];
    };
    const float p50 = at(0.5), p99 = at(0.99), max = at(1.0);
    Log::Info(
        "{} frames in {:.1f} s: {:.1f} frames a second ({} renderer); frame p50 {:.2f} ms, p99 {:.2f} ms, "
        "max {:.2f} ms",
        frames, seconds, static_cast<double>(frames) / seconds, window.RendererName(), p50, p99, max);
    int ow = 1, oh = 1;
    window.OutputSize(ow, oh);
    for (const auto& c : renderer.CoverageByLayer())
        Log::Info("{}", c.PerFrame(static_cast<long>(frames), static_cast<double>(ow) * oh));
}

}  // namespace bs
