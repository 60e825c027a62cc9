/*
 * Turns a style and a list of sections into audio. Render writes one hook and one verse line, then
 * has the Renderer play every section, bar by bar, onto separate mixer buses. For each bar PlanBar
 * decides what sounds, and the Drums, Bass, Chords and Arp methods carry that plan out; melodies
 * are laid over the whole section afterwards. Kick positions collect along the way and shape the
 * volume duck in Finish, so Finish must come last. Seeds derive from the style seed, the frame and
 * a voice number, not from the order of calls.
 */
#include "Song.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "DrumKit.h"
#include "Harmony.h"
#include "Instrument.h"
#include "MelodyWriter.h"
#include "Mixer.h"
#include "Rng.h"

namespace bs {

namespace {

constexpr long kStep = Tempo::framesPerStep;
constexpr long kBar = Tempo::framesPerBar;

// What plays in one bar of a section.
struct BarPlan {
    bool kick = false;
    float kickVelocity = 1.0f;
    bool clap = false;
    float clapVelocity = 1.0f;
    // Points into the StyleRecipe, so a plan must not outlive it; null means no hats.
    const std::string* hats = nullptr;
    float hatVelocity = 1.0f;
    std::string bass;  // empty: no bass
    bool chords = false;
    bool pad = false;
    // Multiplies the pad patch's cutoff for notes struck in this bar.
    float padBrightness = 1.0f;
    bool arp = false;
    float crash = 0.0f;  // velocity, 0 = none
    int riserBars = 0;   // a riser starting at this bar
    int snareRoll = 0;   // 1 quarters, 2 eighths, 3 sixteenths
    int fill = 0;        // 1 snare pick-up, 2 tom run
    bool finalChord = false;
};

// b is the bar within the section, 0 to 7. nextIsChorus affects only verses and choruses, which
// lead into what follows.
BarPlan PlanBar(const StyleRecipe& s, SectionKind kind, int b, bool nextIsChorus) {
    BarPlan p;
    const std::string& verseBass = s.bassVerse.empty() ? s.bassPattern : s.bassVerse;
    switch (kind) {
        case SectionKind::Intro:
            p.kick = true;
            p.pad = true;
            // Opens from 0.3 in bar 0 through 0.7 in bar 4 to 1.0 in bar 7. The pad is struck only
            // when a chord starts, so with two-bar chords the last value heard is 0.9, from bar 6.
            p.padBrightness = 0.3f + 0.7f * float(b) / 7.0f;
            if (b >= 4) {
                p.hats = &s.hatVerse;
                p.hatVelocity = 0.7f;
                p.clap = true;
                p.clapVelocity = 0.7f;
                p.bass = verseBass;
                p.arp = true;
            }
            // Two bars from bar 6 end exactly on the section boundary; the verse's riser and the
            // break's four bars from bar 4 do the same.
            if (b == 6) p.riserBars = 2;
            if (b == 7) p.fill = 1;
            break;
        case SectionKind::Verse:
            p.kick = p.clap = p.chords = p.arp = true;
            p.hats = &s.hatVerse;
            p.bass = verseBass;
            if (b == 0) p.crash = 0.45f;
            if (b == 6 && nextIsChorus) p.riserBars = 2;
            if (b == 7) p.fill = 1;
            break;
        case SectionKind::Chorus:
            p.kick = p.clap = p.chords = p.pad = p.arp = true;
            p.hats = &s.hatChorus;
            p.bass = s.bassPattern;
            if (b == 0) p.crash = 0.8f;
            if (b == 4) p.crash = 0.35f;
            // Another chorus gets the short snare pick-up; any other continuation, or the end of
            // the song, gets the tom run.
            if (b == 7) p.fill = nextIsChorus ? 1 : 2;
            break;
        case SectionKind::Break:
            p.pad = true;
            p.padBrightness = 0.6f + 0.4f * float(b) / 7.0f;
            if (b == 0) p.crash = 0.6f;
            if (b >= 2) {
                p.clap = true;
                p.clapVelocity = 0.45f;
                p.hats = &s.hatVerse;
                p.hatVelocity = 0.45f;
            }
            if (b >= 4) {
                p.kick = true;
                p.kickVelocity = 0.85f;
                // The roll tightens towards the end: bars 4 and 5 give 1, bar 6 gives 2 and bar 7
                // gives 3.
                p.snareRoll = b < 6 ? 1 : b - 4;
            }
            if (b == 4) p.riserBars = 4;
            break;
        case SectionKind::Outro:
            p.kick = true;
            if (b < 4) {
                p.clap = p.chords = p.arp = true;
                p.hats = &s.hatVerse;
                p.bass = verseBass;
                if (b == 0) p.crash = 0.6f;
            } else if (b < 7) {
                p.pad = true;
                p.hats = &s.hatVerse;
                p.hatVelocity = 0.55f;
                // Two root notes a bar, each held for eight steps.
                p.bass = "r-------r-------";
            } else {
                p.crash = 0.6f;
                p.finalChord = true;
            }
            break;
    }
    return p;
}

// Depth of the kick's duck over time: a 3 ms dip, then a smooth recovery over a quarter beat.
float DuckShape(long t) {
    // Multiplies before dividing to keep the integer result exact; a rate of 48000 would give 144
    // frames.
    const long attack = Tempo::sampleRate * 3 / 1000;
    if (t < attack) return float(t) / float(attack);
    // The squared falloff recovers fast at first: halfway through the 0.26 s, a quarter of the
    // depth is left.
    const float x = float(t - attack) / (0.26f * Tempo::sampleRate);
    return x < 1.0f ? (1.0f - x) * (1.0f - x) : 0.0f;
}

// Plays sections into the mixer and keeps the kick times for the duck. It holds the style by
// reference, so the style must outlive it. Call Section for each section, then Finish once.
class Renderer {
public:
    // The tail gives notes that ring past the last bar somewhere to go.
    Renderer(const StyleRecipe& style, long frames, long tail)
        : s(style),
          harmony(style.tonic, style.minor),
          kit(style.drums),
          mixer(frames + tail),
          lead(style.lead),
          leadDouble(style.leadDouble),
          bass(style.bass),
          chords(style.chords),
          arp(style.arp) {}

