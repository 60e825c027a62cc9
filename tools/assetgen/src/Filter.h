#pragma once

namespace bs {

// State-variable filter (topology-preserving transform): stable under fast cutoff sweeps.
class Filter {
public:
    enum class Mode { LowPass, HighPass, BandPass };

    explicit Filter(Mode mode = Mode::LowPass) : mode(mode) {}

    // q of 0.707 is flat; higher values add a resonant peak at the cutoff.
    void SetCutoff(float hz, float q = 0.707f);
    float Process(float x);
    void Reset() { ic1 = ic2 = 0.0f; }

private:
    Mode mode;
    float a1 = 0, a2 = 0, a3 = 0, k = 1.414f;
    float ic1 = 0, ic2 = 0;
};

}  // namespace bs
