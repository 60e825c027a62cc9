#include "engine/core/Settings.h"

#include <SDL.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "config/SettingsFlags.h"
#include "config/SettingsReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace bs {

// Every engine setting, once. The first column is the key in settings.toml ("window.width" is
// `width` under `[window]`), the second the command-line flag; the help text is what --help
// prints. The game's settings are declared the same way in its own table (GameSettings).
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
//                                            each run; the same seed replays the same run
//   script             --script              play the player's part from this file of steps ("")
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
// [keys]               SDL key names ("Escape", "F11"); a list per action, [] leaves it unbound
//   back               --key-back            the device back key (Escape)
//   fullscreen         --key-fullscreen      toggle fullscreen (F11)
// [log]
//   level              --log-level           debug, info, warn or error (info)
const config::Table<Settings>& Settings::Table() {
    using S = Settings;
    using config::Range;
    // One line per setting, however long.
    // clang-format off
    static const config::Table<Settings> table({
        {"window.width", "--width", "Window width in pixels", &S::windowWidth, Range{1, 16384}},
        {"window.height", "--height", "Window height in pixels", &S::windowHeight, Range{1, 16384}},
        {"window.fullscreen", "--fullscreen", "Start in fullscreen", &S::fullscreen},
        {"run.headless", "--headless", "Run without a window on a virtual clock", &S::headless},
        {"run.pace", "--pace", "Headless, game seconds per wall-clock second (1: real time; 0: as fast as it runs)", &S::pace, Range{0, 1000}},
        {"run.fps", "--fps", "Frames per second: the headless clock, the window's frame cap", &S::fps, Range{1, 1000}},
        {"run.scene", "--scene", "Start in this scene (LoginS, MenuS, GameS)", &S::scene},
        {"run.seed", "--seed", "Seed of the random source (default: a fresh seed)", &S::seed},
        {"run.script", "--script", "Play the player's part from this file of steps (see docs/ui-script.md)", &S::script},
        {"screenshot.path", "--screenshot", "Write a PNG of one frame to this path, then exit", &S::screenshot},
        {"screenshot.at", "--at", "Seconds of game time of the screenshot (needs --screenshot)", &S::screenshotAt, Range{0, 1e6}},
        {"content.dir", "--content", "Directory of the game's content", &S::contentDir},
        {"audio.music_volume", "--music-volume", "Music volume, 0 to 1", &S::musicVolume, Range{0, 1}},
        {"audio.effects_volume", "--effects-volume", "Sound effects volume, 0 to 1", &S::effectsVolume, Range{0, 1}},
        {"input.offset_ms", "--input-offset", "Milliseconds added to each press's time (latency)", &S::inputOffsetMs, Range{-1000, 1000}},
        {"input.event_timing", "--event-timing", "How a window times presses: device, pump or frame", &S::eventTiming},
        {"keys.back", "--key-back", "Keys of the back action", &S::keyBack},
        {"keys.fullscreen", "--key-fullscreen", "Keys that toggle fullscreen", &S::keyFullscreen},
        {"log.level", "--log-level", "Log level: debug, info, warn, error", &S::logLevel},
    });
    // clang-format on
    return table;
}

