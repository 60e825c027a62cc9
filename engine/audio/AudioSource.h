#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Behaviour.h"

namespace bs {

class AudioSystem;

// The audio player on a node: one voice of the engine's mixer with its clip, volume and loop
// flag. Timing is the player's (see AudioPlayer): Play restarts a playing clip, a clip that has
// played through reports Time() == Length(), and a silent clip keeps running.
//
//   auto* src = node->AddBehaviour<AudioSource>(audio);
//   src->SetClip(clip);
//   src->Play();
class AudioSource : public Behaviour {
public:
    explicit AudioSource(AudioSystem& system) : player(std::make_unique<AudioPlayer>(system)) {}

    // Played once the scene holding it starts (fields are set after creation, so this is read
    // at Start rather than at Awake).
    bool playOnAwake = false;

    // Replaces the clip and stops the player.
    void SetClip(std::shared_ptr<const AudioClip> clip) { player->SetClip(std::move(clip)); }
    const std::shared_ptr<const AudioClip>& Clip() const { return player->Clip(); }
    void SetVolume(float volume) { player->SetVolume(volume); }  // clamped to 0..1
    float Volume() const { return player->Volume(); }
    void SetLoop(bool loop) { player->SetLoop(loop); }
    bool Loop() const { return player->Loop(); }
    void SetBus(AudioBus bus) { player->SetBus(bus); }

    void Play() { player->Play(); }
    void Stop() { player->Stop(); }
    void Pause() { player->Pause(); }
    void Resume() { player->Resume(); }
    bool IsPaused() const { return player->IsPaused(); }
    bool IsPlaying() const { return player->IsPlaying(); }
    // Seconds into the clip, on the track clock.
    float Time() const { return static_cast<float>(player->Position()); }
    // Seconds; 0 without a clip.
    float Length() const { return static_cast<float>(player->Length()); }

    AudioPlayer& Player() { return *player; }

protected:
    void Start() override {
        if (playOnAwake && player->Clip()) player->Play();
    }
    // A destroyed node falls silent at once rather than when the mixer next runs.
    void OnDestroy() override { player->Stop(); }

private:
    std::unique_ptr<AudioPlayer> player;
};

}  // namespace bs
