#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace bs {

class AudioSource;
class AudioSystem;
class Engine;

// Plays the track of a match. Its playback position is the match clock and its clip length the
// match length. Every operation takes the track index `ke` the match plays; only PlayBgmGame
// needs it, the others act on whatever the player holds.
//
// Node layout: one node "SongS" holding an AudioSource, then this behaviour (which takes the
// AudioSource of its own node when created).
class SongS : public SingletonBehaviour<SongS> {
public:
    static constexpr float playVolume = 0.7f;
    static constexpr float fadeSeconds = 2.0f;
    static std::string ClipFile(int track) { return "music/track" + std::to_string(track) + ".wav"; }

    std::vector<std::shared_ptr<const AudioClip>> audioClips;  // one per track, catalog order
    AudioSource* audioBgmPlay = nullptr;

    // Clip ke, volume 0.7, from the beginning. A ke outside audioClips is logged and plays
    // clip 0, the same track the catalog falls back to for its name and difficulty. Stops any
    // fade still running, so the new track keeps its volume.
    void PlayBgmGame(int ke);
    // Fades the volume to 0 over two seconds with the tween library's default curve. The clip
    // is not stopped: it plays on silently (and its position keeps running) until it ends or
    // the next PlayBgmGame replaces it.
    void StopBgmGame(int ke);
    void OnBGMPlaySetVol(int ke, float volTemp);
    // Holds the track where it is, and its position with it (the match clock stops), and plays
    // on from there.
    void PauseBgmGame(int ke);
    void ResumeBgmGame(int ke);
    // Seconds of the clip the player holds.
    float GetBGMPlayLengh(int ke) const;
    // Seconds into it; the full length once it has played through.
    float GetBGMPlayTime(int ke) const;

    bool IsFading() const { return fade.IsActive(); }

    // The first scene's track player: a surviving node "SongS" with its AudioSource on `audio`
    // and the clips music/track<i>.wav for i below trackCount. Null, with `error` set and
    // logged, when a clip is missing or unreadable. When one exists already it is returned and
    // nothing is built.
    static SongS* BuildNode(Engine& engine, AudioSystem& audio, const std::filesystem::path& contentDir,
                            int trackCount, std::string& error);

protected:
    void Awake() override;

private:
    float fadeVol = 0;
    Tween fade;
};

}  // namespace bs
