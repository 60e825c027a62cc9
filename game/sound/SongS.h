#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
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
    static std::string ClipFile(int track) { return "music/track" + std::to_string(track) + ".opus"; }

    // One per track, catalog order: a clip decoded in memory, when one is given (tests, made-up
    // tracks); otherwise the track streams from its file (audioStreams).
    std::vector<std::shared_ptr<const AudioClip>> audioClips;
    // The tracks read from files, streamed: opened when their match is prepared or played (null
    // until then), a second or two decoded ahead; opening one lets the others go, so only the
    // track being played is held.
    std::vector<std::shared_ptr<AudioStream>> audioStreams;
    // Where each track's music is read from (BuildNode sets them; empty: nothing to load).
    std::vector<std::filesystem::path> clipFiles;
    AudioSource* audioBgmPlay = nullptr;

    // Clip ke, volume 0.7, from the beginning. A ke outside audioClips is logged and plays
    // clip 0, the same track the catalog falls back to for its name and difficulty. Stops any
    // fade still running, so the new track keeps its volume. False, with LastError() naming the
    // file and what is wrong with it, when the track cannot be loaded: nothing plays then.
    bool PlayBgmGame(int ke);
    // Opens track ke and has its first seconds decoded in the background, so the match that
    // plays it next starts at once (called while the loading screen shows). A track that cannot
    // be opened is left to PlayBgmGame, which refuses it with the reason.
    void PrepareBgmGame(int ke);
    const std::string& LastError() const { return lastError; }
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
    // and the files music/track<i>.opus for i below trackCount, opened when first prepared or
    // played (a broken one is refused then, not at start-up). When one exists already it is returned and
    // nothing is built; `error` stays empty.
    static SongS* BuildNode(Engine& engine, AudioSystem& audio, const std::filesystem::path& contentDir,
                            int trackCount, std::string& error);

protected:
    void Awake() override;

private:
    // Opens track ke unless it is held already, and lets every other track go.
    bool Load(int ke);
    // ke, or 0 (logged) when it is outside the catalog.
    int TrackOrFirst(int ke) const;

    std::string lastError;
    float fadeVol = 0;
    Tween fade;
};

}  // namespace bs
