#include "engine/core/Settings.h"

#include <SDL.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SettingsTable.h"

namespace bs {

// Every setting, once. The first column is the key in settings.toml ("window.width" is `width`
// under `[window]`), the second the command-line flag; the help text is what --help prints.
//
// [window]
//   width, height      --width --height      window size in pixels (1280 x 720); the interface
//                                            keeps its 1920x1080 reference canvas scaled to it
//   fullscreen         --fullscreen          start in fullscreen (false); F11 toggles it
// [run]
//   headless           --headless            no window: a virtual clock stepped as fast as the
//                                            machine runs, silent audio following it (false)
//   fps                --fps                 frames per second: the headless clock's rate and the
//                                            window's frame cap (60)
//   scene              --scene               start in this scene ("LoginS", "MenuS", "GameS")
//                                            instead of the normal start ("")
//   seed               --seed                seed of the random source; not set: a fresh seed
//                                            each run; the same seed replays the same match
//   track              --track               the track of the match that --scene GameS starts,
//                                            by its catalog index (0)
//   dancer             --dancer              ... and its dancer, by catalog index (0)
// [screenshot]
//   path               --screenshot          write the frame to this PNG and exit ("")
//   at                 --at                  ... at this many seconds of game time (0: not set);
//                                            needs a screenshot path
// [content]
//   dir                --content             the game's content (catalogs, music, pictures);
//                                            default $BS_CONTENT_DIR, else "content" beside the
//                                            executable, else the build tree's content
// [audio]
//   music_volume       --music-volume        0 to 1 (1)
//   effects_volume     --effects-volume      0 to 1 (1)
// [input]
//   offset_ms          --input-offset        milliseconds added to every press's timestamp to
//                                            correct the device's audio and input latency (0);
//                                            negative when presses are judged late
//   event_timing       --event-timing        how a window times presses: "device" (the window
//                                            system's own time of the press, else its arrival,
//                                            looked for every millisecond), "pump" (the arrival),
//                                            "frame" (once a frame; for comparison) ("device")
// [keys]               SDL key names ("Left", "A", "Space", "Escape", "F11"); a list per action,
//                      [] leaves it unbound
//   left up right down --key-left ...        the four direction buttons (arrows and WASD)
//   beat               --key-beat            the beat button (Space)
//   back               --key-back            the device back key (Escape)
//   fullscreen         --key-fullscreen      toggle fullscreen (F11)
// [log]
//   level              --log-level           debug, info, warn or error (info)
// [autoplay]
//   enabled            --autoplay            a bot plays the match and prints one JSON line of
//                                            its result on stdout, then the game quits (false)
//   skill              --skill               the bot's skill, 0 (misses often) to 1 (near perfect)
// [advert]             the local advert provider's full-screen stand-ins
//   interstitial_seconds --advert-interstitial  how long an interstitial stays (3)
//   video_seconds      --advert-video        how long a video interstitial runs (6)
//   rewarded_seconds   --advert-rewarded     how long a rewarded video runs; closing it earlier
//                                            forfeits the reward (5)
//   rewarded_ready     --advert-rewarded-ready  whether a rewarded video is ready (true)
// [backend]
//   url                --backend-url         the game backend's address; empty: the game runs the
//                                            backend and social-dev inside its own process on
//                                            free loopback ports, the store in the data dir ("")
//   title_id           --title-id            the backend title id ("beatstage")
//   custom_id          --custom-id           the custom-id login's identifier (a credential);
//                                            empty: one made and kept for this installation
// [social]
//   graph_url          --graph-url           the social network's graph endpoint (login dialog,
//                                            profile, pictures); empty: the embedded social-dev
//   app_id             --social-app-id       the game's application id there ("beatstage-dev-app")
//   token              --social-token        an access token to sign in with, skipping the
//                                            browser (tests, headless runs; e.g. from social-dev's
//                                            test-users call) ("")
//   redirect_port      --redirect-port       loopback port the login dialog sends the token to
//                                            (0: any free port)
//   login_timeout_seconds --login-timeout    how long the login waits for the browser (300)
// [links]              addresses the menu opens in the system browser or store; empty opens nothing
//   studio_page        --studio-page         the studio's page on the social network ("")
//   vote_post          --vote-post           the studio's post the vote button leads to ("")
//   promoted_game1     --promoted-game1      store page of the exit dialog's first game ("")
//   promoted_game2     --promoted-game2      store page of the exit dialog's second game ("")
const SettingsTable& Settings::Table() {
    using S = Settings;
    // One line per setting, however long.
    // clang-format off
    static const SettingsTable table({
        {"window.width", "--width", "Window width in pixels", &S::windowWidth},
        {"window.height", "--height", "Window height in pixels", &S::windowHeight},
        {"window.fullscreen", "--fullscreen", "Start in fullscreen", &S::fullscreen},
        {"run.headless", "--headless", "Run without a window on a virtual clock", &S::headless},
        {"run.pace", "--pace", "Headless, game seconds per wall-clock second (1: real time; 0: as fast as it runs)", &S::pace},
        {"run.fps", "--fps", "Frames per second: the headless clock, the window's frame cap", &S::fps},
        {"run.scene", "--scene", "Start in this scene (LoginS, MenuS, GameS)", &S::scene},
        {"run.seed", "--seed", "Seed of the random source (default: a fresh seed)", &S::seed},
        {"run.track", "--track", "Track of the match --scene GameS starts (catalog index)", &S::track},
        {"run.script", "--script", "Play the player's part from this file of steps (see docs/ui-script.md)", &S::script},
        {"run.dancer", "--dancer", "Dancer of the match --scene GameS starts (catalog index)", &S::dancer},
        {"screenshot.path", "--screenshot", "Write a PNG of one frame to this path, then exit", &S::screenshot},
        {"screenshot.at", "--at", "Seconds of game time of the screenshot (needs --screenshot)", &S::screenshotAt},
        {"content.dir", "--content", "Directory of the game's content", &S::contentDir},
        {"audio.music_volume", "--music-volume", "Music volume, 0 to 1", &S::musicVolume},
        {"audio.effects_volume", "--effects-volume", "Sound effects volume, 0 to 1", &S::effectsVolume},
        {"input.offset_ms", "--input-offset", "Milliseconds added to each press's time (latency)", &S::inputOffsetMs},
        {"input.event_timing", "--event-timing", "How a window times presses: device, pump or frame", &S::eventTiming},
        {"keys.left", "--key-left", "Keys of the left button (SDL key names)", &S::keyLeft},
        {"keys.up", "--key-up", "Keys of the up button", &S::keyUp},
        {"keys.right", "--key-right", "Keys of the right button", &S::keyRight},
        {"keys.down", "--key-down", "Keys of the down button", &S::keyDown},
        {"keys.beat", "--key-beat", "Keys of the beat button", &S::keyBeat},
        {"keys.back", "--key-back", "Keys of the back action", &S::keyBack},
        {"keys.fullscreen", "--key-fullscreen", "Keys that toggle fullscreen", &S::keyFullscreen},
        {"log.level", "--log-level", "Log level: debug, info, warn, error", &S::logLevel},
        {"autoplay.enabled", "--autoplay", "A bot plays the match and prints its result as JSON", &S::autoplay},
        {"autoplay.skill", "--skill", "The bot's skill, 0 (misses often) to 1 (near perfect)", &S::skill},
        {"advert.interstitial_seconds", "--advert-interstitial", "Seconds an interstitial advert stays", &S::advertInterstitialSeconds},
        {"advert.video_seconds", "--advert-video", "Seconds a video interstitial runs", &S::advertVideoSeconds},
        {"advert.rewarded_seconds", "--advert-rewarded", "Seconds a rewarded video runs", &S::advertRewardedSeconds},
        {"advert.rewarded_ready", "--advert-rewarded-ready", "Whether a rewarded video is ready", &S::advertRewardedReady},
        {"backend.url", "--backend-url", "Address of the game backend (empty: run it inside the game)", &S::backendUrl},
        {"backend.title_id", "--title-id", "The backend title id", &S::backendTitleId},
        {"backend.custom_id", "--custom-id", "Identifier of the custom-id login (empty: one per installation)", &S::customId},
        {"social.graph_url", "--graph-url", "Address of the social network's graph endpoint (empty: the embedded one)", &S::socialGraphUrl},
        {"social.app_id", "--social-app-id", "The game's application id on the social network", &S::socialAppId},
        {"social.token", "--social-token", "Sign in with this social access token instead of the browser", &S::socialToken},
        {"social.redirect_port", "--redirect-port", "Loopback port of the social login's redirect (0: any free)", &S::socialRedirectPort},
        {"social.login_timeout_seconds", "--login-timeout", "Seconds the social login waits for the browser", &S::socialLoginTimeoutSeconds},
        {"rooms.url", "--rooms-url", "Address of the room service, udp://host:port (empty: the embedded one)", &S::roomsUrl},
        {"rooms.app_id", "--rooms-app-id", "The room service's application id (the backend's tokens name it)", &S::roomsAppId},
        {"rooms.state_rate", "--rooms-state-rate", "State messages a second each networked object sends", &S::roomsStateRate},
        {"rooms.timeout_seconds", "--rooms-timeout", "Seconds of silence after which the room link counts as cut", &S::roomsTimeoutSeconds},
        {"links.studio_page", "--studio-page", "Address of the studio's page on the social network", &S::studioPageUrl},
        {"links.vote_post", "--vote-post", "Address of the studio's post the vote button opens", &S::votePostUrl},
        {"links.promoted_game1", "--promoted-game1", "Store page of the exit dialog's first promoted game", &S::promotedGame1Url},
        {"links.promoted_game2", "--promoted-game2", "Store page of the exit dialog's second promoted game", &S::promotedGame2Url},
    });
    // clang-format on
    return table;
}

namespace {

bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        error = fmt::format("cannot open the settings file {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, got);
    if (std::ferror(in.get())) {
        error = fmt::format("cannot read the settings file {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path Settings::FileInConfigDir() {
    return Paths::ConfigDir() / "settings.toml";
}

bool Settings::Load(int argc, char** argv, Settings& out, std::string& error, bool& exitNow) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Load(FileInConfigDir(), args, out, error, exitNow);
}

bool Settings::Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                    Settings& out, std::string& error, bool& exitNow, std::string* helpText) {
    exitNow = false;
    error.clear();
    Settings defaults;
    defaults.contentDir = Paths::DefaultContentDir().string();

    // The command line is parsed first, into its own copy, so that --help and --config work even
    // when the settings file is broken; its values are laid over the file's afterwards.
    CLI::App app{"beatstage: a rhythm-dance game. Settings come from the settings file, then these flags.",
                 "beatstage"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    Settings fromFlags = defaults;
    const std::vector<SettingsTable::Binding> bindings = Table().AddFlags(app, fromFlags, defaults);
    std::string configFile;
    app.add_option("--config", configFile, "Read the settings from this TOML file")
        ->type_name("PATH")
        ->default_str(tomlPath.string());

    std::vector<const char*> argv{"beatstage"};
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        const std::string help = app.help();
        if (helpText)
            *helpText = help;
        else
            std::cout << help << std::flush;
        exitNow = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = fmt::format("{} (see --help)", e.what());
        return false;
    }

    Settings loaded = defaults;
    const std::filesystem::path file = configFile.empty() ? tomlPath : std::filesystem::path(configFile);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string text;
        if (!ReadWholeFile(file, text, error)) return false;
        if (!Table().ReadToml(text, file.string(), loaded, error)) return false;
    } else if (!configFile.empty()) {
        error = fmt::format("the settings file {} does not exist", file.string());
        return false;
    }
    for (const auto& binding : bindings)
        if (binding.option->count() > 0) SettingsTable::Copy(*binding.entry, fromFlags, loaded);