    void Section(SectionKind kind, long start, bool nextIsChorus, const std::vector<NoteEvent>& hook,
                 const std::vector<NoteEvent>& verseLine) {
        // The break replays the hook, which was written over the chorus chords, so it needs that
        // progression too.
        const auto& progression =
            (kind == SectionKind::Chorus || kind == SectionKind::Break) ? s.chorusChords : s.verseChords;
        for (int b = 0; b < Song::barsPerSection; ++b) {
            const BarPlan plan = PlanBar(s, kind, b, nextIsChorus);
            const long barStart = start + b * kBar;
            // Each of the four chords lasts chordBars bars: with 2 the section runs through them
            // once, with 1 twice. The closing chord is 0 whatever the progression says.
            const int chord = plan.finalChord ? 0 : progression[(b / s.chordBars) % 4];
            Drums(plan, barStart);
            Bass(plan, barStart, chord);
            Chords(plan, barStart, chord, b % s.chordBars == 0);
            Arp(plan, barStart, chord);
        }
        if (kind == SectionKind::Chorus) Line(hook, start, 1.0f, lead, true, 8);
        if (kind == SectionKind::Verse) Line(verseLine, start, 0.85f, lead, false, 8);
        if (kind == SectionKind::Break) {
            // The break gives the hook to the arp patch, or to a quieter lead when the style has
            // no arp. Stopping after six bars leaves the last two to the snare roll and riser.
            const bool useArp = s.arp.gain > 0.0f;
            Line(hook, start, useArp ? 0.8f : 0.55f, useArp ? arp : lead, false, 6);
        }
    }

