// Engine benchmark: the cost of a frame of a busy scene, heap allocations per steady frame, and
// the track clock against the wall clock. It prints figures; it never fails a build.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "FrameBench.h"
#include "TrackClockBench.h"

int main(int argc, char** argv) {
    double clockSeconds = 60;
    int frames = 3000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--clock-seconds" && i + 1 < argc) clockSeconds = std::atof(argv[++i]);
        if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    }
    RunFrameBench(frames);
    if (clockSeconds > 0) bs::RunTrackClockBench(clockSeconds);
    return 0;
}
