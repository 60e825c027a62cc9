#pragma once

namespace bs {

// The sound of one drum kit; every track picks its own. Decays are time constants (seconds to
// fall to 37 %).
struct DrumTone {
    float kickStartHz = 160, kickEndHz = 50, kickPitchDecay = 0.035f, kickDecay = 0.13f;
    float kickClick = 0.35f, kickDrive = 0.4f;
    float clapHz = 1200, clapDecay = 0.12f;
    float snareHz = 190, snareMix = 0;  // snare layered under the clap, 0..1
    float hatHz = 9000, hatDecay = 0.035f, openHatDecay = 0.2f;
    float crashDecay = 0.6f;
};

}  // namespace bs