    AudioBuffer Finish(long frames, bool loop) {
        // The kick that starts the next lap also ducks what rings over the seam.
        if (loop) kicks.push_back(frames);
        std::vector<float> duck(mixer.Bus(BusId::Drums).Frames(), 0.0f);
        // Slightly longer than the 0.263 s after which DuckShape is zero, so no recovery is cut
        // short.
        const long span = long(0.3f * Tempo::sampleRate);
        for (long k : kicks)
            for (long t = 0; t < span && k + t < long(duck.size()); ++t)
                duck[k + t] = std::max(duck[k + t], DuckShape(t));
        // Where kicks overlap the deeper duck wins instead of the sum, which keeps the curve
        // within 0 to 1. It has to be set before Mixdown.
        mixer.SetDuck(std::move(duck));

        // Balance: the kick carries most of the energy, so the drums sit well below unity
        // and the melodic parts come up around them.
        mixer.Configure(BusId::Drums, {0.42f * s.drumLevel, 0.0f, 0.04f, 0.0f});
        mixer.Configure(BusId::Fx, {0.6f * s.drumLevel, 0.0f, 0.3f, 0.0f});
        mixer.Configure(BusId::Bass, {s.bassLevel, 0.75f, 0.0f, 0.0f});
        mixer.Configure(BusId::Chords, {1.5f * s.chordLevel, 0.5f, 0.35f, 0.08f});
        mixer.Configure(BusId::Lead, {1.4f * s.leadLevel, 0.2f, 0.3f, 0.28f});
        mixer.Configure(BusId::Arp, {2.5f * s.arpLevel, 0.4f, 0.25f, 0.3f});
        Mixer::MasterSettings master;
        AudioBuffer out = mixer.Mixdown(size_t(frames), loop, master);
        if (!loop) {
            // The outro's last chord is already fading; close the final 0.4 s smoothly.
            const long fade = long(0.4f * Tempo::sampleRate);
            // A half cosine takes the gain from 1 through 0.5 at the middle to almost 0 on the
            // last frame.
            for (long i = 0; i < fade; ++i) {
                const float x = float(i) / float(fade);
                const float g = 0.5f + 0.5f * std::cos(std::numbers::pi_v<float> * x);
                out.left[frames - fade + i] *= g;
                out.right[frames - fade + i] *= g;
            }
        }
        return out;
    }

private:
    // Multiplying by 64 leaves room for voices 0 to 63 at each frame without overlap: frame 2,
    // voice 5 gives 133. A new kind of sound needs an unused number; chord notes count up from 20,
    // the arp has 30 and the melody 40 and 41.
    uint64_t Seed(long frame, int voice) const {
        return Rng::Hash(s.seed, uint64_t(frame) * 64 + uint64_t(voice));
    }

