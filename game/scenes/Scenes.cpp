#include "scenes/Scenes.h"

#include "match/DancerTemplates.h"
#include "platform/Engine.h"
#include "scenes/GameScene.h"
#include "scenes/LoginScene.h"
#include "scenes/MenuScene.h"

namespace bs {

void Scenes::RegisterAll(Engine& engine) {
    // The dancers' templates ("Chara/" + id) come first: the match and the menu both build them.
    DancerTemplates::RegisterAll(engine);
    GameScene::Register(engine);
    // each scene's builder registers itself here as it arrives
    LoginScene::Register(engine);
    MenuScene::Register(engine);
}

}  // namespace bs
