/*
 * Writes an eight-bar melody from a two-bar rhythm and four chords. A seeded random walk makes one
 * motif with a scale degree per onset, which is then laid out four times: plain, shifted to its
 * chord, plain again and closing on a root. Each pass bends notes to the chord under them and
 * folds them by octaves before Harmony turns degrees into MIDI notes.
 */
#include "MelodyWriter.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "Rng.h"
#include "Tempo.h"

namespace bs {

namespace {

struct Onset {
    int step;
    int length;
};

// An x starts a note and each - lengthens the latest one, so "x--x" gives lengths 3 and 1. Other
// characters are rests, and a - before the first x is ignored.
std::vector<Onset> ParseRhythm(const std::string& rhythm) {
    if (rhythm.size() != 2 * Tempo::stepsPerBar)
        throw std::invalid_argument("a melody rhythm spans two bars");
    std::vector<Onset> onsets;
    for (int i = 0; i < int(rhythm.size()); ++i) {
        if (rhythm[i] == 'x') {
            onsets.push_back({i, 1});
        } else if (rhythm[i] == '-' && !onsets.empty()) {
            ++onsets.back().length;
        }
    }
    return onsets;
}

int ChordAt(const std::array<int, 4>& chords, int chordBars, int step) {
    return chords[(step / Tempo::stepsPerBar / chordBars) % 4];
}

// Brings a chord distance to the nearest way round, -3 to 3, so the motif moves as little as
// possible: 5 becomes -2.
int Wrap3(int d) {
    d %= 7;
    if (d > 3) d -= 7;
    if (d < -3) d += 7;
    return d;
}

}  // namespace

std::vector<NoteEvent> MelodyWriter::Write(const std::string& rhythm, const std::array<int, 4>& chords,
                                           int chordBars, int centreDegree, bool seventh) const {
    const std::vector<Onset> onsets = ParseRhythm(rhythm);
    if (onsets.empty()) return {};
    Rng rng(seed);

    // The motif, in scale degrees: a walk of small steps, rising in its first half and falling
    // in its second.
    std::vector<int> motif;
    int prev = Harmony::NearestChordTone(centreDegree + 2, chords[0], seventh, centreDegree);
    for (size_t k = 0; k < onsets.size(); ++k) {
        int d = prev;
        if (k > 0) {
            const bool rising = k < onsets.size() / 2;
            const float r = rng.Uniform();
            // Odds before the flips below: 15 % repeat, 40 % one step, 25 % two, 12 % three and 8
            // % one step back.
            int move = r < 0.15f ? 0 : r < 0.55f ? 1 : r < 0.8f ? 2 : r < 0.92f ? 3 : -1;
            if (!rising) move = -move;
            if (rng.Uniform() < 0.2f) move = -move;
            // Limits the walk itself, so prev stays in range and the next move starts from there.
            d = std::clamp(prev + move, centreDegree - 4, centreDegree + 5);
        }
        motif.push_back(d);
        prev = d;
    }

    std::vector<NoteEvent> line;
    prev = motif.front();
    const int segmentSteps = 2 * Tempo::stepsPerBar;
    for (int segment = 0; segment < 4; ++segment) {
        const int base = segment * segmentSteps;
        // The second segment restates the motif on its own chord (a sequence).
        const int shift = segment == 1 ? Wrap3(ChordAt(chords, chordBars, base) - chords[0]) : 0;
        for (size_t k = 0; k < onsets.size(); ++k) {
            const Onset& o = onsets[k];
            const int step = base + o.step;
            const int chord = ChordAt(chords, chordBars, step);
            int d = motif[k] + shift;
            int length = o.length;
            const bool last = k + 1 == onsets.size();
            if (segment == 3 && last) {
                // Close on the chord's root, held to the end of the phrase.
                const int below = d - (((d - chord) % 7) + 7) % 7;
                // Picks the nearer of the roots below and above: with chord 0, degree 2 drops to 0
                // while degree 5 rises to 7.
                d = (d - below <= 3) ? below : below + 7;
                // Leaves the last step of the phrase free.
                length = std::max(length, segmentSteps - o.step - 1);
            } else if (step % 8 == 0 || o.length >= 4 || last) {
                // Half-bar positions, long notes and the motif's last note must fit the chord;
                // other notes may pass through. Folding by 7 afterwards keeps the fit, as it only
                // changes the octave.
                d = Harmony::NearestChordTone(d, chord, seventh, prev);
            }
            // No leap wider than a sixth.
            while (d - prev > 5) d -= 7;
            while (prev - d > 5) d += 7;
            // And no drifting out of the line's register.
            while (d > centreDegree + 7) d -= 7;
            while (d < centreDegree - 6) d += 7;
            const bool onBeat = step % 4 == 0;
            line.push_back({step, length, harmony.Note(d), onBeat ? 1.0f : 0.85f});
            // Holds the degree after folding, so the next leap is measured from the note that
            // really sounds.
            prev = d;
        }
    }
    return line;
}

}  // namespace bs