    void Drums(const BarPlan& p, long barStart) {
        AudioBuffer& drums = mixer.Bus(BusId::Drums);
        AudioBuffer& fx = mixer.Bus(BusId::Fx);
        for (int step = 0; step < Tempo::stepsPerBar; ++step) {
            const long at = barStart + step * kStep;
            const bool downbeat = step == 0;
            // A kick on each beat, except in the closing bar, which keeps only the first. Each one
            // is also recorded for the duck.
            if (p.kick && step % 4 == 0 && (!p.finalChord || downbeat)) {
                kit.Kick(drums, at, p.kickVelocity);
                kicks.push_back(at);
            }
            // Patterns are indexed by step with no wrap, so they need at least stepsPerBar
            // characters; only the arp pattern repeats.
            if (p.clap && s.clapPattern[step] == 'x') kit.Clap(fx, at, 0.55f * p.clapVelocity, Seed(at, 1));
            if (p.hats) {
                const char c = (*p.hats)[step];
                // Characters other than these three are rests.
                const float v = c == 'x' ? 0.3f : c == 'g' ? 0.13f : c == 'o' ? 0.24f : 0.0f;
                if (v > 0.0f) kit.Hat(drums, at, v * p.hatVelocity, c == 'o', Seed(at, 2));
            }
            if (p.snareRoll > 0) {
                // Rolls 1, 2 and 3 hit every fourth, second and single step. Level rises with the
                // roll and within the bar: roll 3 goes from 0.52 to about 0.61.
                const int every = p.snareRoll == 1 ? 4 : p.snareRoll == 2 ? 2 : 1;
                if (step % every == 0)
                    kit.Snare(fx, at, 0.12f + 0.2f * float(p.snareRoll - 1) + 0.1f * float(step) / 16.0f,
                              Seed(at, 3));
            }
            if (p.fill == 1 && step >= 14) kit.Snare(fx, at, step == 14 ? 0.25f : 0.35f, Seed(at, 4));
            // Four falling toms on steps 12 to 15: 210, 180, 150, 120.
            if (p.fill == 2 && step >= 12) kit.Tom(drums, at, 0.45f, 210.0f - 30.0f * float(step - 12));
        }
        if (p.crash > 0.0f) kit.Crash(fx, barStart, 0.22f * p.crash, Seed(barStart, 5));
        if (p.riserBars > 0) kit.Riser(fx, barStart, p.riserBars * kBar, 0.12f, Seed(barStart, 6));
    }

    void Bass(const BarPlan& p, long barStart, int chord) {
        if (p.bass.empty() || s.bass.gain <= 0.0f) return;
        AudioBuffer& out = mixer.Bus(BusId::Bass);
        const int root = harmony.RootIn(chord, s.bassLow);
        // Takes the interval from the harmony's own notes instead of a fixed seven semitones, so
        // it follows the key.
        const int fifth = root + harmony.Note(chord + 4) - harmony.Note(chord);
        for (int step = 0; step < Tempo::stepsPerBar; ++step) {
            const char c = p.bass[step];
            if (c != 'r' && c != 'o' && c != 'f') continue;
            // Dashes extend the note: "r--o" makes the root three steps long. Counting stops at
            // the bar line, so a note can't be tied into the next bar.
            int len = 1;
            while (step + len < Tempo::stepsPerBar && p.bass[step + len] == '-') ++len;
            const int midi = c == 'r' ? root : c == 'o' ? root + 12 : fifth;
            const long at = barStart + step * kStep;
            // Notes midway between beats are accented, where no kick covers them.
            const float velocity = step % 4 == 2 ? 1.0f : 0.85f;
            // Holding 85% of the written length leaves a gap before the next note.
            bass.Play(out, at, long(len * kStep * 0.85f), float(midi), velocity, 0.0f, Seed(at, 10));
        }
    }

    void Chords(const BarPlan& p, long barStart, int chord, bool chordStarts) {
        AudioBuffer& out = mixer.Bus(BusId::Chords);
        const int size = s.sevenths ? 4 : 3;
        if (p.chords && s.chords.gain > 0.0f) {
            const std::vector<int> notes = harmony.Voicing(chord, size, float(s.tonic + 5));
            if (s.chordsSustain) {
                // Struck once per chord and released a step early, so two-bar chords at 16 steps a
                // bar last 31 steps.
                if (chordStarts) PlayChord(chords, out, notes, barStart, s.chordBars * kBar - kStep, 0.9f);
            } else {
                for (int step = 0; step < Tempo::stepsPerBar; ++step) {
                    if (s.chordPattern[step] != 'x') continue;
                    int len = 1;
                    while (step + len < Tempo::stepsPerBar && s.chordPattern[step + len] == '-') ++len;
                    PlayChord(chords, out, notes, barStart + step * kStep, long(len * kStep * 0.8f),
                              step % 4 == 0 ? 0.8f : 1.0f);
                }
            }
        }
        // The closing bar may fall inside a chord's span, so it strikes the pad even when no chord
        // starts there.
        if (p.pad && s.pad.gain > 0.0f && (chordStarts || p.finalChord)) {
            // A copy, so the brightness change never reaches the style or builds up from bar to
            // bar.
            Patch padPatch = s.pad;
            padPatch.cutoff *= p.padBrightness;
            const Instrument pad(padPatch);
            const std::vector<int> notes = harmony.Voicing(chord, size, float(s.tonic + 2));
            const long length = p.finalChord ? kBar / 2 : s.chordBars * kBar - kStep;
            PlayChord(pad, out, notes, barStart, length, 1.0f);
        }
    }

