#pragma once
#include <array>
#include <vector>

namespace bs {

// A key: notes by scale degree and chords built on degrees. Degree 0 is the tonic, 7 the tonic an
// octave up, -1 the note below the tonic, and so on.
class Harmony {
public:
    Harmony(int tonicMidi, bool minor);

    int Note(int degree) const;
    // True when degree belongs to the triad (or seventh chord) built on chordDegree.
    static bool IsChordTone(int degree, int chordDegree, bool seventh);
    // The chord tone nearest to degree; ties go to the one nearer to towards.
    static int NearestChordTone(int degree, int chordDegree, bool seventh, int towards);
    // The chord on chordDegree with `size` notes (3 or 4), inverted and moved by octaves so
    // that its mean pitch lies as close as possible to aroundMidi.
    std::vector<int> Voicing(int chordDegree, int size, float aroundMidi) const;
    // The root of the chord on chordDegree in the octave starting at lowMidi.
    int RootIn(int chordDegree, int lowMidi) const;

private:
    int tonic;
    std::array<int, 7> steps;
};

}  // namespace bs