    if (!Validate(loaded, error)) return false;
    loaded.settingsFile = file.string();
    out = std::move(loaded);
    return true;
}

bool Settings::Validate(const Settings& s, std::string& error) {
    const SettingsTable& table = Table();
    auto fail = [&](const SettingsTable::Field& field, const std::string& what) {
        error = fmt::format("{} {}", table.Describe(field), what);
        return false;
    };
    auto inRange = [&](auto field, auto value, auto low, auto high) {
        if (value >= low && value <= high) return true;  // also false for NaN
        return fail(field, fmt::format("must be between {} and {}, not {}", low, high, value));
    };

    if (!inRange(&Settings::windowWidth, s.windowWidth, 1, 16384)) return false;
    if (!inRange(&Settings::windowHeight, s.windowHeight, 1, 16384)) return false;
    if (!inRange(&Settings::fps, s.fps, 1, 1000)) return false;
    if (!inRange(&Settings::pace, s.pace, 0.0f, 1000.0f)) return false;
    if (!inRange(&Settings::track, s.track, 0, 9999)) return false;
    if (!inRange(&Settings::dancer, s.dancer, 0, 9999)) return false;
    if (!inRange(&Settings::screenshotAt, s.screenshotAt, 0.0, 1e6)) return false;
    if (s.screenshotAt > 0 && s.screenshot.empty())
        return fail(&Settings::screenshotAt, "needs a screenshot path (--screenshot PATH)");
    if (!inRange(&Settings::musicVolume, s.musicVolume, 0.0f, 1.0f)) return false;
    if (!inRange(&Settings::effectsVolume, s.effectsVolume, 0.0f, 1.0f)) return false;
    if (!inRange(&Settings::inputOffsetMs, s.inputOffsetMs, -1000, 1000)) return false;
    if (!inRange(&Settings::skill, s.skill, 0.0f, 1.0f)) return false;
    if (!inRange(&Settings::advertInterstitialSeconds, s.advertInterstitialSeconds, 0.0f, 600.0f)) return false;
    if (!inRange(&Settings::advertVideoSeconds, s.advertVideoSeconds, 0.0f, 600.0f)) return false;
    if (!inRange(&Settings::advertRewardedSeconds, s.advertRewardedSeconds, 0.0f, 600.0f)) return false;
    if (!inRange(&Settings::socialRedirectPort, s.socialRedirectPort, 0, 65535)) return false;
    if (!inRange(&Settings::socialLoginTimeoutSeconds, s.socialLoginTimeoutSeconds, 1.0f, 86400.0f)) return false;
    if (!inRange(&Settings::roomsStateRate, s.roomsStateRate, 1.0f, 60.0f)) return false;
    if (!inRange(&Settings::roomsTimeoutSeconds, s.roomsTimeoutSeconds, 0.5f, 120.0f)) return false;
    if (!s.roomsUrl.empty() && !s.roomsUrl.starts_with("udp://"))
        return fail(&Settings::roomsUrl, fmt::format("must look like udp://host:port, not '{}'", s.roomsUrl));
    if (s.eventTiming != "device" && s.eventTiming != "pump" && s.eventTiming != "frame")
        return fail(&Settings::eventTiming, fmt::format("must be device, pump or frame, not '{}'", s.eventTiming));
    LogLevel level;
    if (!Log::ParseLevel(s.logLevel, level))
        return fail(&Settings::logLevel,
                    fmt::format("must be debug, info, warn or error, not '{}'", s.logLevel));

    // A mistyped key name would silently leave an action without a key.
    for (const auto& entry : table.Entries()) {
        const auto* list = std::get_if<std::vector<std::string> Settings::*>(&entry.field);
        if (!list || !entry.key.starts_with("keys.")) continue;
        for (const std::string& name : s.*(*list))
            if (SDL_GetKeyFromName(name.c_str()) == SDLK_UNKNOWN)
                return fail(entry.field, fmt::format("names an unknown key '{}'", name));
    }
    return true;
}

}  // namespace bs
