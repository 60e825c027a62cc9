/*
 * Maps scale degrees to MIDI notes and builds chords by stacking every second degree. Degrees may
 * be negative or beyond 6; they are split into a step of the scale and an octave.
 */
#include "Harmony.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace bs {

namespace {
// Rounds down where C++ division rounds towards zero, for b above 0: degree -1 gives octave -1, so
// with Mod's 6 a major key on 60 yields 59.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int Mod(int a, int b) {
    return ((a % b) + b) % b;
}
}  // namespace

Harmony::Harmony(int tonicMidi, bool minor)
    : tonic(tonicMidi),
      steps(minor ? std::array<int, 7>{0, 2, 3, 5, 7, 8, 10} : std::array<int, 7>{0, 2, 4, 5, 7, 9, 11}) {}

int Harmony::Note(int degree) const {
    return tonic + steps[Mod(degree, 7)] + 12 * FloorDiv(degree, 7);
}

bool Harmony::IsChordTone(int degree, int chordDegree, bool seventh) {
    const int rel = Mod(degree - chordDegree, 7);
    return rel == 0 || rel == 2 || rel == 4 || (seventh && rel == 6);
}

int Harmony::NearestChordTone(int degree, int chordDegree, bool seventh, int towards) {
    int best = degree;
    int bestCost = std::numeric_limits<int>::max();
    // Chord tones are at most three degrees apart, so this window always holds one.
    for (int d = degree - 3; d <= degree + 3; ++d) {
        if (!IsChordTone(d, chordDegree, seventh)) continue;
        // The weight of 8 lets towards decide only ties. For degree 1 on chord 0, degrees 0 and 2
        // both cost 8; with towards 5 the totals are 13 and 11, so 2 wins.
        const int cost = std::abs(d - degree) * 8 + std::abs(d - towards);
        if (cost < bestCost) {
            bestCost = cost;
            best = d;
        }
    }
    return best;
}

std::vector<int> Harmony::Voicing(int chordDegree, int size, float aroundMidi) const {
    std::vector<int> best;
    float bestCost = std::numeric_limits<float>::max();
    for (int inversion = 0; inversion < size; ++inversion) {
        for (int octave = -3; octave <= 3; ++octave) {
            std::vector<int> notes;
            float mean = 0.0f;
            for (int k = 0; k < size; ++k) {
                int degree = chordDegree + 2 * k + 7 * octave;
                // Inverting lifts the lowest notes by an octave but keeps their place in the list,
                // so the result is not sorted by pitch: 60, 64, 67 becomes 72, 64, 67.
                if (k < inversion) degree += 7;
                notes.push_back(Note(degree));
                mean += float(notes.back());
            }
            mean /= float(size);
            const float cost = std::fabs(mean - aroundMidi);
            if (cost < bestCost) {
                bestCost = cost;
                best = notes;
            }
        }
    }
    return best;
}

int Harmony::RootIn(int chordDegree, int lowMidi) const {
    int note = Note(chordDegree);
    while (note < lowMidi) note += 12;
    while (note >= lowMidi + 12) note -= 12;
    return note;
}

}  // namespace bs
