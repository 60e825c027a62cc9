#pragma once

namespace bs {

// The eight-bar sections a song is built from.
enum class SectionKind { Intro, Verse, Chorus, Break, Outro };

}  // namespace bs
