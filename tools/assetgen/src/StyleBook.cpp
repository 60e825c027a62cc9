/*
 * Holds seven fixed music recipes and hands them out by name. Small helpers build instrument
 * patches from a few arguments, and each style function starts from a default StyleRecipe, assigns
 * whole patches and then overrides single fields, so anything left unset keeps its default. A
 * constant table pairs each name with its style function, and the three public methods work from
 * that table alone. A recipe is built when it is asked for, and the only state kept between calls
 * is the cached list of names.
 */
#include "StyleBook.h"

#include <stdexcept>

namespace bs {

namespace {

// Sets the oscillator stack, filter and gain but no envelope, so attack, decay, sustain and
// release stay at the Patch defaults until the caller overrides them. Pad and several styles do
// that right after the call.
Patch Supersaw(int voices, float detune, float cutoff, float gain) {
    Patch p;
    p.wave = Wave::Saw;
    p.unison = voices;
    p.detuneCents = detune;
    p.width = 0.7f;
    p.cutoff = cutoff;
    p.keyTrack = 0.3f;
    p.gain = gain;
    return p;
}

// A five-voice Supersaw with a slow envelope on top. The width of 0.9 must be set after the
// Supersaw call, which has already put 0.7 there.
Patch Pad(float cutoff, float gain) {
    Patch p = Supersaw(5, 22, cutoff, gain);
    p.attack = 0.35f;
    p.decay = 1.0f;
    p.sustain = 0.85f;
    p.release = 0.9f;
    p.width = 0.9f;
    return p;
}

// The filter envelope (filterDecay 0.11) runs out before the amplitude decay (0.18), so a note
// opens bright and darkens while it is still sounding.
Patch Bass(Wave wave, float cutoff, float envOctaves, float gain) {
    Patch p;
    p.wave = wave;
    p.subLevel = 0.6f;
    p.cutoff = cutoff;
    p.keyTrack = 0.6f;
    p.filterEnv = envOctaves;
    p.filterDecay = 0.11f;
    p.resonance = 1.0f;
    p.attack = 0.003f;
    p.decay = 0.18f;
    p.sustain = 0.55f;
    p.release = 0.05f;
    p.gain = gain;
    return p;
}

// The decay argument is used twice, for the string model and for the amplitude envelope. With
// sustain at 0 a held note dies away by itself, however long the pattern holds it.
Patch Pluck(float decay, float brightness, float gain) {
    Patch p;
    p.source = Patch::Source::Pluck;
    p.pluckDecay = decay;
    p.cutoff = brightness;
    p.keyTrack = 0.2f;
    p.attack = 0.002f;
    p.decay = decay;
    p.sustain = 0.0f;
    p.release = 0.15f;
    p.gain = gain;
    return p;
}

// The modulation decays in half the time of the amplitude (0.35 against 0.7), so the tone mellows
// while the note still rings. A higher index gives a brighter strike: the styles here pass 1.3 to
// 1.9.
Patch ElectricPiano(float index, float gain) {
    Patch p;
    p.source = Patch::Source::Fm;
    p.fmRatio = 1.0f;
    p.fmIndex = index;
    p.fmSustain = 0.15f;
    p.fmDecay = 0.35f;
    p.cutoff = 5000;
    p.attack = 0.002f;
    p.decay = 0.7f;
    p.sustain = 0.25f;
    p.release = 0.3f;
    p.gain = gain;
    return p;
}

// Carries a little vibrato, which suits melodies. Styles that borrow this patch for chords or arps
// set vibratoDepth back to 0 afterwards.
Patch Lead(Wave wave, float cutoff, float gain) {
    Patch p;
    p.wave = wave;
    p.cutoff = cutoff;
    p.keyTrack = 0.5f;
    p.filterEnv = 1.2f;
    p.filterDecay = 0.25f;
    p.attack = 0.006f;
    p.decay = 0.3f;
    p.sustain = 0.65f;
    p.release = 0.16f;
    p.vibratoDepth = 0.15f;
    p.gain = gain;
    return p;
}

// Fills a part that a style does not want. Only the gain matters here; for leadDouble, gain 0 is
// the documented sign for no double.
Patch Silent() {
    Patch p;
    p.gain = 0;
    return p;
}

// Neon Heartbeat: bright dance-pop in A minor, saw lead over supersaw stabs and an off-beat bass.
StyleRecipe Neon() {
    StyleRecipe s;
    s.name = "neon";
    s.tonic = 57;
    s.minor = true;
    // Degrees count from 0, so in A natural minor 0, 5, 2, 6 are the roots A, F, C, G. With two
    // bars per chord the cycle takes 8 bars.
    s.verseChords = {0, 5, 2, 6};
    s.chorusChords = {5, 2, 6, 0};
    s.chordBars = 2;
    // The whole patch is assigned first and tuned field by field below. Moving this line after the
    // overrides would wipe them out.
    s.lead = Supersaw(3, 16, 2600, 0.2f);
    s.lead.filterEnv = 1.4f;
    s.lead.filterDecay = 0.25f;
    s.lead.decay = 0.3f;
    s.lead.sustain = 0.65f;
    s.lead.release = 0.15f;
    s.lead.vibratoDepth = 0.12f;
    s.lead.width = 0.3f;
    s.leadDouble = Lead(Wave::Square, 1800, 0.08f);
    s.bass = Bass(Wave::Saw, 320, 2.2f, 0.42f);
    s.chords = Supersaw(4, 18, 2000, 0.075f);
    s.chords.decay = 0.14f;
    s.chords.sustain = 0.25f;
    s.chords.release = 0.08f;
    s.chords.filterEnv = 1.0f;
    s.chords.filterDecay = 0.1f;
    // Needed for chordPattern to count: while chordsSustain is true the chords are held for their
    // full length and the pattern is not used. The "..x-" groups hit on the third sixteenth of
    // each beat, the same steps as the default bassPattern, which this style keeps.
    s.chordsSustain = false;
    s.chordPattern = "..x-..x-..x-..x-";
    s.pad = Pad(1300, 0.05f);
    s.arp = Pluck(0.5f, 5000, 0.2f);
    s.arpPattern = "0124";
    s.hookRhythm = "x-.x-.x-..x-x-..x-.x-.x-x-------";
    s.verseRhythm = "..x-x-x-..x-x-----x-x-x-x-------";
    s.seed = 11;
    return s;
}

// Starlight Rollerdisco: D major disco-pop, octave bass, electric piano, square lead, 16th hats.
StyleRecipe Disco() {
    StyleRecipe s;
    s.name = "disco";
    s.tonic = 62;
    s.minor = false;
    s.verseChords = {0, 5, 3, 4};
    s.chorusChords = {3, 4, 2, 5};
    s.chordBars = 1;
    s.sevenths = true;
    s.lead = Lead(Wave::Square, 3200, 0.16f);
    s.lead.pulseWidth = 0.35f;
    s.lead.vibratoDepth = 0.2f;
    s.leadDouble = Lead(Wave::Sine, 8000, 0.06f);
    // Doubles the lead an octave above; the default of -12 would put it an octave below.
    s.leadDoubleSemitones = 12;
    s.bass = Bass(Wave::Square, 520, 1.4f, 0.34f);
    s.bass.pulseWidth = 0.4f;
    s.bass.sustain = 0.3f;
    s.bass.subLevel = 0.4f;
    // Root and upper octave alternate in eighth notes, each held for two steps. As bassVerse stays
    // empty, the verse plays this too.
    s.bassPattern = "r-o-r-o-r-o-r-o-";
    s.chords = ElectricPiano(1.6f, 0.11f);
    s.chordsSustain = false;
    s.chordPattern = "..x...x-..x..x..";
    s.pad = Pad(2400, 0.04f);
    s.pad.unison = 4;
    s.pad.detuneCents = 12;
    s.arp = Silent();
    s.hatVerse = "g.x.g.x.g.x.g.x.";
    s.hatChorus = "gxogg.ogg.oggxog";
    s.hookRhythm = "x.x.x.x...x.x.x.x.x.x.x.x---x---";
    s.verseRhythm = "x---..x-x---..x-x-x-x-x-x-------";
    // The lead octave starts at 62 + 12 = 74, so degree 1 of D major is note 76. Neon reaches the
    // same 76 from its lower tonic, as 57 + 12 plus the 7 semitones of degree 4. A style with a
    // high tonic therefore needs a low centre to stay in the same range.
    s.leadCentre = 1;
    s.verseCentre = 0;
    // Two octaves below the tonic (62 - 24), so the D root itself can be the lowest bass note.
    s.bassLow = 38;
    s.drums.kickStartHz = 140;
    s.drums.kickDecay = 0.11f;
    s.drums.snareMix = 0.5f;
    s.drums.snareHz = 210;
    s.drums.hatHz = 10000;
    s.seed = 23;
    return s;
}

// Midnight Arcade: E minor chiptune electro, thin square lead, fast square arps.
StyleRecipe Arcade() {
    StyleRecipe s;
    s.name = "arcade";
    // E one octave above note 52. leadOctave and arpOctave are set to 0 further down to match,
    // which leaves the lead's tonic at 64; with the default of 1 it would sound at 76.
    s.tonic = 52 + 12;
    s.minor = true;
    s.verseChords = {0, 3, 6, 5};
    s.chorusChords = {2, 6, 5, 0};
    s.chordBars = 1;
    s.lead = Lead(Wave::Square, 6000, 0.14f);
    s.lead.pulseWidth = 0.25f;
    s.lead.filterEnv = 0.5f;
    s.lead.attack = 0.002f;
    s.lead.decay = 0.12f;
    s.lead.sustain = 0.8f;
    s.lead.release = 0.05f;
    s.lead.vibratoDepth = 0.25f;
    s.lead.vibratoRate = 6.5f;
    s.leadDouble = Lead(Wave::Square, 6000, 0.045f);
    s.leadDouble.pulseWidth = 0.125f;
    s.leadDoubleSemitones = 12;
    s.bass = Bass(Wave::Triangle, 1400, 1.0f, 0.5f);
    s.bass.subLevel = 0.5f;
    s.bassPattern = "r-r-r-r-r-r-o-r-";
    s.bassVerse = "r-..r-..r-..r-o-";
    // A lead patch turned into a short stab: vibrato off, then quick decay, low sustain and short
    // release. Its filter envelope from Lead stays in place.
    s.chords = Lead(Wave::Square, 2400, 0.045f);
    s.chords.vibratoDepth = 0;
    s.chords.decay = 0.09f;
    s.chords.sustain = 0.2f;
    s.chords.release = 0.04f;
    s.chordsSustain = false;
    s.chordPattern = "x..x..x...x..x..";
    s.pad = Silent();
    s.arp = Lead(Wave::Square, 3500, 0.07f);
    s.arp.pulseWidth = 0.125f;
    s.arp.vibratoDepth = 0;
    s.arp.decay = 0.06f;
    s.arp.sustain = 0.3f;
    s.arp.release = 0.03f;
    s.arpPattern = "01240124";
    s.hatVerse = "..x...x...x...x.";
    s.hatChorus = "g.x.g.x.g.x.gxx.";
    s.hookRhythm = "x.x.x.x.x-x-x---x.x.x.x.x---x---";
    s.verseRhythm = "x-x-x---..x-x---x-x-x-x-x-------";
    s.leadCentre = 4;
    s.verseCentre = 2;
    s.leadOctave = 0;
    s.arpOctave = 0;
    s.bassLow = 40;
    s.drums.kickClick = 0.6f;
    s.drums.kickDecay = 0.1f;
    s.drums.clapHz = 1500;
    s.drums.hatHz = 11000;
    s.drums.hatDecay = 0.025f;
    // Lifts the chord group against the other groups, which stay at 1.0. The chord patch itself is
    // quiet, with a gain of 0.045.
    s.chordLevel = 2.5f;
    s.seed = 37;
    return s;
}

// Glass City Lights: F major, FM bell lead and electric piano, syncopated bass, pluck arps.
StyleRecipe Glass() {
    StyleRecipe s;
    s.name = "glass";
    s.tonic = 53;
    s.minor = false;
    s.verseChords = {5, 3, 0, 4};
    s.chorusChords = {3, 4, 5, 0};
    s.chordBars = 2;
    s.sevenths = true;
    // This lead is set directly on the default Patch rather than through ElectricPiano, because it
    // needs a ratio of 2 and a longer, fuller envelope. Fields not named here, such as the filter
    // envelope, keep the Patch defaults.
    s.lead.source = Patch::Source::Fm;
    s.lead.fmRatio = 2.0f;
    s.lead.fmIndex = 2.2f;
    s.lead.fmSustain = 0.35f;
    s.lead.fmDecay = 0.25f;
    s.lead.cutoff = 7000;
    s.lead.attack = 0.003f;
    s.lead.decay = 0.45f;
    s.lead.sustain = 0.45f;
    s.lead.release = 0.3f;
    s.lead.vibratoDepth = 0.1f;
    s.lead.gain = 0.26f;
    s.leadDouble = Lead(Wave::Triangle, 3000, 0.1f);
    s.bass = Bass(Wave::Saw, 420, 1.6f, 0.38f);
    s.bassPattern = "r--r--r-..r-.r-.";
    // Differs from the chorus line in the last note only: it starts on step 14 instead of step 13,
    // counting from 0.
    s.bassVerse = "r--r--r-..r-..r-";
    s.chords = ElectricPiano(1.9f, 0.1f);
    s.chordsSustain = false;
    s.chordPattern = "x..x..x...x.x...";
    s.pad = Pad(1100, 0.05f);
    // Replaces the five voices that Pad sets, for a thinner layer.
    s.pad.unison = 3;
    s.arp = Pluck(0.7f, 6000, 0.17f);
    s.arpPattern = "02130213";
    s.hatVerse = "..x...x...x...x.";
    s.hatChorus = "g.x.g.x.g.x.g.o.";
    s.hookRhythm = "..x-x-x-x---..x-..x-x-x-x-------";
    s.verseRhythm = "x---x---..x-x---x-------..x-x---";
    s.leadCentre = 4;
    s.verseCentre = 2;
    s.drums.kickStartHz = 130;
    s.drums.kickEndHz = 46;
    s.drums.kickDecay = 0.15f;
    s.drums.kickClick = 0.2f;
    s.drums.clapDecay = 0.16f;
    s.drums.hatHz = 8000;
    s.seed = 41;
    return s;
}

// Voltage Bloom: C minor electro, growling FM bass in rolling sixteenths, wide saw lead.
StyleRecipe Voltage() {
    StyleRecipe s;
    s.name = "voltage";
    s.tonic = 60;
    s.minor = true;
    s.verseChords = {0, 5, 6, 4};
    s.chorusChords = {0, 6, 5, 6};
    s.chordBars = 1;
    s.lead = Supersaw(5, 28, 3200, 0.16f);
    s.lead.width = 0.5f;
    s.lead.filterEnv = 1.0f;
    s.lead.filterDecay = 0.2f;
    s.lead.sustain = 0.7f;
    s.lead.release = 0.12f;
    s.lead.drive = 0.2f;
    s.lead.vibratoDepth = 0.1f;
    s.leadDouble = Lead(Wave::Square, 1500, 0.07f);
    // Built field by field and not through Bass, so subLevel keeps the Patch default instead of
    // the 0.6 that Bass would set.
    s.bass.source = Patch::Source::Fm;
    s.bass.fmRatio = 1.0f;
    s.bass.fmIndex = 3.0f;
    s.bass.fmSustain = 0.5f;
    s.bass.fmDecay = 0.08f;
    s.bass.cutoff = 650;
    s.bass.keyTrack = 0.5f;
    s.bass.filterEnv = 2.0f;
    s.bass.filterDecay = 0.07f;
    s.bass.resonance = 1.4f;
    s.bass.drive = 0.5f;
    s.bass.attack = 0.002f;
    s.bass.decay = 0.12f;
    s.bass.sustain = 0.5f;
    s.bass.release = 0.03f;
    s.bass.gain = 0.36f;
    // The first sixteenth of each beat (steps 0, 4, 8 and 12) is a rest and the other three are
    // notes. Step 11 jumps up an octave and step 15 goes to the fifth, leading into the next bar.
    s.bassPattern = ".rrr.rrr.rro.rrf";
    s.bassVerse = ".r.r.r.r.r.r.r.o";
    s.chords = Supersaw(4, 20, 2600, 0.07f);
    s.chords.decay = 0.1f;
    s.chords.sustain = 0.2f;
    s.chords.release = 0.06f;
    s.chordsSustain = false;
    s.chordPattern = "..x...x...x...x.";
    s.pad = Pad(900, 0.04f);
    s.arp = Lead(Wave::Square, 3000, 0.07f);
    s.arp.pulseWidth = 0.3f;
    s.arp.vibratoDepth = 0;
    s.arp.decay = 0.08f;
    s.arp.sustain = 0.2f;
    s.arp.release = 0.04f;
    s.arpPattern = "0213";
    s.hatVerse = "g.x.g.x.g.x.g.xg";
    s.hatChorus = "gxoggxoggxoggxog";
    s.hookRhythm = "x-x-.x-x..x-x-x-x-x-.x-x-x------";
    s.verseRhythm = "x--x--x-....x-x-x--x--x---------";
    s.leadCentre = 4;
    s.verseCentre = 1;
    s.bassLow = 36;
    s.drums.kickStartHz = 180;
    s.drums.kickEndHz = 52;
    s.drums.kickDrive = 0.7f;
    s.drums.kickClick = 0.5f;
    s.drums.snareMix = 0.8f;
    s.drums.snareHz = 180;
    s.drums.hatHz = 9500;
    s.seed = 53;
    return s;
}

// Afterglow Run: G minor trance-pop, big supersaw lead and pads, rolling bass, pluck arps.
StyleRecipe Afterglow() {
    StyleRecipe s;
    s.name = "afterglow";
    s.tonic = 55;
    s.minor = true;
    s.verseChords = {0, 3, 5, 6};
    s.chorusChords = {5, 6, 4, 0};
    s.chordBars = 2;
    s.lead = Supersaw(7, 32, 3800, 0.16f);
    s.lead.width = 0.7f;
    s.lead.attack = 0.01f;
    s.lead.decay = 0.4f;
    s.lead.sustain = 0.8f;
    s.lead.release = 0.25f;
    s.lead.filterEnv = 0.8f;
    s.leadDouble = Supersaw(3, 20, 2000, 0.08f);
    s.bass = Bass(Wave::Saw, 380, 1.8f, 0.4f);
    s.bass.decay = 0.08f;
    s.bass.sustain = 0.25f;
    s.bassPattern = ".rrr.rrr.rrr.rrr";
    s.bassVerse = "..r-..r-..r-..r-";
    s.chords = Supersaw(5, 24, 2200, 0.06f);
    s.chords.decay = 0.12f;
    s.chords.sustain = 0.3f;
    s.chords.release = 0.07f;
    s.chordsSustain = false;
    // Hits fall on steps 0, 3, 6, 9, 12 and 14: four groups of three sixteenths, then two groups
    // of two, which add up to the 16 steps of a bar. A changed pattern has to keep that sum.
    s.chordPattern = "x-.x-.x-.x-.x-x-";
    s.pad = Pad(1600, 0.06f);
    s.pad.unison = 7;
    s.pad.detuneCents = 30;
    // The pluck's decay is 0.45 and its filter sits at 7000, so the arp notes are short and bright
    // against the long pad.
    s.arp = Pluck(0.45f, 7000, 0.16f);
    s.arpPattern = "01234210";
    s.arpOctave = 2;
    s.hookRhythm = "x--x--x-x--x--x-x--x--x-x-------";
    s.verseRhythm = "x-------x-x-x---x-------x-x-x---";
    s.leadCentre = 5;
    s.verseCentre = 2;
    s.bassLow = 31;
    s.drums.kickStartHz = 170;
    s.drums.kickDecay = 0.13f;
    s.drums.crashDecay = 0.8f;
    s.seed = 67;
    return s;
}

// The menu loop: Bb major, relaxed electric piano and plucks over a soft four-on-the-floor.
StyleRecipe Lobby() {
    StyleRecipe s;
    s.name = "lobby";
    s.tonic = 58;
    s.minor = false;
    s.verseChords = {0, 4, 5, 3};
    // Chords, melody rhythm and melody centre are the same for verse and chorus, so of the paired
    // settings only the hats differ, by one soft hit at the end of the bar. This keeps the loop
    // even.
    s.chorusChords = {0, 4, 5, 3};
    s.chordBars = 1;
    s.sevenths = true;
    s.lead = Pluck(0.9f, 4500, 0.22f);
    s.leadDouble = Silent();
    s.bass = Bass(Wave::Triangle, 900, 0.8f, 0.5f);
    s.bass.subLevel = 0.5f;
    s.bassPattern = "r-..r-o-..r-..o-";
    s.chords = ElectricPiano(1.3f, 0.11f);
    s.chordsSustain = false;
    s.chordPattern = "x-..x-.x..x-.x..";
    s.pad = Pad(1000, 0.045f);
    s.arp = Silent();
    s.hatVerse = "..x...x...x...x.";
    s.hatChorus = "..x...x...x...xg";
    s.hookRhythm = "..x-x-x-..x-x---..x-x-x-x-------";
    s.verseRhythm = "..x-x-x-..x-x---..x-x-x-x-------";
    s.leadCentre = 4;
    s.verseCentre = 4;
    s.drums.kickDecay = 0.13f;
    s.drums.kickClick = 0.15f;
    s.drums.kickDrive = 0.2f;
    s.drums.clapDecay = 0.14f;
    s.drumLevel = 0.8f;
    // Lead notes are single plucks without a double, so their group is raised well above the
    // default of 1.0 while the drums drop to 0.8.
    s.leadLevel = 3.0f;
    s.seed = 79;
    return s;
}

// Stores a function pointer rather than a finished recipe, so the table can be constexpr and no
// recipe is built until Get calls make.
struct Entry {
    const char* name;
    StyleRecipe (*make)();
};
// The order here is the order Names returns. Lookups compare this name and not the one inside the
// recipe, so the two must be kept equal. A new style function can be reached only once it has a
// row here.
constexpr Entry kStyles[] = {{"neon", Neon},   {"disco", Disco},     {"arcade", Arcade},
                             {"glass", Glass}, {"voltage", Voltage}, {"afterglow", Afterglow},
                             {"lobby", Lobby}};

}  // namespace

// The list is filled once, on the first call, by the lambda that runs in the initializer. Later
// calls return the same vector, so the reference stays valid while the program runs.
const std::vector<std::string>& StyleBook::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Entry& e : kStyles) n.emplace_back(e.name);
        return n;
    }();
    return names;
}

// Exact, case-sensitive match: "neon" is found, "Neon" is not. Lets a caller test a name without
// handling the exception from Get.
bool StyleBook::Has(std::string_view name) {
    for (const Entry& e : kStyles)
        if (name == e.name) return true;
    return false;
}

// Builds a new recipe on each call and returns it by value, so a caller may change its copy
// without affecting later calls.
StyleRecipe StyleBook::Get(std::string_view name) {
    for (const Entry& e : kStyles)
        if (name == e.name) return e.make();
    throw std::out_of_range("unknown music style: " + std::string(name));
}

}  // namespace bs
