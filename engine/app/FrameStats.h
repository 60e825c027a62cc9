#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bs {

class Renderer;
class Window;

// What the window loop observes of its frames, kept out of the loop itself: the time from one
// present to the next, for the closing log line's percentiles (and, with BS_RENDER_COVERAGE, the
// pixels each layer covered), and the frame BS_WINDOW_COMPARE asks to read back.
//
// BS_WINDOW_COMPARE=PREFIX (at BS_WINDOW_COMPARE_AT seconds, 0 by default): one frame is drawn
// with and without the renderer's window shortcuts and read back as PREFIX-plain.png and
// PREFIX-fast.png (App::CompareWindowShortcuts).
class FrameStats {
public:
    // A run starts: forgets the last one's presents, and reads the read-back's variables when
    // there is a window to read.
    void Begin(bool windowed);
    // Whether the frame about to be drawn, at this unscaled time, is the one to read back; true
    // once a run.
    bool ReadBackDue(double unscaledTime);
    const std::string& ReadBackPrefix() const { return readBackPrefix; }
    // A frame was presented at this counter instant (seconds).
    void Presented(double counterSeconds);
    // The closing log lines: frames, seconds and rate, the renderer, the present-to-present
    // percentiles; then each layer's coverage.
    void Report(uint64_t frames, double seconds, const Window& window, const Renderer& renderer);

private:
    std::string readBackPrefix;
    double readBackAt = -1;        // unscaled seconds; negative: none (any more)
    std::vector<float> presentMs;  // from one present to the next
    double lastPresent = 0;
};

}  // namespace bs
