/*
 * Turns taps against a steady click into one timing offset: AddTap keeps each accepted tap's
 * signed distance from its click, and MedianOffset sorts a copy of them.
 */
#include "menu/OffsetCalibration.h"

#include <algorithm>
#include <cmath>

namespace bs {

OffsetCalibration::OffsetCalibration(double beatSeconds, double firstClick, int clickCount)
    : beat(beatSeconds), first(firstClick), clicks(clickCount) {}

bool OffsetCalibration::AddTap(double time) {
    // With beat 0.375 and first 1.0, a tap at 1.4 gives k = 1 and an offset of 0.025.
    const double k = std::round((time - first) / beat);
    if (k < 0 || k >= clicks) return false;
    const double offset = time - (first + k * beat);
    if (std::fabs(offset) > beat / 2) return false;
    offsets.push_back(offset);
    return true;
}

std::optional<double> OffsetCalibration::MedianOffset() const {
    if (offsets.empty()) return std::nullopt;
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

}  // namespace bs
