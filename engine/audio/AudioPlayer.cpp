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
    std::shared_ptr<const AudioClip> old;
    {
        std::unique_lock<std::mutex> guard;
        if (system) guard = std::unique_lock(system->lock);
        old = std::move(clip);
        clip = std::move(newClip);
        playing = false;
        paused = false;
    }
    // `old` may be the last owner; it is freed here, on the main thread, outside the lock.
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
    if (!playing || !clip) return;
    // Decided against what the mixer has rendered, so the mixer and the clock agree on the end.
    const int64_t mixed = system->streamFrames;
    if (newLoop) {
        if (mixed < endFrame) endFrame = Forever;
    } else {
        const int64_t length = clip->Frames();
        const int64_t rendered = mixed - startFrame;
        // Finish the pass under way; at a pass boundary, stop there.
        const int64_t passes = rendered <= 0 ? 1 : (rendered + length - 1) / length;
        endFrame = startFrame + passes * length;
    }
}

void AudioPlayer::Play() {
    if (!system) return;
    std::lock_guard guard(system->lock);
    if (!clip) return;
    // The next frame not yet handed to the device; headless, the next whole frame.
    startFrame = system->streamFrames + (system->streamFraction > 0 ? 1 : 0);
    endFrame = loop ? Forever : startFrame + clip->Frames();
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
    if (!playing || !clip) return;
    pausedFrame = ClipFrameAt(system->StreamFramesNow());
    playing = false;
    paused = true;
}

void AudioPlayer::Resume() {
    if (!system) return;
    std::lock_guard guard(system->lock);
    if (!paused || !clip) return;
    // The held clip frame plays at the next frame not yet handed to the device.
    const int64_t next = system->streamFrames + (system->streamFraction > 0 ? 1 : 0);
    startFrame = next - static_cast<int64_t>(std::llround(pausedFrame));
    endFrame = loop ? Forever : startFrame + clip->Frames();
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
    const double length = static_cast<double>(clip->Frames());
    const double start = static_cast<double>(startFrame);
    if (stream <= start) return 0;
    if (endFrame != Forever && stream >= static_cast<double>(endFrame)) return length;
    return std::fmod(stream - start, length);
}

bool AudioPlayer::IsPlaying() const {
    if (!system) return false;
    std::lock_guard guard(system->lock);
    if (!playing || !clip) return false;
    return endFrame == Forever || system->StreamFramesNow() < static_cast<double>(endFrame);
}

double AudioPlayer::Position() const {
    if (!system) return 0;
    std::lock_guard guard(system->lock);
    if (paused && clip) return std::round(pausedFrame) / AudioFormat::Rate;
    if (!playing || !clip) return 0;
    return ClipFrameAt(system->StreamFramesNow()) / AudioFormat::Rate;
}

double AudioPlayer::Length() const {
    return clip ? clip->Length() : 0;
}

void AudioPlayer::MixInto(float* out, int frames, int64_t first, float busGain) {
    const float from = mixVolume * busGain;
    const float to = volume * busGain;
    mixVolume = volume;
    if (!playing || !clip) return;
    const int64_t lo = std::max(first, startFrame);
    const int64_t hi = std::min(first + frames, endFrame);
    if (lo >= hi) return;
    const int64_t length = clip->Frames();
    const int16_t* samples = clip->Samples();
    int64_t index = (lo - startFrame) % length;
    // Volume changes glide across one buffer instead of stepping (no clicks during a fade).
    const float step = (to - from) / static_cast<float>(frames);
    for (int64_t f = lo; f < hi; ++f) {
        const int64_t j = f - first;
        const float gain = (from == to ? to : from + step * static_cast<float>(j + 1)) * (1.0f / AudioClip::kFullScale);
        out[2 * j] += static_cast<float>(samples[2 * index]) * gain;
        out[2 * j + 1] += static_cast<float>(samples[2 * index + 1]) * gain;
        if (++index == length) index = 0;
    }
}

}  // namespace bs
