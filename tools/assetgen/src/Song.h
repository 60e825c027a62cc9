#pragma once
#include <vector>

#include "AudioBuffer.h"
#include "SectionKind.h"
#include "StyleRecipe.h"
#include "Tempo.h"

namespace bs {

// One piece of music: a style and a list of eight-bar sections. Bar 0 starts on frame 0 and
// every bar is exactly Tempo::framesPerBar long.
class Song {
public:
    static constexpr int barsPerSection = 8;

    // Arranges bars (a multiple of 8, at least 24) as intro, verses, choruses, a break, outro.
    Song(StyleRecipe style, int bars);
    Song(StyleRecipe style, std::vector<SectionKind> sections);

    // Throws std::invalid_argument when bars cannot be arranged.
    static std::vector<SectionKind> Arrange(int bars);

    int Bars() const { return int(sections.size()) * barsPerSection; }
    long FrameCount() const { return long(Bars()) * Tempo::framesPerBar; }
    const std::vector<SectionKind>& Sections() const { return sections; }

    // Renders FrameCount() frames. With loop set, the end runs seamlessly into the start
    // (for menu music); otherwise the last bar rings out to silence.
    AudioBuffer Render(bool loop) const;

private:
    StyleRecipe style;
    std::vector<SectionKind> sections;
};

}  // namespace bs
