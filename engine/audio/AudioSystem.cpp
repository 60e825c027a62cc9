#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <utility>

#include "engine/audio/AudioPlayer.h"

namespace bs {

namespace {

#ifndef __EMSCRIPTEN__
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound card, ALSA (which SDL loads by itself) prints its failed lookups straight to
// stderr before SDL gives up; the player gets our one "playing silently" line instead. The
// library is reached by name, so a machine without it needs nothing.
void QuietAlsa() {
#ifndef __EMSCRIPTEN__  // a page's audio is the browser's, not ALSA
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&IgnoreAlsaMessage);
        // Kept loaded: the handler must outlive every use of the library.
        return true;
    }();
    (void)done;
#endif
}

}  // namespace

AudioSystem::AudioSystem(Mode requested, LogSink logSink, int frames)
    : mode(requested),
      bufferFrames(frames > 0 && frames <= 8192 ? frames : AudioFormat::BufferFrames),
      clock(AudioFormat::Rate) {
    SetLogSink(std::move(logSink));
    if (requested == Mode::Headless) return;
    std::string why = "audio is switched off";
    if (requested == Mode::Device && OpenDevice(why)) {
        mode = Mode::Device;
        Log(fmt::format("Audio: {} device, {} Hz, {} frames a buffer", driverName, AudioFormat::Rate,
                        bufferFrames));
        return;
    }
    mode = Mode::Silent;
    Log(fmt::format("Audio: no sound device ({}); playing silently, the track clock still runs in real time",
                    why));
    StartSilent();
}

