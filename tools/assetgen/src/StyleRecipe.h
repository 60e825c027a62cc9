#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "DrumTone.h"
#include "Patch.h"

namespace bs {

// Everything that makes one track sound like itself. Patterns are strings of one character per
// sixteenth note (16 per bar):
//   bass:   'r' root, 'o' octave up, 'f' fifth, '-' hold, '.' rest
//   hats:   'x' closed, 'g' soft closed, 'o' open, '.' rest
//   chords: 'x' hit, '-' hold, '.' rest
//   arp:    digits index the chord's notes from the bottom (4 = the root an octave up)
// Melody rhythms span two bars (32 characters, see MelodyWriter).
struct StyleRecipe {
    std::string name;
    int tonic = 57;  // midi note of the key's tonic, in the chord register
    bool minor = true;
    std::array<int, 4> verseChords{0, 5, 2, 6};  // scale degrees
    std::array<int, 4> chorusChords{5, 6, 0, 0};
    int chordBars = 2;  // bars per chord: 1 or 2
    bool sevenths = false;

    Patch lead, leadDouble, bass, chords, pad, arp;
    int leadDoubleSemitones = -12;  // leadDouble plays this far from the lead; gain 0 = no double

    std::string bassPattern = "..r-..r-..r-..r-";
    std::string bassVerse;  // empty = same as bassPattern
    std::string hatVerse = "..x...x...x...x.";
    std::string hatChorus = "g.o.g.o.g.o.g.o.";
    std::string clapPattern = "....x.......x...";
    std::string chordPattern = "x---------------";  // per bar
    bool chordsSustain = true;  // hold each chord for its full length instead of the pattern
    std::string arpPattern = "0120";
    std::string hookRhythm = "x-.x-.x-..x-x-..x-.x-.x-x-------";
    std::string verseRhythm = "..x-x-x-..x-x-----x-x-x-x-------";
    int leadCentre = 4;  // degrees above the tonic (in the lead octave) where the hook moves
    int verseCentre = 2;
    int leadOctave = 1;  // the lead sounds this many octaves above the chord register
    int bassLow = 33;    // lowest bass root (midi)
    int arpOctave = 1;

    DrumTone drums;
    uint64_t seed = 1;
    // Relative loudness of the groups.
    float drumLevel = 1.0f, bassLevel = 1.0f, chordLevel = 1.0f, leadLevel = 1.0f, arpLevel = 1.0f;
};

}  // namespace bs
