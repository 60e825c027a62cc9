#include "scenes/BootScene.h"

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"
#include "startup/BrovaneS.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs {

bool BootScene::Build(Engine& engine, AudioSystem& audio, std::string& error) {
    const auto content = Paths::ContentDir();
    GlobalVarS* global = GlobalVarS::BuildNode(engine);
    ListTrack* tracks = ListTrack::BuildNode(engine, content, error);
    if (!tracks) return false;
    // The song a player has not picked yet is track songID's, named as a pick names it: a new
    // player's first match would otherwise show no title.
    if (global->songName.empty()) {
        global->songName = tracks->GetSong();
        global->difficulty = tracks->GetDifficulty();
    }
    if (!ListCharacter::BuildNode(engine, content, error)) return false;
    if (!SongS::BuildNode(engine, audio, content, static_cast<int>(tracks->DtTrackList.size()), error))
        return false;
    SoundS* sound = SoundS::BuildNode(engine, audio, content, error);
    if (!sound) return false;
    SceneS::BuildNode(engine);
    InfoS::BuildNode(engine);

    // The studio logo, which hands over to the login scene through the loader.
    Node* canvas = engine.CreateNode("Canvas");
    canvas->anchorMin = {0, 0};
    canvas->anchorMax = {1, 1};
    canvas->size = {0, 0};
    BrovaneS::BuildScreen(engine, canvas);
    sound->PlayBgm(SoundS::bgmMenu);
    return true;
}

}  // namespace bs
