#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"

namespace bs {

class AudioSystem;

// Which of the player-facing volume settings a player follows.
enum class AudioBus : uint8_t { Music, Effects };

// One voice of the mixer: a clip (decoded in memory) or a stream (decoded ahead on a worker), a
// volume, a loop flag. Controlled from the main thread; the mixer reads it on the audio thread
// under the system's lock. A clip and a stream keep time alike.
//
// Timing follows the system's track clock:
// - Play starts the clip at the next buffer the device asks for (at once when headless) and
//   Position counts from 0 there. Play on a playing player restarts it from the beginning, so
//   one player never overlaps itself.
// - A non-looping clip that has played through reports Position() == Length() and
//   IsPlaying() == false until the next Play, Stop or SetClip.
// - A looping clip wraps; turning the loop off lets the current pass finish.
// - Stop, SetClip and a player without a clip report Position 0.
// - Volume does not affect timing: a clip faded to 0 plays on silently and its position runs.
// - Pause holds the clip where it is (Position stays there, nothing is mixed) until Resume plays
//   on from there at the next buffer; Play, Stop and SetClip end a pause.
class AudioPlayer {
public:
    explicit AudioPlayer(AudioSystem& system);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Replaces the clip (and any stream); stops the player.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip; }
    // Replaces the sound with a stream (and drops any clip); stops the player.
    void SetStream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& Stream() const { return stream; }
    bool HasSound() const { return clip || stream; }

    void SetVolume(float volume);  // clamped to 0..1
    float Volume() const { return volume; }
    void SetLoop(bool loop);
    bool Loop() const { return loop; }
    // The bus volume multiplies this player's own volume in the mix (not its Volume()).
    void SetBus(AudioBus newBus) { bus = newBus; }
    AudioBus Bus() const { return bus; }

    void Play();
    void Stop();
    void Pause();
    void Resume();
    bool IsPaused() const;
    bool IsPlaying() const;
    double Position() const;  // seconds into the clip
    double Length() const;    // seconds; 0 without a clip

private:
    friend class AudioSystem;
    // Adds this player's share of stream frames [first, first + frames) to `out`.
    void MixInto(float* out, int frames, int64_t first, float busGain);
    // Frames of the clip played at stream position `streamFrames`, in [0, clip frames].
    double ClipFrameAt(double streamFrames) const;
    // Puts in a clip or a stream (one of them null) and stops the player.
    void Replace(std::shared_ptr<const AudioClip> newClip, std::shared_ptr<AudioStream> newStream);
    // Frames of the clip or stream; 0 without either.
    int64_t SoundFrames() const;
    // The stream's ring is moved to `at` while the mixer does not read it (the player stopped).
    void RestartStream(int64_t at);

    AudioSystem* system;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioStream> stream;
    uint64_t reportedUnderruns = 0;  // the stream's underruns already logged
    float volume = 1;
    bool loop = false;
    AudioBus bus = AudioBus::Effects;
    // Shared with the mixer, under the system's lock.
    bool playing = false;
    bool paused = false;
    double pausedFrame = 0;  // the clip frame a pause holds
    int64_t startFrame = 0;  // stream frame at which clip frame 0 plays
    int64_t endFrame = 0;    // stream frame after the last one it plays (INT64_MAX while looping)
    float mixVolume = 1;     // the volume the previous buffer ended on, to ramp changes smoothly
};

}  // namespace bs
