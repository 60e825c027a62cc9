/*
 * Judges frame intervals one full window at a time and lowers the pixel cap a step after enough
 * slow windows in a row.
 */
#include "engine/app/PixelRatioGovernor.h"

#include <algorithm>
#include <cmath>

namespace bs {

double PixelRatioGovernor::Frame(double interval) {
    if (!std::isfinite(interval) || interval <= 0 || interval > ignoredAbove) return cap;
    intervals[static_cast<size_t>(frames++)] = interval;
    if (interval > longFrame) ++longOnes;
    if (frames < windowFrames) return cap;
    auto middle = intervals.begin() + windowFrames / 2;
    std::nth_element(intervals.begin(), middle, intervals.end());
    // The median catches a steadily slow pace; the count catches stutter that a good median would
    // hide.
    const bool slow = longOnes >= longInWindow || *middle > slowMedian;
    slowInARow = slow ? slowInARow + 1 : 0;
    frames = longOnes = 0;
    if (slowInARow >= slowWindows && cap > 1) {
        cap = std::max(1.0, cap - step);
        slowInARow = 0;
    }
    return cap;
}

}  // namespace bs
