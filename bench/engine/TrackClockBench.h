#pragma once

namespace bs {

// Plays a generated sine clip, streamed as the music is, on SDL's real-time `disk` driver for `seconds` (60
// when not positive) and prints how smoothly the track clock follows the wall clock.
void RunTrackClockBench(double seconds);

}  // namespace bs
