#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioBuffer.h"

namespace bs {

// A loop's end runs into its start without a click: the step across the seam is no bigger than
// the large steps inside the music (the 99.9th percentile).
inline ::testing::AssertionResult LoopsWithoutASeam(const AudioBuffer& a) {
    const size_t n = a.Frames();
    if (n < 2) return ::testing::AssertionFailure() << "no audio";
    std::vector<float> steps;
    steps.reserve(n);
    for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(a.left[i] - a.left[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 999 / 1000), steps.end());
    const float typicalLarge = steps[steps.size() * 999 / 1000];
    const float left = std::fabs(a.left[0] - a.left[n - 1]), right = std::fabs(a.right[0] - a.right[n - 1]);
    if (left > typicalLarge || right > typicalLarge)
        return ::testing::AssertionFailure()
               << "the seam steps by " << left << " / " << right << ", the music by at most " << typicalLarge;
    return ::testing::AssertionSuccess();
}

}  // namespace bs
