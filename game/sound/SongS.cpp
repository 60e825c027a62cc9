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

void SongS::PlayBgmGame(int ke) {
    if (!audioBgmPlay) return;
    if (audioClips.empty()) {
        Log::Error("SongS: no track clips to play track {}", ke);
        return;
    }
    if (ke < 0 || static_cast<size_t>(ke) >= audioClips.size()) {
        Log::Warn("SongS: track {} is outside the {} clips; playing track 0", ke, audioClips.size());
        ke = 0;
    }
    fade.Kill();
    audioBgmPlay->SetClip(audioClips[ke]);
    audioBgmPlay->SetVolume(playVolume);
    audioBgmPlay->Play();
}

void SongS::StopBgmGame(int ke) {
    if (!audioBgmPlay) return;
    fade.Kill();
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
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (int i = 0; i < trackCount; ++i) {
        const std::string path = (contentDir / ClipFile(i)).string();
        std::string why;
        auto clip = AudioClip::Load(path, why);
        if (!clip) {
            error = why.empty() ? path + ": cannot load the track's music" : why;
            Log::Error("{}", error);
            return nullptr;
        }
        clips.push_back(std::move(clip));
    }
    Node* n = engine.CreateNode("SongS");
    n->AddBehaviour<AudioSource>(audio)->SetBus(AudioBus::Music);
    auto* song = n->AddBehaviour<SongS>();
    song->audioClips = std::move(clips);
    return song;
}

}  // namespace bs
