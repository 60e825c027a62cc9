/*
 * Checks how clips are made from WAV data and from raw float samples. MakeWav builds a whole file
 * in memory from a format and two constant levels, so the expected length and loudness are known
 * in advance. The parameterized tests hand those bytes straight to the decoder, while the fixture
 * writes them to a directory of its own to test loading by path and the error messages. The last
 * test skips WAV and builds a clip from floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"

namespace bs {
namespace {

// The name also becomes the test's suffix in the parameterized suite, where GoogleTest accepts
// only letters, digits and underscores.
struct WavFormat {
    const char* name;
    uint16_t tag;  // 1 = integer PCM, 3 = float
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

// WAV stores numbers low byte first, so 0x1234 goes out as 34 12 whatever the byte order of the
// host.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(v & 0xff);
    out.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
}
// Reads exactly four characters, which is why "fmt " carries a trailing space.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAV file holding `frames` frames of a constant level per channel (left, right).
std::vector<uint8_t> MakeWav(const WavFormat& f, int frames, float left, float right) {
    std::vector<uint8_t> data;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < f.channels; ++c) {
            // Mono data has channel 0 alone, so the right level is ignored there.
            const float v = c == 0 ? left : right;
            if (f.tag == 3) {
                uint32_t bitsOf;
                // Copies the bit pattern of the float; a cast would convert its value to an
                // integer instead.
                std::memcpy(&bitsOf, &v, 4);
                Put32(data, bitsOf);
            } else if (f.bits == 16) {
                // Going through int16_t keeps the sign in two's complement: -0.25 becomes -8192,
                // stored as 0xE000.
                Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
            } else {
                // 8-bit WAV samples are unsigned with silence at 128, so 0.5 becomes 128 + 64 =
                // 192.
                data.push_back(static_cast<uint8_t>(128 + std::lround(v * 127)));
            }
        }
    }
    std::vector<uint8_t> out;
    // Bytes per frame across the channels: 2 channels of 16 bits give 4.
    const uint16_t blockAlign = f.channels * f.bits / 8;
    PutTag(out, "RIFF");
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, f.tag);
    Put16(out, f.channels);
    Put32(out, f.rate);
    Put32(out, f.rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, f.bits);
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the directories of tests apart, and clearing the directory first
        // removes what an aborted run left behind.
        dir =
            std::filesystem::path(::testing::TempDir()) /
            ("bs-audioclip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test loads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir;
};

class AudioClipFormats : public ::testing::TestWithParam<WavFormat> {};

TEST_P(AudioClipFormats, DecodesToFloatStereoAtTheMixerRate) {
    const WavFormat f = GetParam();
    const int frames = static_cast<int>(f.rate / 2);  // half a second
    // A mono file has no right level of its own, so both sides are expected to carry the left one.
    const float left = 0.5f, right = f.channels == 1 ? 0.5f : -0.25f;
    const auto bytes = MakeWav(f, frames, left, right);
    std::string error;
    auto clip = AudioClip::LoadFromMemory(bytes.data(), bytes.size(), f.name, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->Name(), f.name);
    // Resampling may pad or trim a few frames at the edges.
    EXPECT_NEAR(static_cast<double>(clip->Frames()), AudioFormat::Rate / 2.0, 64.0);
    EXPECT_NEAR(clip->Length(), 0.5, 64.0 / AudioFormat::Rate);
    // The length has to follow from the frame count itself, so no resampling tolerance is allowed
    // here.
    EXPECT_DOUBLE_EQ(clip->Length(), static_cast<double>(clip->Frames()) / AudioFormat::Rate);
    // Levels and channel order survive (mono is copied to both sides).
    const int64_t mid = clip->Frames() / 2;
    // Samples are interleaved: frame mid has its left value at 2 * mid and its right value one
    // further. Reading the middle keeps clear of resampling effects at the edges.
    EXPECT_NEAR(clip->Sample(2 * mid), left, 0.02);
    EXPECT_NEAR(clip->Sample(2 * mid + 1), right, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Wav, AudioClipFormats,
                         ::testing::Values(WavFormat{"s16_mono_48k", 1, 1, 48000, 16},
                                           WavFormat{"s16_stereo_44k", 1, 2, 44100, 16},
                                           WavFormat{"u8_mono_22k", 1, 1, 22050, 8},
                                           WavFormat{"f32_stereo_48k", 3, 2, 48000, 32},
                                           WavFormat{"s16_stereo_96k", 1, 2, 96000, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioClipFiles, LoadsAFileFromDisk) {
    const auto path = Write("beep.wav", MakeWav({"beep", 1, 2, 48000, 16}, 4800, 0.25f, -0.25f));
    std::string error;
    auto clip = AudioClip::Load(path, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->Name(), path);
    // The exact count holds because a 48000 Hz file needs no resampling.
    EXPECT_EQ(clip->Frames(), 4800);
    EXPECT_NEAR(clip->Sample(0), 0.25, 1e-3);
    EXPECT_NEAR(clip->Sample(1), -0.25, 1e-3);
}

TEST_F(AudioClipFiles, BadFilesGiveAnErrorNamingTheFileAndTheFault) {
    // The truncated case below keeps 30 bytes of this file, which ends inside the format chunk:
    // its 16 bytes of fields run from offset 20 to 36.
    const auto good = MakeWav({"good", 1, 1, 48000, 16}, 100, 0.1f, 0.1f);
    // A complete 44-byte header with a data chunk of zero bytes: well formed, but without a sound
    // to play.
    auto header = MakeWav({"empty", 1, 1, 48000, 16}, 0, 0, 0);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool create;
        std::string fault;
    } cases[] = {
        {"missing.wav", {}, false, "file not found"},
        {"empty.wav", {}, true, "empty"},
        {"text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', '\n'}, true, "not a valid WAV file"},
        {"truncated.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30), true,
         "not a valid WAV file"},
        {"no-samples.wav", header, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file that is not created still needs its path, because the error has to quote it.
        const std::string path = c.create ? Write(c.name, c.bytes) : (dir / c.name).string();
        std::string error;
        auto clip = AudioClip::Load(path, error);
        EXPECT_EQ(clip, nullptr);
        EXPECT_NE(error.find("Cannot load audio clip"), std::string::npos) << error;
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

TEST_F(AudioClipFiles, ADirectoryIsNotAClip) {
    std::string error;
    // The path exists, so the error must differ from the one for a missing file.
    EXPECT_EQ(AudioClip::Load(dir.string(), error), nullptr);
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(AudioClip, FromFramesKeepsSamplesAsGiven) {
    auto clip = AudioClip::FromFrames({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, "generated");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames(), 2);  // the odd sample has no partner and is dropped
    // Sample 3 is the right side of the second frame. It may differ by one step, since clips hold
    // 16-bit samples.
    EXPECT_NEAR(clip->Sample(3), 0.4f, 1.0f / AudioClip::kFullScale);
    EXPECT_DOUBLE_EQ(clip->Length(), 2.0 / AudioFormat::Rate);
    EXPECT_EQ(AudioClip::FromFrames({}, "nothing"), nullptr);
}

}  // namespace
}  // namespace bs
