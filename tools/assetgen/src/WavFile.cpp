/*
 * Converts audio buffers to 16-bit PCM WAV data and back. Encoding builds the complete file in
 * memory, a 44-byte header followed by interleaved samples, and writing only stores those bytes.
 * Decoding walks the chunks of a byte vector, checks the format and fills a buffer if one is
 * given; reading loads a file and passes it on. Failures are reported as exceptions. Output is
 * always labelled with the sample rate from Tempo, while decoding reports the file's own rate and
 * does not resample.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Tempo.h"

namespace bs {

namespace {

// Lowest byte first, as WAV requires, whatever the byte order of the machine: 0x12345678 becomes
// 78 56 34 12.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// Each byte is widened to unsigned before the shift; as a plain int, a high byte shifted by 24
// could run into the sign bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("WAV data ends early");
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("WAV data ends early");
    return uint16_t(b[at] | b[at + 1] << 8);
}
// Returns false near the end of the data instead of throwing, so a file that is too short is
// reported as not being a WAV file.
bool TagAt(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

// Clamping comes first because louder samples would not fit 16 bits and could wrap to the opposite
// sign. The scale is symmetric: -1 gives -32767, so -32768 is not produced.
int16_t ToPcm(float x) {
    return int16_t(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

std::vector<uint8_t> WavFile::Encode(const AudioBuffer& audio, int channels) {
    if (channels != 1 && channels != 2) throw std::invalid_argument("WAV files here are mono or stereo");
    const uint32_t frames = uint32_t(audio.Frames());
    // Two bytes per sample: one stereo bar of 72000 frames takes 288000 bytes.
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out the tag and the size field itself, so it is the 44 header bytes
    // minus 8, plus the data.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint16_t(channels));
    Put32(b, Tempo::sampleRate);
    Put32(b, uint32_t(Tempo::sampleRate * channels * 2));
    Put16(b, uint16_t(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        if (channels == 2) {
            Put16(b, uint16_t(ToPcm(audio.left[i])));
            Put16(b, uint16_t(ToPcm(audio.right[i])));
        } else {
            // Averages the two sides; a plain sum could reach twice full scale and be clipped.
            Put16(b, uint16_t(ToPcm(0.5f * (audio.left[i] + audio.right[i]))));
        }
    }
    return b;
}

void WavFile::Write(const std::filesystem::path& path, const AudioBuffer& audio, int channels) {
    // Encoding runs before the file is opened, so an invalid channel count throws without
    // truncating an existing file.
    const std::vector<uint8_t> bytes = Encode(audio, channels);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream stays in a failed state if opening went wrong, so this one check covers both
    // opening and writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Pass null for audio to get only the format and length. The samples are then not converted, but
// the checks still run.
WavFile::Info WavFile::Decode(const std::vector<uint8_t>& b, AudioBuffer* audio) {
    if (!TagAt(b, 0, "RIFF") || !TagAt(b, 8, "WAVE")) throw std::runtime_error("not a RIFF/WAVE file");
    Info info;
    size_t at = 12;
    size_t dataAt = 0, dataBytes = 0;
    // Unknown chunks are skipped by their size. The walk stops at the data chunk, so a format
    // chunk has to come before it to be seen.
    while (at + 8 <= b.size()) {
        const uint32_t size = Get32(b, at + 4);
        if (TagAt(b, at, "fmt ")) {
            info.format = Get16(b, at + 8);
            info.channels = Get16(b, at + 10);
            info.sampleRate = int(Get32(b, at + 12));
            info.byteRate = int(Get32(b, at + 16));
            info.blockAlign = Get16(b, at + 20);
            info.bitsPerSample = Get16(b, at + 22);
        } else if (TagAt(b, at, "data")) {
            dataAt = at + 8;
            dataBytes = size;
            break;
        }
        // Chunks are padded to an even length, and the padding byte is not part of the size: a
        // 5-byte chunk advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (info.format != 1 || info.bitsPerSample != 16 || (info.channels != 1 && info.channels != 2))
        throw std::runtime_error("not 16-bit PCM mono or stereo");
    // 0 can stand for "not found" because real sample data starts after the 12-byte file header
    // and a chunk header.
    if (dataAt == 0 || dataAt + dataBytes > b.size())
        throw std::runtime_error("WAV data chunk missing or short");
    info.frames = long(dataBytes / size_t(info.blockAlign));
    if (audio) {
        *audio = AudioBuffer(size_t(info.frames));
        for (long i = 0; i < info.frames; ++i) {
            const size_t p = dataAt + size_t(i) * size_t(info.blockAlign);
            // Divides by the same 32767 that ToPcm multiplies by, so full scale comes back as
            // exactly 1. A file holding -32768 gives a value slightly below -1.
            const float l = float(int16_t(Get16(b, p))) / 32767.0f;
            // Mono input is copied to both sides, so callers can count on two filled channels.
            const float r = info.channels == 2 ? float(int16_t(Get16(b, p + 2))) / 32767.0f : l;
            audio->left[i] = l;
            audio->right[i] = r;
        }
    }
    return info;
}

AudioBuffer WavFile::Read(const std::filesystem::path& path, Info* info) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators read the raw bytes and skip no whitespace.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AudioBuffer audio;
    const Info i = Decode(bytes, &audio);
    if (info) *info = i;
    return audio;
}

}  // namespace bs
