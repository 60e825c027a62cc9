/*
 * Supplies the desktop game's services, sign-in, fonts and frame loop. FindServices has to run
 * before AddSystems: it writes the addresses into the game settings, and AddSystems builds the
 * social login and the room service from them. The embedded services live in Parts, so they stop
 * when the GamePlatform object is destroyed.
 */
#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "online/EnetRoomService.h"
#include "platform/SocialLoginCache.h"
#include "platform/SocialLoginDesktop.h"
#include "profile/GameSettings.h"
#include "startup/EmbeddedServices.h"
#include "startup/GamePlatform.h"

namespace bs {

struct GamePlatform::Parts {
    // They outlive the engine, whose requests go to them.
    EmbeddedServices services;
};

GamePlatform::GamePlatform() : parts(std::make_unique<Parts>()) {}
// Defined here, where Parts is complete, because unique_ptr needs the full type to delete it.
GamePlatform::~GamePlatform() = default;

bool GamePlatform::CanQuit() const {
    return true;
}

std::filesystem::path GamePlatform::LogFile() const {
    return Log::DefaultFilePath();
}

std::vector<std::string> GamePlatform::FallbackFonts() const {
    return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
}

// A configured backend address leaves everything else as set, so an empty roomsUrl then stays
// empty and AddSystems adds no room service.
void GamePlatform::FindServices(GameSettings& game, std::vector<std::string>& notices) {
    // With no backend address the backend and social-dev run inside the game.
    if (!game.backendUrl.empty()) return;
    EmbeddedServices& services = parts->services;
    std::string error;
    if (services.Start(Paths::DataDir(), Paths::ContentDir(), game.socialAppId, error)) {
        game.backendUrl = services.BackendUrl();
        // Addresses set by hand win over the embedded ones, each on its own.
        if (game.socialGraphUrl.empty()) game.socialGraphUrl = services.SocialUrl();
        if (game.roomsUrl.empty()) game.roomsUrl = services.RoomsAddress();
        // The menu's links open the embedded social network's pages unless set otherwise.
        EmbeddedServices::Links links{game.studioPageUrl, game.votePostUrl, game.promotedGame1Url,
                                      game.promotedGame2Url};
        // Works on a copy holding the current settings, so links already set come back unchanged.
        services.FillEmptyLinks(links);
        game.studioPageUrl = links.studioPage;
        game.votePostUrl = links.votePost;
        game.promotedGame1Url = links.promotedGame1;
        game.promotedGame2Url = links.promotedGame2;
    } else {
        // The game carries on with the service addresses as the settings had them.
        Log::Error("{}", error);
    }
    // Outside the branches on purpose: Start can succeed with a store that lasts only this run,
    // and the player must hear of that as well as of a failure.
    if (!services.DataProblem().empty()) notices.push_back(services.DataProblem());
}

void GamePlatform::AddSystems(Engine& engine, const GameSettings& game) {
    SocialLoginDesktop::Options social;
    social.graphUrl = game.socialGraphUrl;
    social.appId = game.socialAppId;
    social.presetToken = game.socialToken;
    social.redirectPort = game.socialRedirectPort;
    social.timeoutSeconds = game.socialLoginTimeoutSeconds;
    social.cacheFile = SocialLoginCache::DefaultFile();
    engine.AddSystem<SocialLoginDesktop>(engine, social);
    // Two-player matches need a room service; without an address the game plays solo only.
    if (game.roomsUrl.empty()) {
        Log::Info("no room service: two-player matches are off");
    } else {
        EnetRoomService::Options rooms;
        rooms.address = game.roomsUrl;
        rooms.stateRate = game.roomsStateRate;
        rooms.timeoutSeconds = game.roomsTimeoutSeconds;
        engine.AddSystem<EnetRoomService>(engine, rooms);
    }
}

int GamePlatform::Run(App& app, Engine& engine) {
    return app.Run(engine);
}

}  // namespace bs
