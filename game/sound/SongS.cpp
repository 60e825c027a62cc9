/*
 * Plays one match track at a time through the AudioSource on its own node. A track comes either
 * from a clip already in memory or from a stream opened out of its file, and preparing and playing
 * share the same loading step, so a prepared track is not opened twice. Stopping only fades the
 * volume through a tween, which the next play kills before it sets the volume again. BuildNode
 * must fill the track lists before anything can be played.
 */
#include "sound/SongS.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace bs {

void SongS::Awake() {
    if (!ClaimInstance()) return;
    audioBgmPlay = node->Get<AudioSource>();
    if (!audioBgmPlay) Log::Error("SongS: no audio player on node \"{}\"", node->name);
}

// Needs ke already inside audioClips, since it indexes without a check; both callers pass it
// through TrackOrFirst first. On failure the reason is left in lastError.
bool SongS::Load(int ke) {
    const size_t k = static_cast<size_t>(ke);
    if (audioStreams.size() < audioClips.size()) audioStreams.resize(audioClips.size());
    // One track held at a time: a stream let go stops its decoder.
    for (size_t i = 0; i < audioStreams.size(); ++i)
        if (i != k) audioStreams[i].reset();
    // A clip in memory wins over the file, so clipFiles may be empty for that track.
    if (audioClips[k] || audioStreams[k]) return true;
    if (k >= clipFiles.size() || clipFiles[k].empty()) {
        lastError = fmt::format("track {} has no music to play", ke);
        return false;
    }
    std::string why;
    audioStreams[k] = AudioStream::Open(clipFiles[k].string(), why);
    if (!audioStreams[k]) {
        lastError = why.empty() ? clipFiles[k].string() + ": cannot load the track's music" : why;
        return false;
    }
    return true;
}

int SongS::TrackOrFirst(int ke) const {
    // With 5 clips, both 7 and -1 give 0. An empty list gives 0 too, so callers must rule that out
    // first.
    if (ke < 0 || static_cast<size_t>(ke) >= audioClips.size()) {
        Log::Warn("SongS: track {} is outside the {} clips; playing track 0", ke, audioClips.size());
        return 0;
    }
    return ke;
}

void SongS::PrepareBgmGame(int ke) {
    if (audioClips.empty()) return;
    const int k = TrackOrFirst(ke);
    // The player keeps whatever it plays now until the match replaces it.
    if (!Load(k)) Log::Warn("SongS: cannot prepare track {}: {}", k, lastError);
}

bool SongS::PlayBgmGame(int ke) {
    lastError.clear();
    if (!audioBgmPlay) {
        lastError = "there is no track player";
        return false;
    }
    if (audioClips.empty()) {
        lastError = fmt::format("no track clips to play track {}", ke);
        Log::Error("SongS: {}", lastError);
        return false;
    }
    ke = TrackOrFirst(ke);
    fade.Kill();
    if (!Load(ke)) {
        Log::Error("{}", lastError);
        // The streams of other tracks are already let go, and without this the previous track
        // could play on under a failed start.
        audioBgmPlay->Stop();
        return false;
    }
    const size_t k = static_cast<size_t>(ke);
    // Replaying the same track finds its stream already in the player and leaves it there.
    if (audioClips[k])
        audioBgmPlay->SetClip(audioClips[k]);
    else if (audioBgmPlay->Player().Stream() != audioStreams[k])
        audioBgmPlay->Player().SetStream(audioStreams[k]);
    // A finished fade leaves the player at 0, so the volume is set on each start.
    audioBgmPlay->SetVolume(playVolume);
    audioBgmPlay->Play();
    return true;
}

void SongS::StopBgmGame(int ke) {
    if (!audioBgmPlay) return;
    fade.Kill();
    // Starts from the current volume, not playVolume: a second call at 0.35 fades from 0.35 over a
    // fresh two seconds.
    fadeVol = audioBgmPlay->Volume();
    fade = TweenValue(
               node, [this] { return fadeVol; }, [this](float v) { fadeVol = v; }, 0.0f, fadeSeconds)
               .OnUpdate([this, ke] { OnBGMPlaySetVol(ke, fadeVol); });
}

void SongS::OnBGMPlaySetVol(int, float volTemp) {
    if (audioBgmPlay) audioBgmPlay->SetVolume(volTemp);
}

void SongS::PauseBgmGame(int) {
    if (audioBgmPlay) audioBgmPlay->Pause();
}

void SongS::ResumeBgmGame(int) {
    if (audioBgmPlay) audioBgmPlay->Resume();
}

float SongS::GetBGMPlayLengh(int) const {
    return audioBgmPlay ? audioBgmPlay->Length() : 0.0f;
}

float SongS::GetBGMPlayTime(int) const {
    return audioBgmPlay ? audioBgmPlay->Time() : 0.0f;
}

SongS* SongS::BuildNode(Engine& engine, AudioSystem& audio, const std::filesystem::path& contentDir,
                        int trackCount, std::string& error) {
    error.clear();
    if (Instance) return Instance;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < trackCount; ++i) files.push_back(contentDir / ClipFile(i));
    Node* n = engine.CreateNode("SongS");
    // The source goes on before SongS, whose Awake looks it up on this node.
    n->AddBehaviour<AudioSource>(audio)->SetBus(AudioBus::Music);
    auto* song = n->AddBehaviour<SongS>();
    // The slots stay null, but their number is the track count that TrackOrFirst checks against.
    song->audioClips.resize(files.size());
    song->audioStreams.resize(files.size());
    song->clipFiles = std::move(files);
    return song;
}

}  // namespace bs
