/*
 * Checks that audio written as 16-bit WAV comes back unchanged to within one sample step, in mono
 * and stereo and down to an empty file. The round trip goes through a real file, while the header
 * is also read byte by byte from Encode, so a mistake shared by writer and reader can't hide. The
 * remaining tests cover samples beyond full scale and input that Decode must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "Tempo.h"
#include "WavFile.h"

namespace bs {
namespace {

// Builds the value byte by byte, lowest first, so the result doesn't depend on the machine's byte
// order. Four bytes must exist from at onwards.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Despite its name this is a sine, peaking at 0.8 so that clamping plays no part. The right
// channel is the left inverted and halved, which exposes swapped channels or a wrong mono mix.
AudioBuffer Ramp(size_t frames) {
    AudioBuffer a(frames);
    for (size_t i = 0; i < frames; ++i) {
        a.left[i] = std::sin(float(i) * 0.01f) * 0.8f;
        a.right[i] = -a.left[i] * 0.5f;
    }
    return a;
}

struct WavCase {
    int channels;
    size_t frames;
};

class WavRoundTrip : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavRoundTrip, HeaderAndSamplesSurviveAFile) {
    const auto [channels, frames] = GetParam();
    const AudioBuffer in = Ramp(frames);
    // The case's numbers in the name keep cases from overwriting each other's file when they run
    // in parallel.
    const auto path = std::filesystem::temp_directory_path() /
                      ("assetgen_wav_" + std::to_string(channels) + "_" + std::to_string(frames) + ".wav");
    WavFile::Write(path, in, channels);

    // Two bytes a sample: 4800 stereo frames make 19200 bytes of data and a file of 19244. With no
    // frames the file is just the 44-byte header.
    const size_t dataBytes = frames * size_t(channels) * 2;
    EXPECT_EQ(std::filesystem::file_size(path), 44 + dataBytes);
    const std::vector<uint8_t> bytes = WavFile::Encode(in, channels);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so 44 becomes 36.
    EXPECT_EQ(Le32(bytes, 4), 36 + dataBytes);
    EXPECT_EQ(Le32(bytes, 40), dataBytes);

    WavFile::Info info;
    const AudioBuffer out = WavFile::Read(path, &info);
    // Removed before the checks below, where a fatal one would end the test and leave the file
    // behind.
    std::filesystem::remove(path);
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.channels, channels);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.byteRate, 48000 * channels * 2);
    EXPECT_EQ(info.blockAlign, channels * 2);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.frames, long(frames));
    ASSERT_EQ(out.Frames(), frames);
    for (size_t i = 0; i < frames; ++i) {
        // Mono stores the mean of both channels, here a quarter of the left, and reading it back
        // puts that same value in both.
        const float wantL = channels == 2 ? in.left[i] : 0.5f * (in.left[i] + in.right[i]);
        const float wantR = channels == 2 ? in.right[i] : wantL;
        ASSERT_NEAR(out.left[i], wantL, 1.0f / 32767.0f) << i;
        ASSERT_NEAR(out.right[i], wantR, 1.0f / 32767.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavRoundTrip,
                         ::testing::Values(WavCase{1, 0}, WavCase{1, 1}, WavCase{1, 4800}, WavCase{2, 1},
                                           WavCase{2, 4800}));

TEST(WavFile, OutOfRangeSamplesClampInsteadOfWrapping) {
    AudioBuffer a(2);
    // Without clamping, 1.5 would overflow 16 bits and come back negative, heard as a loud crack.
    a.left = {1.5f, -3.0f};
    a.right = {-1.5f, 2.0f};
    AudioBuffer out;
    WavFile::Decode(WavFile::Encode(a, 2), &out);
    EXPECT_FLOAT_EQ(out.left[0], 1.0f);
    EXPECT_FLOAT_EQ(out.left[1], -1.0f);
    EXPECT_FLOAT_EQ(out.right[0], -1.0f);
    EXPECT_FLOAT_EQ(out.right[1], 1.0f);
}

TEST(WavFile, RejectsWhatIsNotPcmWave) {
    std::vector<uint8_t> bytes = WavFile::Encode(Ramp(10), 2);
    std::vector<uint8_t> notRiff = bytes;
    notRiff[0] = 'X';
    EXPECT_THROW(WavFile::Decode(notRiff, nullptr), std::runtime_error);
    std::vector<uint8_t> floatFormat = bytes;
    // Byte 20 is the low byte of the format tag, where 1 means PCM and 3 means floating point.
    floatFormat[20] = 3;
    EXPECT_THROW(WavFile::Decode(floatFormat, nullptr), std::runtime_error);
    // The full file is 44 + 40 bytes, so 6 bytes of samples remain while the header still promises
    // 40.
    bytes.resize(50);  // data chunk cut short
    EXPECT_THROW(WavFile::Decode(bytes, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace bs
