// beatstage: settings, the log, a check of the generated content, then the app loop on the
// first scene. Anything the game cannot run without stops it here with a readable line and a
// non-zero status.
#include <cstdio>
#include <string>

#include "match/AutoPlay.h"
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/AudioSystem.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Settings.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"

int main(int argc, char** argv) {
    using namespace bs;
    Settings settings;
    std::string error;
    bool exitNow = false;
    if (!Settings::Load(argc, argv, settings, error, exitNow)) {
        std::fprintf(stderr, "beatstage: %s\n", error.c_str());
        return 2;
    }
    if (exitNow) return 0;

    LogLevel level = LogLevel::Info;
    if (Log::ParseLevel(settings.logLevel, level)) Log::SetLevel(level);
    if (!Log::OpenFile(Log::DefaultFilePath(), error)) Log::Warn("{}", error);
    Paths::SetContentDir(settings.contentDir);
    if (!Assets::CheckContent(Paths::ContentDir(), error)) {
        Log::Error("cannot start: {}", error);
        return 1;
    }

    // The match bot plays the match scene by itself: it starts there unless told otherwise.
    if (settings.autoplay && settings.scene.empty()) settings.scene = "GameS";
    App app(settings);
    if (settings.autoplay) AutoPlay::Install(app, settings.skill);
    if (!app.Start()) return 1;
    app.Audio().SetBusVolume(AudioBus::Music, settings.musicVolume);
    app.Audio().SetBusVolume(AudioBus::Effects, settings.effectsVolume);
    Engine engine;
    engine.random.Seed(settings.seed ? static_cast<uint64_t>(*settings.seed) : Random::FreshSeed());
    if (!BootScene::Build(engine, app.Audio(), error)) {
        Log::Error("cannot start: {}", error);
        return 1;
    }
    Scenes::RegisterAll(engine);
    // The match scene takes the input offset and key names, and the match --track and --dancer ask for.
    GameScene::ApplySettings(settings);
    if (!settings.scene.empty()) {
        if (!engine.HasScene(settings.scene)) {
            Log::Error("cannot start: there is no scene named '{}'", settings.scene);
            return 2;
        }
        engine.LoadScene(settings.scene);
    }
    return app.Run(engine);
}
