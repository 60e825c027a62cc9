#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Harmony.h"
#include "NoteEvent.h"

namespace bs {

// Writes an eight-bar line over a four-chord progression from a two-bar rhythm: a motif, its
// sequence on the next chord, the motif again, and a closing variant that comes home to a
// chord root. Strong notes always land on chord tones, so the line is consonant by design.
class MelodyWriter {
public:
    MelodyWriter(const Harmony& harmony, uint64_t seed) : harmony(harmony), seed(seed) {}

    // rhythm: 32 characters, 'x' starts a note, '-' holds it, '.' rests.
    // centreDegree: the degree the line moves around (its register).
    std::vector<NoteEvent> Write(const std::string& rhythm, const std::array<int, 4>& chords, int chordBars,
                                 int centreDegree, bool seventh) const;

private:
    Harmony harmony;
    uint64_t seed;
};

}  // namespace bs
