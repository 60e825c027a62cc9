#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "match/DancerTemplates.h"
#include "match/GameM.h"
#include "match/ResultS.h"
#include "scenes/GameScene.h"
#include "scenes/LoginScene.h"
#include "scenes/MenuScene.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs {

void Scenes::RegisterAll(Engine& engine) {
    // The dancers' templates ("Chara/" + id) come first: the match and the menu both build them.
    DancerTemplates::RegisterAll(engine);
    GameScene::Register(engine);
    // each scene's builder registers itself here as it arrives
    LoginScene::Register(engine);
    MenuScene::Register(engine);
    ConnectMatch();
}

void Scenes::ConnectMatch() {
    ResultS::showInfo = [](const std::string& text) {
        if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
    };
    GameM::showInfo = [](const std::string& text) {
        if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
    };
    GameM::stopLoading = [] {
        if (SceneS::Instance) SceneS::Instance->StopLoading();
    };
    GameM::changeScene = [](const std::string& sceneName) {
        if (!SceneS::Instance) return false;
        SceneS::Instance->ChangeScene(sceneName);
        return true;
    };
}

}  // namespace bs
