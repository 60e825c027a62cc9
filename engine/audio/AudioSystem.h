#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClock.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioPlayer.h"

namespace bs {

class AudioPlayer;

// The one audio output of the engine and its mixer.
//
// Modes:
// - Device: an SDL audio device (AudioFormat: 48 kHz float stereo, 480-frame buffers) pulls
//   mixed buffers from its own thread. If no device opens, the system falls back to Silent and
//   says so once through the log sink.
// - Silent: no device; a thread of ours consumes buffers in real time without mixing, so clips
//   still end and positions still run.
// - Headless: no thread and no SDL device; the audio moves only by Advance (the engine's virtual
//   clock), exactly.
//
// Players register themselves on construction (AudioPlayer(system)) and leave on destruction.
// A player that outlives its system goes quiet (position 0, not playing).
class AudioSystem {
public:
    enum class Mode { Device, Silent, Headless };
    using LogSink = std::function<void(const std::string&)>;

    // `requested` is Device or Headless (Silent forces the fallback). A null sink logs to stderr.
    // `bufferFrames` is the device's buffer size (the game keeps the default).
    explicit AudioSystem(Mode requested, LogSink log = nullptr, int bufferFrames = AudioFormat::BufferFrames);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Mode CurrentMode() const { return mode; }
    // The SDL driver in Device mode ("alsa", "pulseaudio", "disk", …), empty otherwise.
    const std::string& DriverName() const { return driverName; }
    int BufferFrames() const { return bufferFrames; }
    void SetLogSink(LogSink log);

    // Once a frame from the main thread: a device that has gone away (unplugged, server gone)
    // is replaced by the silent device, said once in the log, so the track clock keeps running.
    void Update();
    // Logs each stream whose decoder fell behind the mixer since the last report (Update does
    // it at most once a second).
    void ReportStreams();

    // Headless: moves the audio on by `seconds` of the virtual clock (any amount, fractions of
    // a frame are kept). Ignored in the other modes, where the device's own pace rules.
    void Advance(double seconds);
    // Headless: renders the next `frames` frames (interleaved stereo) into `out` and moves the
    // audio on by them. In the other modes fills silence and moves nothing.
    void Mix(float* out, int frames);

    // Seconds of the output stream consumed so far: the track clock behind every player.
    double StreamSeconds() const;
    // The device's consumption rate as learned by the clock (frames a second); the nominal rate
    // when headless or before the first buffer.
    double MeasuredRate() const;

    // The seconds from a frame leaving the mixer to its sound coming out, where the device
    // reports it (a browser's AudioContext): the track clock then tells what is heard, not what
    // was handed over. 0 unless set; negative and absurd values count as 0.
    void SetOutputLatency(double seconds);

    // The player's music and effects volume settings, 0..1, applied in the mix.
    void SetBusVolume(AudioBus bus, float volume);
    float BusVolume(AudioBus bus) const;

    // Seconds of a monotonic wall clock; the time base of the track clock.
    static double WallSeconds();

private:
    friend class AudioPlayer;
    void Register(AudioPlayer* player);
    void Unregister(AudioPlayer* player);
    // The output stream position now, in frames (clock-interpolated unless headless; less the
    // output latency on a device). Lock held.
    double StreamFramesNow() const;
    // The device wants `frames` frames (out is null when silent). Called on the audio thread.
    void OnDeviceBuffer(float* out, int frames);
    // Renders stream frames [stream, stream + frames) and moves the stream on. Lock held.
    void Render(float* out, int frames);
    bool OpenDevice(std::string& why);
    void StartSilent();
    void Log(const std::string& line);
    static void DeviceCallback(void* self, uint8_t* stream, int len);

    Mode mode;
    LogSink log;
    std::string driverName;
    int bufferFrames;
    uint32_t device = 0;
    bool sdlAudioInit = false;
    std::thread silentThread;
    std::atomic<bool> silentRunning{false};
    double lastStreamReport = 0;

    // Everything below is shared with the audio thread and guarded by `lock`.
    mutable std::mutex lock;
    std::vector<AudioPlayer*> players;
    float busVolume[2] = {1, 1};
    int64_t streamFrames = 0;   // frames handed to the device (or advanced) so far
    double streamFraction = 0;  // headless: the part of a frame advanced beyond streamFrames
    double latencyFrames = 0;   // the output latency, in frames
    mutable AudioClock clock;
};

}  // namespace bs
