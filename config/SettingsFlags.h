#pragma once
#include <string>

#include "config/SettingsTable.h"

namespace CLI {
class App;
}

namespace bs::config {

// How the flags show in --help.
struct FlagStyle {
    std::string group;         // their heading; empty: with the other options
    bool keyInHelp = true;     // "Window width in pixels [window.width]"
    bool boolDefaults = true;  // "--fullscreen=false"
};

// One option per value, writing straight into its field; --help shows each field's value at the
// time of the call as its default. A list takes "Left,A" or "Left A"; "" in it is dropped, so
// `--key-back ""` leaves the action unbound. 64-bit integers out of range are refused.
void AddFlags(CLI::App& app, const Values& values, const FlagStyle& style = {});

// Whether the parsed command line set this setting.
bool Given(const CLI::App& app, const Spec& spec);

}  // namespace bs::config
