#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/SettingsTable.h"

namespace bs {

// Everything a player or a test can configure in the engine, as plain fields with their
// defaults. Each field is declared once more in the table in Settings.cpp (TOML key, command-line
// flag, help, range), which is where every setting is documented. Adding a setting: a field here,
// a line in the table. The program above the engine brings its own settings as a Layer, read from
// the same file and command line.
//
// Values come from the defaults, then settings.toml in the config directory, then the
// command line, each overriding the one before.
struct Settings {
    // Window and frame loop.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool headless = false;
    float pace = 0;  // headless: game seconds a wall-clock second; 0 runs as fast as the machine
    int fps = 60;

    // One screenshot of the frame at screenshotAt seconds (0: not set), then exit.
    std::string screenshot;
    double screenshotAt = 0;

    // Content and start-up. Load fills contentDir with Paths::DefaultContentDir() unless set.
    std::string contentDir;
    std::string scene;
    std::optional<int64_t> seed;  // not set: a fresh seed each run
    // A file of player's steps (UiScript) run from the first frame: tests and screenshots.
    std::string script;

    // Audio.
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;

    // Input: the latency correction and the engine's own key bindings (SDL key names).
    int inputOffsetMs = 0;
    // How a window times input events: "device" (the window system's time of a press where it
    // gives one, else the moment the event arrives, looked for about every millisecond), "pump"
    // (the arrival only), "frame" (once a frame, as SDL stamps them; for comparison).
    std::string eventTiming = "device";
    std::vector<std::string> keyBack{"Escape"};
    std::vector<std::string> keyFullscreen{"F11"};

    // The settings file Load read, or would have read (the one changes are written back to).
    std::string settingsFile;
    // What Load could not use in that file, each naming the file, the line and the value: a value
    // of the wrong type, out of its range or refused by a rule keeps its default; an unknown
    // setting is ignored; a malformed or unreadable file gives only defaults. For the player to
    // read (the log, a notice in the game); the game starts all the same.
    std::vector<std::string> settingsNotices;

    // The engine log.
    std::string logLevel = "info";

    // Settings of a layer above the engine, read along with the engine's from the same file and
    // command line (and listed by the same --help): values bound to the layer's own struct (a copy
    // it keeps once Load succeeds), and the rules beyond each value's range that they must keep.
    // check, when set, is the layer's rule for one of its values (false with what is wrong), which
    // a value from the file that breaks it falls back on its default for.
    struct Layer {
        config::Values values;
        std::function<bool(std::string& error)> validate;
        std::function<bool(const config::Values::Value& value, std::string& why)> check;
        // Where --help lists its settings among the engine's: each key just before the engine
        // key it names.
        std::vector<std::pair<std::string_view, std::string_view>> placeBefore;
    };

    // Reads FileInConfigDir() and the process's arguments into out and the layers. On --help the
    // help goes to stdout and exitNow is set. Every value must keep its range and every list of a
    // "keys." setting, the layers' too, must name keys SDL knows; then Validate's rules and each
    // layer's apply. A value in the settings file that breaks them keeps its default and is
    // described in settingsNotices (so is an unknown setting, or a file that cannot be read or
    // parsed). False with a message naming the flag for a command line that cannot be used (or
    // a --config file that does not exist); out is then left unchanged.
    static bool Load(int argc, char** argv, Settings& out, std::string& error, bool& exitNow,
                     const std::vector<Layer>& layers = {});
    // The same with a given settings file and arguments (without the program name); the help
    // goes to helpText when it is given, to stdout otherwise. A missing settings file is fine.
    static bool Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                     Settings& out, std::string& error, bool& exitNow, std::string* helpText = nullptr,
                     const std::vector<Layer>& layers = {});
    // The rules beyond each value's range: --at with --screenshot, the names of a log level and of
    // an event timing.
    static bool Validate(const Settings& settings, std::string& error);

    // settings.toml in the user's config directory.
    static std::filesystem::path FileInConfigDir();
    // The table of every engine setting, in the order --help lists them.
    static const config::Table<Settings>& Table();
};

}  // namespace bs