    void PlayChord(const Instrument& inst, AudioBuffer& out, const std::vector<int>& notes, long at,
                   long gate, float velocity) const {
        for (size_t k = 0; k < notes.size(); ++k) {
            // Spreads the notes from -0.25 to 0.25, so three sit at -0.25, 0 and 0.25. A single
            // note stays central, which also avoids dividing by zero.
            const float pan = notes.size() > 1 ? (float(k) / float(notes.size() - 1) - 0.5f) * 0.5f : 0.0f;
            inst.Play(out, at, gate, float(notes[k]), velocity, pan, Seed(at, 20 + int(k)));
        }
    }

    void Arp(const BarPlan& p, long barStart, int chord) {
        if (!p.arp || s.arp.gain <= 0.0f) return;
        AudioBuffer& out = mixer.Bus(BusId::Arp);
        std::vector<int> tones = harmony.Voicing(chord, 3, float(s.tonic + 12 * s.arpOctave));
        std::sort(tones.begin(), tones.end());
        // Adds a fourth tone, the last of a four-note voicing or the lowest an octave up. It can
        // land anywhere, hence the second sort. 60, 64, 67 with no seventh ends as 60, 64, 67, 72,
        // 72; with 71 added it ends as 60, 64, 67, 71, 72.
        tones.push_back(s.sevenths ? harmony.Voicing(chord, 4, float(tones[1]))[3] : tones[0] + 12);
        std::sort(tones.begin(), tones.end());
        tones.push_back(tones[0] + 12);
        const int n = int(s.arpPattern.size());
        for (int step = 0; step < Tempo::stepsPerBar; ++step) {
            // Digits 0 to 4 pick a tone, lowest first, and others are clamped: '7' plays tone 4.
            // The pattern must not be empty; a shorter one repeats but restarts at every bar.
            const int idx = std::clamp(s.arpPattern[step % n] - '0', 0, 4);
            const long at = barStart + step * kStep;
            const float velocity = step % 2 == 0 ? 1.0f : 0.7f;
            const float pan = step % 2 == 0 ? -0.3f : 0.3f;
            arp.Play(out, at, long(kStep * 0.6f), float(tones[idx]), velocity, pan, Seed(at, 30));
        }
    }

    void Line(const std::vector<NoteEvent>& line, long start, float velocity, const Instrument& inst,
              bool doubled, int bars) {
        // The bus is chosen by the instrument's address, so callers must pass the arp member
        // itself; a copy would go to the lead bus.
        AudioBuffer& out = mixer.Bus(&inst == &arp ? BusId::Arp : BusId::Lead);
        const bool withDouble = doubled && s.leadDouble.gain > 0.0f;
        for (const NoteEvent& n : line) {
            // Limits where notes start, not where they end. Skipping instead of stopping means the
            // line need not be sorted.
            if (n.step >= bars * Tempo::stepsPerBar) continue;
            const long at = start + n.step * kStep;
            // Ends a quarter step early so repeated pitches stay separate: length 4 sounds for
            // 3.75 steps.
            const long gate = n.length * kStep - kStep / 4;
            const float midi = float(n.midi + 12 * s.leadOctave);
            inst.Play(out, at, gate, midi, n.velocity * velocity, 0.0f, Seed(at, 40));
            if (withDouble)
                leadDouble.Play(out, at, gate, midi + float(s.leadDoubleSemitones), n.velocity * velocity,
                                0.0f, Seed(at, 41));
        }
    }

