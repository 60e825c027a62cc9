#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/SettingsTable.h"

namespace CLI {
class App;
}

namespace bs::config {

// How closely a value in the file must have its setting's type.
enum class TomlTypes {
    Exact,        // true or false for a switch, an integer for an integer (also for a number)
    Convertible,  // also what converts without loss: 1 for true, 8470.0 for 8470
};

struct TomlRead {
    TomlTypes types = TomlTypes::Exact;
    // The settings this command line gave stay as it set them: flags win over the file.
    const CLI::App* flags = nullptr;
    // Gets one warning per key the settings do not know, in the file's order; null ignores them.
    std::vector<std::string>* unknown = nullptr;
};

// Reads a TOML document into the values. False with a message naming fileName and the line for
// a syntax error or a value of the wrong type; the values may then be partly set, so a caller
// reads into a copy it keeps only on success.
bool ReadToml(std::string_view text, const std::string& fileName, const Values& values, const TomlRead& how,
              std::string& error);
// The same for a file; one that cannot be read is an error naming it.
bool ReadTomlFile(const std::filesystem::path& file, const Values& values, const TomlRead& how,
                  std::string& error);

// The whole of a settings file, or false with the reason.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& error);

}  // namespace bs::config
