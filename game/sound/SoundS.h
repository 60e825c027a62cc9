#pragma once
#include <filesystem>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class AudioSource;
class AudioSystem;
class Engine;

// Menu music and the short sound effects, each picked by a small id that every screen uses.
// Starting a player that is already playing restarts it, so one id never overlaps itself while
// different ids play over one another and over the music.
//
// Node layout:
//   SoundS            this behaviour
//     audioBgm        first child: music id k is its child k, each with an AudioSource
//       menu0
//     audioSFX        second child: effect id k is its child k, each with an AudioSource
//       sfx0 … sfx8
// The groups are taken when the behaviour is created, so they must exist before it is added.
class SoundS : public SingletonBehaviour<SoundS> {
public:
    // Music ids.
    static constexpr int bgmMenu = 0;
    // Effect ids.
    static constexpr int sfxButton = 0;      // a button that confirms or navigates
    static constexpr int sfxRefuse = 1;      // a purchase refused for lack of coins
    static constexpr int sfxArrowRight = 2;  // an entered arrow matches
    static constexpr int sfxArrowWrong = 3;  // an entered arrow does not match
    static constexpr int sfxLevelUp = 4;     // in-match level up; a coupon's dancer added
    static constexpr int sfxWin = 5;         // "Win"; either button of the continue offer
    static constexpr int sfxLose = 6;        // "LOSE"
    static constexpr int sfxHit = 7;         // Perfect, Great, Good or Cool
    static constexpr int sfxMiss = 8;        // Miss or Fail
    static constexpr int bgmCount = 1;
    static constexpr int sfxCount = 9;

    // Levels of the players built by BuildNode: the effects sit under the music.
    static constexpr float bgmVolume = 0.8f;
    static constexpr float sfxVolume = 1.0f;

    static std::string BgmFile(int id) { return "music/menu" + std::to_string(id) + ".opus"; }
    static std::string SfxFile(int id) { return "sfx/sfx" + std::to_string(id) + ".wav"; }

    Node* audioBgm = nullptr;
    Node* audioSFX = nullptr;

    // Unknown ids are logged and ignored.
    void PlayBgm(int ke);
    void StopBgm(int ke);
    void SetVolBgm(int ke, float vol);
    void PlaySfx(int ke);

    // The player of music id ke or effect id ke; null for an unknown id.
    AudioSource* BgmPlayer(int ke) const;
    AudioSource* SfxPlayer(int ke) const;

    // The first scene's sound player: a surviving node "SoundS" laid out as above, the menu
    // music looping and streamed from contentDir (music/menu<k>.opus), each effect's clip read
    // from there (sfx/sfx<k>.wav). Null, with `error` set and logged, when a clip is missing or
    // unreadable. When one exists already it is returned and nothing is built.
    static SoundS* BuildNode(Engine& engine, AudioSystem& audio, const std::filesystem::path& contentDir,
                             std::string& error);

protected:
    void Awake() override;

private:
    static AudioSource* PlayerOf(Node* group, int ke, const char* what);
};

}  // namespace bs
