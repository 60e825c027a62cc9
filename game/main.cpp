// beatstage: settings, the log, a check of the generated content, then the app loop on the
// first scene. Anything the game cannot run without stops it here with a readable line and a
// non-zero status.
#include <fmt/format.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/App.h"
#include "engine/app/Assets.h"
#include "engine/app/UiScript.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/input/InputSystem.h"
#include "match/AutoPlay.h"
#include "online/BackendClient.h"
#include "online/ProgressOutbox.h"
#include "platform/AdvertLocal.h"
#include "platform/SystemQuit.h"
#include "profile/GameSettings.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/LoginScene.h"
#include "scenes/MenuScene.h"
#include "scenes/Scenes.h"
#include "startup/GamePlatform.h"
#include "startup/InfoS.h"

namespace {

// What the game holds of the signed-in player, for scripts to read.
std::string PlayerReport() {
    const bs::GlobalVarS* g = bs::GlobalVarS::Instance;
    if (!g) return R"({"player":null})";
    nlohmann::ordered_json j{{"backendID", g->backendID},       {"userName", g->userName},
                             {"levelPlayer", g->levelPlayer},   {"expPlayerCurr", g->expPlayerCurr},
                             {"expPlayerMax", g->expPlayerMax}, {"totCoin", g->totCoin},
                             {"charaID", g->charaID},           {"songID", g->songID},
                             {"EloRank", g->EloRank},           {"isNewPlayer", g->isNewPlayer}};
    nlohmann::ordered_json scores = nlohmann::ordered_json::array();
    if (const auto* tracks = bs::ListTrack::Instance)
        for (const auto& t : tracks->DtTrackList) scores.push_back(t._Score);
    return nlohmann::ordered_json{{"player", j}, {"bestScores", scores}}.dump();
}

// The popup's words for what the settings file got wrong: the file once, then the first problems
// by line and value; the rest are in the log.
std::string SettingsNotice(const std::string& file, const std::vector<std::string>& notices) {
    constexpr size_t shown = 2;
    std::string text = fmt::format("Some settings in {} could not be used; their defaults apply.", file);
    const std::string prefix = "settings file " + file + ", ";
    for (size_t i = 0; i < notices.size() && i < shown; ++i) {
        const std::string& n = notices[i];
        text += "\n" + (n.starts_with(prefix) ? n.substr(prefix.size()) : n);
    }
    if (notices.size() > shown) text += fmt::format("\n({} more in the log)", notices.size() - shown);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bs;
    // One settings file and one command line: the engine's settings and the game's.
    Settings settings;
    GameSettings game;
    std::string error;
    bool exitNow = false;
    if (!GameSettings::Load(argc, argv, settings, game, error, exitNow)) {
        std::fprintf(stderr, "beatstage: %s\n", error.c_str());
        return 2;
    }
    if (exitNow) return 0;

    LogLevel level = LogLevel::Info;
    if (Log::ParseLevel(settings.logLevel, level)) Log::SetLevel(level);
    GamePlatform platform;
    if (const auto file = platform.LogFile(); !file.empty() && !Log::OpenFile(file, error))
        Log::Warn("{}", error);
    for (const std::string& notice : settings.settingsNotices) Log::Warn("{}", notice);
    Paths::SetContentDir(settings.contentDir);
    if (!Assets::CheckContent(Paths::ContentDir(), error)) {
        Log::Error("cannot start: {}", error);
        return 1;
    }

    // A script plays the player's part from the first scene on.
    UiScript script;
    if (!settings.script.empty() && !script.Load(settings.script, error)) {
        Log::Error("cannot start: {}", error);
        return 2;
    }
    // The match bot plays the match scene by itself: it starts there unless told otherwise, or
    // a script brings the player there.
    if (game.autoplay && settings.scene.empty() && settings.script.empty()) settings.scene = "GameS";
    App app(settings);
    // Names in other scripts (a CJK name, say) show in these fonts where ours have no glyph.
    app.fallbackFonts = platform.FallbackFonts();
    if (!settings.script.empty()) {
        script.SetHooks(
            {[&app](const Engine& e, const std::string& path) { return app.SaveScreenshot(e, path); },
             [&app](int code) { app.Quit(code); },
             {}});
        script.AddReporter("player", [] { return PlayerReport(); });
        // Headless, nobody takes over when the steps run out: the run ends with them.
        app.afterStep = [&script, &app, headless = settings.headless](Engine& e) {
            script.Step(e);
            if (headless && script.Finished() && !script.Failed()) app.Quit(0);
        };
    }
    if (game.autoplay) {
        // Under a script the bot reports each match and the script goes on; a page, which
        // cannot close, goes on too (its outbox still sends what the match earned).
        std::function<void(const std::string&)> onResult;
        if (!settings.script.empty() || !platform.CanQuit())
            onResult = [](const std::string& line) {
                std::fputs((line + "\n").c_str(), stdout);
                std::fflush(stdout);
            };
        AutoPlay::Install(app, game.skill, onResult);
    }
    if (!app.Start()) return 1;
    // The window opened at a size that fits the display; the settings panel starts from that.
    settings.windowWidth = app.GetSettings().windowWidth;
    settings.windowHeight = app.GetSettings().windowHeight;
    app.Audio().SetBusVolume(AudioBus::Music, settings.musicVolume);
    app.Audio().SetBusVolume(AudioBus::Effects, settings.effectsVolume);
    // What the player is told as the game starts, in its popup.
    std::vector<std::string> startNotices;
    if (!settings.settingsNotices.empty())
        startNotices.push_back(SettingsNotice(settings.settingsFile, settings.settingsNotices));
    platform.FindServices(game, startNotices);
    Engine engine;
    BackendClient::Of(engine).SetBaseUrl(game.backendUrl);
    // What the player earns is kept here until the backend has it, across restarts and crashes.
    if (!ProgressOutbox::Of(engine).Open(ProgressOutbox::DefaultFile(), error)) Log::Error("{}", error);
    platform.AddSystems(engine, game);
    // The local advert provider, with the lengths the settings give.
    engine.AddSystem<AdvertLocal>(
        engine, AdvertLocal::Options{game.advertInterstitialSeconds, game.advertVideoSeconds,
                                     game.advertRewardedSeconds, game.advertRewardedReady});
    SystemQuit::SetHandler([&app] { app.Quit(); });
    engine.random.Seed(settings.seed ? static_cast<uint64_t>(*settings.seed) : Random::FreshSeed());
    if (!BootScene::Build(engine, app.Audio(), error)) {
        Log::Error("cannot start: {}", error);
        return 1;
    }
    // Where the player looks: what the settings file got wrong (the game plays on with defaults),
    // a data folder it cannot save in.
    if (!startNotices.empty() && InfoS::Instance) {
        std::string text;
        for (const std::string& notice : startNotices) text += (text.empty() ? "" : "\n\n") + notice;
        InfoS::Instance->DisplayInfo(text);
    }
    // A track or dancer past the catalog is refused like any other value out of range.
    if (!GameScene::CheckMatch(game, error)) {
        std::fprintf(stderr, "beatstage: %s\n", error.c_str());
        return 2;
    }
    Scenes::RegisterAll(engine);
    // The match scene takes the input offset and key names, and the match --track and --dancer ask for.
    GameScene::ApplySettings(settings, game);
    // The menu takes the addresses it opens.
    MenuScene::ApplySettings(settings, game);
    LoginScene::ApplySettings(game);
    if (!settings.scene.empty()) {
        if (!engine.HasScene(settings.scene)) {
            Log::Error("cannot start: there is no scene named '{}'", settings.scene);
            return 2;
        }
        engine.LoadScene(settings.scene);
    }
    // The match's key actions; the loop binds the engine's own (back) as it starts.
    game.BindKeys(InputSystem::Ensure(engine));
    return platform.Run(app, engine);
}