namespace {

// A mistyped key name would silently leave an action without a key.
bool KnownKeys(const config::Values::Value& v, std::string& why) {
    const auto* list = std::get_if<std::vector<std::string>*>(&v.ref);
    if (!list || !v.spec->key.starts_with("keys.")) return true;
    for (const std::string& name : **list)
        if (SDL_GetKeyFromName(name.c_str()) == SDLK_UNKNOWN) {
            why = fmt::format("names an unknown key '{}'", name);
            return false;
        }
    return true;
}

bool CheckKeyNames(const config::Values& values, std::string& error) {
    for (const config::Values::Value& v : values.All()) {
        std::string why;
        if (!KnownKeys(v, why)) {
            error = fmt::format("{} {}", v.spec->Describe(), why);
            return false;
        }
    }
    return true;
}

// The rules of Validate that concern one value alone, for a value read from the file.
bool CheckValue(const config::Values::Value& v, std::string& why) {
    if (!KnownKeys(v, why)) return false;
    const auto* text = std::get_if<std::string*>(&v.ref);
    if (!text) return true;
    if (v.spec->key == "input.event_timing" && **text != "device" && **text != "pump" && **text != "frame") {
        why = "must be device, pump or frame";
        return false;
    }
    LogLevel level;
    if (v.spec->key == "log.level" && !Log::ParseLevel(**text, level)) {
        why = "must be debug, info, warn or error";
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path Settings::FileInConfigDir() {
    return Paths::ConfigDir() / "settings.toml";
}

bool Settings::Load(int argc, char** argv, Settings& out, std::string& error, bool& exitNow,
                    const std::vector<Layer>& layers) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Load(FileInConfigDir(), args, out, error, exitNow, nullptr, layers);
}

bool Settings::Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                    Settings& out, std::string& error, bool& exitNow, std::string* helpText,
                    const std::vector<Layer>& layers) {
    exitNow = false;
    error.clear();
    Settings loaded;
    loaded.contentDir = Paths::DefaultContentDir().string();
    config::Values values = Table().Bind(loaded);
    for (const Layer& layer : layers) values.Append(layer.values);
    values.GroupBySection();
    for (const Layer& layer : layers)
        for (const auto& [key, anchor] : layer.placeBefore) values.PlaceBefore(key, anchor);

    // The command line is parsed first, so that --help and --config work even when the settings
    // file is broken; the flags write their values straight in, and the file leaves those alone.
    CLI::App app{"beatstage: a rhythm-dance game. Settings come from the settings file, then these flags.",
                 "beatstage"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    config::AddFlags(app, values);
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

    const std::filesystem::path file = configFile.empty() ? tomlPath : std::filesystem::path(configFile);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        // What the file gets wrong costs that value alone (its default stays); the game starts and
        // says so. The command line is the player's own typing: it still stops the game.
        std::vector<std::string> unknown;
        config::TomlRead how{config::TomlTypes::Exact, &app, &unknown, &loaded.settingsNotices};
        how.check = [&layers](const config::Values::Value& v, std::string& why) {
            if (!CheckValue(v, why)) return false;
            for (const Layer& layer : layers)
                if (layer.check && !layer.check(v, why)) return false;
            return true;
        };
        if (!config::ReadTomlFile(file, values, how, error)) return false;
        for (std::string& warning : unknown) loaded.settingsNotices.push_back(std::move(warning));
        // Asked for in the file alone, a screenshot time without a path has nothing to write.
        if (loaded.screenshotAt > 0 && loaded.screenshot.empty() &&
            !config::Given(app, *Table().Find(&Settings::screenshotAt))) {
            loaded.settingsNotices.push_back(fmt::format(
                "settings file {}: screenshot.at needs screenshot.path; it stays 0", file.string()));
            loaded.screenshotAt = 0;
        }
    } else if (!configFile.empty()) {
        error = fmt::format("the settings file {} does not exist", file.string());
        return false;
    }

    if (!config::CheckRanges(values, error) || !CheckKeyNames(values, error) || !Validate(loaded, error))
        return false;
    for (const Layer& layer : layers)
        if (layer.validate && !layer.validate(error)) return false;
    loaded.settingsFile = file.string();
    out = std::move(loaded);
    return true;
}

bool Settings::Validate(const Settings& s, std::string& error) {
    auto fail = [&](auto field, const std::string& what) {
        error = fmt::format("{} {}", Table().Describe(field), what);
        return false;
    };
    if (s.screenshotAt > 0 && s.screenshot.empty())
        return fail(&Settings::screenshotAt, "needs a screenshot path (--screenshot PATH)");
    if (s.eventTiming != "device" && s.eventTiming != "pump" && s.eventTiming != "frame")
        return fail(&Settings::eventTiming,
                    fmt::format("must be device, pump or frame, not '{}'", s.eventTiming));
    LogLevel level;
    if (!Log::ParseLevel(s.logLevel, level))
        return fail(&Settings::logLevel,
                    fmt::format("must be debug, info, warn or error, not '{}'", s.logLevel));
    return true;
}

}  // namespace bs
