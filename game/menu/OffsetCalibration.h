#pragma once
#include <optional>
#include <vector>

namespace bs {

// The arithmetic of an offset calibration: a steady click, one every beatSeconds from
// firstClick on, and the player's taps along to it. Each tap counts against the click nearest to
// it; a tap more than half a beat from every counted click is a stray and is left out. The
// median of the offsets (positive: the taps come late) is the proposal: one bad tap cannot move
// it, as it would move a mean.
class OffsetCalibration {
public:
    OffsetCalibration(double beatSeconds, double firstClick, int clicks);

    // A tap at a time on the click's clock; false for a stray.
    bool AddTap(double time);
    size_t Taps() const { return offsets.size(); }
    // Seconds; none before the first tap.
    std::optional<double> MedianOffset() const;

private:
    double beat;
    double first;
    int clicks;
    std::vector<double> offsets;
};

}  // namespace bs
