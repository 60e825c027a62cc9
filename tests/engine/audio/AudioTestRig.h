#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace bs::audiotest {

// A clip holding one constant sample value, so a mix shows how many voices play it.
inline std::shared_ptr<const AudioClip> ConstantClip(double seconds, float value, std::string name = "clip") {
    const auto frames = static_cast<size_t>(std::llround(seconds * AudioFormat::Rate));
    return AudioClip::FromFrames(std::vector<float>(frames * 2, value), std::move(name));
}

// The next `frames` frames of a headless mixer, interleaved; the buffer starts full of 99s so a
// sample the mixer left alone shows.
inline std::vector<float> MixFrames(AudioSystem& audio, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
    audio.Mix(out.data(), frames);
    return out;
}

// A 16-bit mono PCM WAV of the given length, for content directories made by a test.
inline void WriteWav(const std::filesystem::path& path, double seconds, int rate = 48000) {
    std::filesystem::create_directories(path.parent_path());
    const auto frames = static_cast<uint32_t>(std::llround(seconds * rate));
    const uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(1000 * ((i / 50) % 2 ? 1 : -1))));
}

// The engine and a headless mixer moved on together, frame by frame, the way the headless game
// runs: the audio first (the track clock), then the frame.
struct HeadlessRig {
    AudioSystem audio{AudioSystem::Mode::Headless, [](const std::string&) {}};
    Engine engine;  // after audio: its players go before the mixer

    static constexpr int fps = 60;
    void Run(double seconds) {
        const long frames = static_cast<long>(seconds * fps + 1e-6);
        for (long i = 0; i < frames; ++i) Frame();
    }
    void Frame() {
        const double dt = 1.0 / fps;
        audio.Advance(dt);
        engine.Step(dt);
    }
    // The next `frames` mixed frames, left channel.
    std::vector<float> MixLeft(int frames) {
        std::vector<float> stereo(static_cast<size_t>(frames) * 2);
        audio.Mix(stereo.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) left[i] = stereo[static_cast<size_t>(i) * 2];
        return left;
    }
};

}  // namespace bs::audiotest
