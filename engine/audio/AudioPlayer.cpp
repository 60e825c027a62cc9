#include "engine/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioSystem.h"

namespace bs {

namespace {
constexpr int64_t Forever = std::numeric_limits<int64_t>::max();
}

AudioPlayer::AudioPlayer(AudioSystem& owner) : system(&owner) {
    owner.Register(this);
}

AudioPlayer::~AudioPlayer() {
    if (system) system->Unregister(this);
}

void AudioPlayer::SetClip(std::shared_ptr<const AudioClip> newClip) {
    Replace(std::move(newClip), nullptr);
}

void AudioPlayer::SetStream(std::shared_ptr<AudioStream> newStream) {
    Replace(nullptr, std::move(newStream));
}

void AudioPlayer::Replace(std::shared_ptr<const AudioClip> newClip, std::shared_ptr<AudioStream> newStream) {
    {
        std::unique_lock<std::mutex> guard;
        if (system) guard = std::unique_lock(system->lock);
        std::swap(clip, newClip);
        std::swap(stream, newStream);
        reportedUnderruns = stream ? stream->Underruns() : 0;
        playing = false;
        paused = false;
    }
    // The old sound may have had its last owner here: it is freed (a stream's worker stopped)
    // on the main thread, outside the lock.
}

int64_t AudioPlayer::SoundFrames() const {
    if (clip) return clip->Frames();
    if (stream) return stream->Frames();
    return 0;
}

void AudioPlayer::RestartStream(int64_t at) {
    {
        std::lock_guard guard(system->lock);
        playing = false;
    }
    // Outside the system's lock: the wait for the first decoded frames must not hold the mixer.
    stream->Restart(at, system->mode == AudioSystem::Mode::Headless ? 5.0 : 0.5);
}

void AudioPlayer::SetVolume(float newVolume) {
    if (std::isnan(newVolume)) newVolume = 0;
    newVolume = std::clamp(newVolume, 0.0f, 1.0f);
    if (!system) {
        volume = newVolume;
        return;
    }
    std::lock_guard guard(system->lock);
    volume = newVolume;
    if (!playing) mixVolume = newVolume;
}

void AudioPlayer::SetLoop(bool newLoop) {
    if (!system) {
        loop = newLoop;
        return;
    }
    std::lock_guard guard(system->lock);
    if (loop == newLoop) return;
    loop = newLoop;
    if (!playing || !HasSound()) return;
    // Decided against what the mixer has rendered, so the mixer and the clock agree on the end.
    const int64_t mixed = system->streamFrames;
    if (newLoop) {
        if (mixed < endFrame) endFrame = Forever;
    } else {
        const int64_t length = SoundFrames();
        const int64_t rendered = mixed - startFrame;
        // Finish the pass under way; at a pass boundary, stop there.
        const int64_t passes = rendered <= 0 ? 1 : (rendered + length - 1) / length;
        endFrame = startFrame + passes * length;
    }
}

void AudioPlayer::Play() {
    if (!system) return;
    if (stream) RestartStream(0);
    std::lock_guard guard(system->lock);
    if (!HasSound()) return;
    // The next frame not yet handed to the device; headless, the next whole frame.
    startFrame = system->streamFrames + (system->streamFraction > 0 ? 1 : 0);
    endFrame = loop ? Forever : startFrame + SoundFrames();
    mixVolume = volume;
    playing = true;
    paused = false;
}

void AudioPlayer::Stop() {
    if (!system) return;
    std::lock_guard guard(system->lock);
    playing = false;
    paused = false;
}

void AudioPlayer::Pause() {
    if (!system) return;
    std::lock_guard guard(system->lock);
    if (!playing || !HasSound()) return;
    pausedFrame = ClipFrameAt(system->StreamFramesNow());
    playing = false;
    paused = true;
}

void AudioPlayer::Resume() {
    if (!system) return;
    if (stream) {
        bool held = false;
        int64_t at = 0;
        {
            std::lock_guard guard(system->lock);
            held = paused;
            at = static_cast<int64_t>(std::llround(pausedFrame));
        }
        // Paused, the mixer does not read it: the ring moves to the held frame (kept if decoded).
        if (held) stream->Restart(at, system->mode == AudioSystem::Mode::Headless ? 5.0 : 0.5);
    }
    std::lock_guard guard(system->lock);
    if (!paused || !HasSound()) return;
    // The held clip frame plays at the next frame not yet handed to the device.
    const int64_t next = system->streamFrames + (system->streamFraction > 0 ? 1 : 0);
    startFrame = next - static_cast<int64_t>(std::llround(pausedFrame));
    endFrame = loop ? Forever : startFrame + SoundFrames();
    // The pause may have held the end itself: it stays ended.
    playing = true;
    paused = false;
}

bool AudioPlayer::IsPaused() const {
    if (!system) return false;
    std::lock_guard guard(system->lock);
    return paused;
}

double AudioPlayer::ClipFrameAt(double stream) const {
    const double length = static_cast<double>(SoundFrames());
    const double start = static_cast<double>(startFrame);
    if (stream <= start) return 0;
    if (endFrame != Forever && stream >= static_cast<double>(endFrame)) return length;
    return std::fmod(stream - start, length);
}

bool AudioPlayer::IsPlaying() const {
    if (!system) return false;
    std::lock_guard guard(system->lock);
    if (!playing || !HasSound()) return false;
    return endFrame == Forever || system->StreamFramesNow() < static_cast<double>(endFrame);
}

double AudioPlayer::Position() const {
    if (!system) return 0;
    std::lock_guard guard(system->lock);
    if (paused && HasSound()) return std::round(pausedFrame) / AudioFormat::Rate;
    if (!playing || !HasSound()) return 0;
    return ClipFrameAt(system->StreamFramesNow()) / AudioFormat::Rate;
}

double AudioPlayer::Length() const {
    if (clip) return clip->Length();
    return stream ? stream->Length() : 0;
}

void AudioPlayer::MixInto(float* out, int frames, int64_t first, float busGain) {
    const float from = mixVolume * busGain;
    const float to = volume * busGain;
    mixVolume = volume;
    if (!playing || !HasSound()) return;
    const int64_t lo = std::max(first, startFrame);
    const int64_t hi = std::min(first + frames, endFrame);
    if (lo >= hi) return;
    // Volume changes glide across one buffer instead of stepping (no clicks during a fade).
    const float step = (to - from) / static_cast<float>(frames);
    auto add = [&](int64_t f, const int16_t* frame) {
        const int64_t j = f - first;
        const float gain =
            (from == to ? to : from + step * static_cast<float>(j + 1)) * (1.0f / AudioClip::kFullScale);
        out[2 * j] += static_cast<float>(frame[0]) * gain;
        out[2 * j + 1] += static_cast<float>(frame[1]) * gain;
    };
    if (stream) {
        // Copied out of the ring a piece at a time into the stack: nothing allocated here.
        constexpr int piece = 512;
        int16_t buffer[2 * piece];
        const bool wait = system->mode == AudioSystem::Mode::Headless;
        for (int64_t f = lo; f < hi;) {
            const int n = static_cast<int>(std::min<int64_t>(piece, hi - f));
            stream->Read(f - startFrame, n, buffer, wait);
            for (int k = 0; k < n; ++k) add(f + k, buffer + 2 * k);
            f += n;
        }
        return;
    }
    const int64_t length = clip->Frames();
    const int16_t* samples = clip->Samples();
    int64_t index = (lo - startFrame) % length;
    for (int64_t f = lo; f < hi; ++f) {
        add(f, samples + 2 * index);
        if (++index == length) index = 0;
    }
}

}  // namespace bs
