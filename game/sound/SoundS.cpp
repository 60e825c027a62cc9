/*
 * Plays the menu music and the sound effects by number. BuildNode loads all the files first, then
 * builds one node with a music group and an effect group, each holding one AudioSource child per
 * sound. An id is simply the child's position in its group, so creation order decides which sound
 * an id plays. Play, stop and volume calls look the player up on each call and do nothing but log
 * a warning when there is none.
 */
#include "sound/SoundS.h"

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace bs {

void SoundS::Awake() {
    if (!ClaimInstance()) return;
    // Found by position, not by name: BuildNode has to create the music group before the effect
    // group.
    audioBgm = node->Child(0);
    audioSFX = node->Child(1);
    if (!audioBgm || !audioSFX)
        Log::Error("SoundS: node \"{}\" lacks its music and effect groups", node->name);
}

AudioSource* SoundS::PlayerOf(Node* group, int ke, const char* what) {
    // Negative ids are turned away before the cast, which would make -1 a huge index.
    Node* child = (group && ke >= 0) ? group->Child(static_cast<size_t>(ke)) : nullptr;
    AudioSource* source = child ? child->Get<AudioSource>() : nullptr;
    if (!source) Log::Warn("SoundS: no {} player with id {}", what, ke);
    return source;
}

AudioSource* SoundS::BgmPlayer(int ke) const {
    return PlayerOf(audioBgm, ke, "music");
}
AudioSource* SoundS::SfxPlayer(int ke) const {
    return PlayerOf(audioSFX, ke, "effect");
}

void SoundS::PlayBgm(int ke) {
    if (auto* p = BgmPlayer(ke)) p->Play();
}

void SoundS::StopBgm(int ke) {
    if (auto* p = BgmPlayer(ke)) p->Stop();
}

void SoundS::SetVolBgm(int ke, float vol) {
    if (auto* p = BgmPlayer(ke)) p->SetVolume(vol);
}

void SoundS::PlaySfx(int ke) {
    if (auto* p = SfxPlayer(ke)) p->Play();
}

SoundS* SoundS::BuildNode(Engine& engine, AudioSystem& audio, const std::filesystem::path& contentDir,
                          std::string& error) {
    error.clear();
    // A second call returns the existing player and loads nothing, with error left empty.
    if (Instance) return Instance;
    auto load = [&](const std::string& relative, std::vector<std::shared_ptr<const AudioClip>>& into) {
        const std::string path = (contentDir / relative).string();
        std::string why;
        auto clip = AudioClip::Load(path, why);
        if (!clip) {
            error = why.empty() ? path + ": cannot load the sound" : why;
            Log::Error("{}", error);
            return false;
        }
        into.push_back(std::move(clip));
        return true;
    };
    // The music streams (a second or two decoded ahead, never the whole loop); the effects are
    // short and decoded whole.
    std::vector<std::shared_ptr<AudioStream>> music;
    std::vector<std::shared_ptr<const AudioClip>> effects;
    // Loading finishes before any node is created, so a file that fails returns null and leaves no
    // half-built node behind.
    for (int k = 0; k < bgmCount; ++k) {
        std::string why;
        auto stream = AudioStream::Open((contentDir / BgmFile(k)).string(), why);
        if (!stream) {
            error = why;
            Log::Error("{}", error);
            return nullptr;
        }
        music.push_back(std::move(stream));
    }
    for (int k = 0; k < sfxCount; ++k)
        if (!load(SfxFile(k), effects)) return nullptr;

    Node* n = engine.CreateNode("SoundS");
    Node* bgm = n->CreateChild("audioBgm");
    Node* sfx = n->CreateChild("audioSFX");
    for (int k = 0; k < bgmCount; ++k) {
        auto* src = bgm->CreateChild("menu" + std::to_string(k))->AddBehaviour<AudioSource>(audio);
        src->SetBus(AudioBus::Music);
        // Each player gets its own stream, and music[k] lands on child k, which keeps ids and
        // files in step.
        src->Player().SetStream(music[k]);
        src->SetVolume(bgmVolume);
        src->SetLoop(true);
    }
    for (int k = 0; k < sfxCount; ++k) {
        auto* src = sfx->CreateChild("sfx" + std::to_string(k))->AddBehaviour<AudioSource>(audio);
        src->SetClip(effects[k]);
        src->SetVolume(sfxVolume);
    }
    // Added last because Awake reads the two groups, which must exist by then.
    return n->AddBehaviour<SoundS>();
}

}  // namespace bs
