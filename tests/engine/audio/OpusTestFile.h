#pragma once
#include <cmath>
#include <filesystem>

#include "AudioBuffer.h"
#include "OpusFile.h"
#include "engine/audio/AudioFormat.h"

namespace bs::audiotest {

// An Ogg Opus file of the given length (stereo, 48 kHz), the way the game's music is stored:
// a 480 Hz square wave at a quarter of full scale, so a decode shows where it plays.
inline void WriteOpus(const std::filesystem::path& path, double seconds) {
    std::filesystem::create_directories(path.parent_path());
    AudioBuffer audio(static_cast<size_t>(std::llround(seconds * AudioFormat::Rate)));
    for (size_t i = 0; i < audio.Frames(); ++i)
        audio.left[i] = audio.right[i] = (i / 50) % 2 ? 0.25f : -0.25f;
    OpusFile::Write(path, audio, OpusFile::SerialOf(path.filename().string()));
}

}  // namespace bs::audiotest