AudioSystem::~AudioSystem() {
    // Stop the audio thread first (closing waits for a running callback), then let go of players.
    if (device != 0) SDL_CloseAudioDevice(device);
    if (sdlAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    silentRunning = false;
    if (silentThread.joinable()) silentThread.join();
    std::lock_guard guard(lock);
    for (AudioPlayer* player : players) player->system = nullptr;
    players.clear();
}

void AudioSystem::SetLogSink(LogSink logSink) {
    if (!logSink) logSink = [](const std::string& line) { std::cerr << line << '\n'; };
    log = std::move(logSink);
}

void AudioSystem::Log(const std::string& line) {
    log(line);
}

double AudioSystem::WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool AudioSystem::OpenDevice(std::string& why) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = fmt::format("SDL audio did not start: {}", SDL_GetError());
        return false;
    }
    sdlAudioInit = true;
    SDL_AudioSpec want{};
    want.freq = AudioFormat::Rate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioFormat::Channels;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &AudioSystem::DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to the hardware's format, so the mixer's format is fixed.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        why = fmt::format("no audio device opened: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioInit = false;
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    driverName = driver ? driver : "unknown";
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioSystem::StartSilent() {
    silentRunning = true;
    silentThread = std::thread([this] {
        using namespace std::chrono;
        const auto period = duration_cast<steady_clock::duration>(
            duration<double>(static_cast<double>(bufferFrames) / AudioFormat::Rate));
        auto next = steady_clock::now();
        while (silentRunning) {
            OnDeviceBuffer(nullptr, bufferFrames);
            next += period;
            const auto now = steady_clock::now();
            // After a long stall (suspend, debugger) pick the pace up from now, not in a burst.
            if (now - next > 8 * period) next = now;
            std::this_thread::sleep_until(next);
        }
    });
}

void AudioSystem::ReportStreams() {
    // Gathered under the lock, worded outside it: the mixer waits for nothing but the counts.
    std::vector<std::pair<std::shared_ptr<AudioStream>, uint64_t>> behind;
    {
        std::lock_guard guard(lock);
        for (AudioPlayer* player : players) {
            if (!player->stream) continue;
            const uint64_t now = player->stream->Underruns();
            if (now == player->reportedUnderruns) continue;
            behind.emplace_back(player->stream, now);
            player->reportedUnderruns = now;
        }
    }
    for (const auto& [stream, count] : behind)
        Log(fmt::format(
            "Audio: the decoder of \"{}\" fell behind the mixer ({} times so far, {:.0f} ms of it silent)",
            stream->Name(), count, 1000.0 * static_cast<double>(stream->MissedFrames()) / AudioFormat::Rate));
}

void AudioSystem::Update() {
    // A stall is said at most once a second, however many buffers it cost.
    const double now = WallSeconds();
    if (now - lastStreamReport >= 1.0) {
        lastStreamReport = now;
        ReportStreams();
    }
    if (mode != Mode::Device || SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) return;
    // SDL stops calling back once the device is lost; the stream carries on from our thread.
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioInit = false;
    mode = Mode::Silent;
    Log(fmt::format(
        "Audio: the {} device was lost; playing silently, the track clock still runs in real time",
        driverName));
    driverName.clear();
    StartSilent();
}

void AudioSystem::DeviceCallback(void* self, uint8_t* stream, int len) {
    const int frames = len / static_cast<int>(sizeof(float) * AudioFormat::Channels);
    static_cast<AudioSystem*>(self)->OnDeviceBuffer(reinterpret_cast<float*>(stream), frames);
}

void AudioSystem::OnDeviceBuffer(float* out, int frames) {
    // Stamp before taking the lock, so waiting for the main thread does not read as lateness.
    const double now = WallSeconds();
    std::lock_guard guard(lock);
    clock.OnBuffer(now, static_cast<double>(streamFrames), frames);
    Render(out, frames);
}

void AudioSystem::Render(float* out, int frames) {
    if (out) {
        std::fill(out, out + static_cast<size_t>(frames) * AudioFormat::Channels, 0.0f);
        for (AudioPlayer* player : players)
            player->MixInto(out, frames, streamFrames, busVolume[static_cast<int>(player->bus)]);
        for (float* s = out; s != out + static_cast<size_t>(frames) * AudioFormat::Channels; ++s)
            *s = std::clamp(*s, -1.0f, 1.0f);
    } else {
        // Nothing is heard, but volume ramps must still settle.
        for (AudioPlayer* player : players) player->mixVolume = player->volume;
    }
    streamFrames += frames;
}

void AudioSystem::Advance(double seconds) {
    if (mode != Mode::Headless || !(seconds > 0)) return;
    std::lock_guard guard(lock);
    streamFraction += seconds * AudioFormat::Rate;
    const double whole = std::floor(streamFraction);
    streamFrames += static_cast<int64_t>(whole);
    streamFraction -= whole;
    for (AudioPlayer* player : players) player->mixVolume = player->volume;
}

void AudioSystem::Mix(float* out, int frames) {
    if (frames <= 0) return;
    if (mode != Mode::Headless) {
        std::fill(out, out + static_cast<size_t>(frames) * AudioFormat::Channels, 0.0f);
        return;
    }
    std::lock_guard guard(lock);
    Render(out, frames);
}

double AudioSystem::StreamFramesNow() const {
    if (mode == Mode::Headless) return static_cast<double>(streamFrames) + streamFraction;
    return clock.FramesAt(WallSeconds()) - latencyFrames;
}

void AudioSystem::SetOutputLatency(double seconds) {
    // A second is far beyond any real output: a bad report, not a latency.
    if (!(seconds > 0 && seconds < 1)) seconds = 0;
    std::lock_guard guard(lock);
    latencyFrames = mode == Mode::Device ? seconds * AudioFormat::Rate : 0;
}

double AudioSystem::StreamSeconds() const {
    std::lock_guard guard(lock);
    return StreamFramesNow() / AudioFormat::Rate;
}

double AudioSystem::MeasuredRate() const {
    std::lock_guard guard(lock);
    if (mode == Mode::Headless || !clock.Locked()) return AudioFormat::Rate;
    return clock.MeasuredRate();
}

void AudioSystem::Register(AudioPlayer* player) {
    std::lock_guard guard(lock);
    players.push_back(player);
}

void AudioSystem::Unregister(AudioPlayer* player) {
    std::lock_guard guard(lock);
    std::erase(players, player);
}

}  // namespace bs

namespace bs {

void AudioSystem::SetBusVolume(AudioBus bus, float volume) {
    if (std::isnan(volume)) volume = 0;
    std::lock_guard guard(lock);
    busVolume[static_cast<int>(bus)] = std::clamp(volume, 0.0f, 1.0f);
}

float AudioSystem::BusVolume(AudioBus bus) const {
    std::lock_guard guard(lock);
    return busVolume[static_cast<int>(bus)];
}

}  // namespace bs