    const StyleRecipe& s;
    Harmony harmony;
    DrumKit kit;
    Mixer mixer;
    Instrument lead, leadDouble, bass, chords, arp;
    std::vector<long> kicks;
};

}  // namespace

Song::Song(StyleRecipe style, int bars) : style(std::move(style)), sections(Arrange(bars)) {}

Song::Song(StyleRecipe style, std::vector<SectionKind> sections)
    : style(std::move(style)), sections(std::move(sections)) {
    // Tests the member because the parameter of the same name has already been moved from.
    if (this->sections.empty()) throw std::invalid_argument("a song needs at least one section");
}

std::vector<SectionKind> Song::Arrange(int bars) {
    if (bars % barsPerSection != 0 || bars < 3 * barsPerSection)
        throw std::invalid_argument("a track is a whole number of 8-bar sections, at least 24 bars: " +
                                    std::to_string(bars));
    using K = SectionKind;
    // Leaves out intro and outro, so 24 bars give 1 and 72 give 7. Row n of the table must hold
    // exactly n sections, as the lookup below relies on it.
    const int middle = bars / barsPerSection - 2;
    // Between intro and outro: verses and choruses, with one break before the last choruses.
    static const std::vector<std::vector<K>> shapes = {
        {K::Chorus},
        {K::Verse, K::Chorus},
        {K::Verse, K::Chorus, K::Chorus},
        {K::Verse, K::Chorus, K::Break, K::Chorus},
        {K::Verse, K::Chorus, K::Verse, K::Break, K::Chorus},
        {K::Verse, K::Chorus, K::Verse, K::Chorus, K::Break, K::Chorus},
        {K::Verse, K::Chorus, K::Verse, K::Chorus, K::Break, K::Chorus, K::Chorus},
    };
    std::vector<K> out{K::Intro};
    if (middle <= int(shapes.size())) {
        out.insert(out.end(), shapes[middle - 1].begin(), shapes[middle - 1].end());
    } else {
        // Alternates verse and chorus, keeping three places for the ending. 80 bars give middle =
        // 8: five alternating sections that finish on a verse, then break, chorus, chorus.
        for (int k = 0; k < middle - 3; k += 2) {
            out.push_back(K::Verse);
            if (k + 1 < middle - 3) out.push_back(K::Chorus);
        }
        out.insert(out.end(), {K::Break, K::Chorus, K::Chorus});
    }
    out.push_back(K::Outro);
    return out;
}

AudioBuffer Song::Render(bool loop) const {
    const long frames = FrameCount();
    // A loop gets three bars, room for long sounds and the duck of the next lap's first kick; a
    // one-off ending gets a quarter bar.
    const long tail = loop ? 3 * kBar : kBar / 4;
    Renderer r(style, frames, tail);
    const MelodyWriter hookWriter(Harmony(style.tonic, style.minor), style.seed);
    // A seed hashed from the style's keeps the verse line from drawing the same choices as the
    // hook.
    const MelodyWriter verseWriter(Harmony(style.tonic, style.minor), Rng::Hash(style.seed, 7));
    const auto hook = hookWriter.Write(style.hookRhythm, style.chorusChords, style.chordBars,
                                       style.leadCentre, style.sevenths);
    const auto verseLine = verseWriter.Write(style.verseRhythm, style.verseChords, style.chordBars,
                                             style.verseCentre, style.sevenths);
    for (size_t i = 0; i < sections.size(); ++i) {
        // After the last section a loop continues with the first; otherwise next stays at i, which
        // marks that nothing follows.
        const size_t next = i + 1 < sections.size() ? i + 1 : (loop ? 0 : i);
        const bool nextIsChorus = next != i && sections[next] == SectionKind::Chorus;
        r.Section(sections[i], long(i) * barsPerSection * kBar, nextIsChorus, hook, verseLine);
    }
    return r.Finish(frames, loop);
}

}  // namespace bs
