#include <emscripten.h>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "online/OfflineRoomService.h"
#include "platform/SocialLoginBrowser.h"
#include "platform/SocialLoginCache.h"
#include "profile/GameSettings.h"
#include "startup/GamePlatform.h"

namespace bs {

struct GamePlatform::Parts {
    App* app = nullptr;
    Engine* engine = nullptr;
    bool shownFirst = false;
};

GamePlatform::GamePlatform() : parts(std::make_unique<Parts>()) {}
GamePlatform::~GamePlatform() = default;

bool GamePlatform::CanQuit() const {
    return false;
}

std::filesystem::path GamePlatform::LogFile() const {
    // The browser's console has the log; a file would be written to IndexedDB line by line.
    return {};
}

std::vector<std::string> GamePlatform::FallbackFonts() const {
    // The CJK font is 5 MB, more than the whole menu may cost to load: names in those scripts
    // show the body font's boxes in the page.
    return {};
}

namespace {

std::string PageOrigin() {
    return emscripten_run_script_string("self.location.origin");
}

}  // namespace

void GamePlatform::FindServices(GameSettings& game, std::vector<std::string>&) {
    // The page's own server is the backend.
    if (game.backendUrl.empty()) game.backendUrl = PageOrigin();
}

void GamePlatform::AddSystems(Engine& engine, const GameSettings& game) {
    SocialLoginBrowser::Options social;
    social.graphUrl = game.socialGraphUrl;
    social.appId = game.socialAppId;
    social.cacheFile = SocialLoginCache::DefaultFile();
    engine.AddSystem<SocialLoginBrowser>(engine, social);
    // Two-player matches need the room service's browser transport, which is still to come.
    engine.AddSystem<OfflineRoomService>(engine,
                                         "Two-player matches are not in the browser yet.\n"
                                         "Play them in the desktop game.");
    Log::Info("two-player matches are not yet in the browser");
}

int GamePlatform::Run(App& app, Engine& engine) {
    // The browser calls one frame per display refresh; the loop never blocks the page.
    parts->app = &app;
    parts->engine = &engine;
    app.SetSleeping(false);
    if (!app.Begin(engine)) return app.Finish();
    // Does not return: main's objects stay where they are while the page runs the frames.
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* p = static_cast<Parts*>(arg);
            const bool goOn = p->app->Frame(*p->engine);
            if (!p->shownFirst) {
                // The page takes its loading card away once the game has drawn.
                p->shownFirst = true;
                EM_ASM({
                    if (self.beatstageFirstFrame) self.beatstageFirstFrame();
                });
            }
            if (goOn) return;
            // The game asked to quit; a page cannot close itself, so it says the game has ended.
            emscripten_cancel_main_loop();
            p->app->Finish();
            EM_ASM({
                if (self.beatstageEnded) self.beatstageEnded();
            });
        },
        parts.get(), 0, 1);
    return 0;
}

}  // namespace bs
