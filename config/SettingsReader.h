#pragma once
#include <filesystem>
#include <functional>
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
    TomlRead(TomlTypes types = TomlTypes::Exact, const CLI::App* flags = nullptr,
             std::vector<std::string>* unknown = nullptr, std::vector<std::string>* problems = nullptr)
        : types(types), flags(flags), unknown(unknown), problems(problems) {}

    TomlTypes types = TomlTypes::Exact;
    // The settings this command line gave stay as it set them: flags win over the file.
    const CLI::App* flags = nullptr;
    // Gets one warning per key the settings do not know, in the file's order; null ignores them.
    std::vector<std::string>* unknown = nullptr;
    // Set, a value that cannot be used (of the wrong type, outside its range, refused by check)
    // keeps what it held before (its default) and is described here, naming the file, the line
    // and the value, instead of failing the read; so is a malformed or unreadable file, which
    // then sets nothing. Null: each of those fails the read.
    std::vector<std::string>* problems = nullptr;
    // The caller's rule for a value beyond its type and range (the names of keys, of a level);
    // false with what is wrong ("names an unknown key 'Spcae'").
    std::function<bool(const Values::Value&, std::string& why)> check;
};

// Reads a TOML document into the values. False with a message naming fileName and the line for
// a syntax error or a value that cannot be used (unless how.problems takes them); the values may
// then be partly set, so a caller reads into a copy it keeps only on success.
bool ReadToml(std::string_view text, const std::string& fileName, const Values& values, const TomlRead& how,
              std::string& error);
// The same for a file; one that cannot be read is an error naming it.
bool ReadTomlFile(const std::filesystem::path& file, const Values& values, const TomlRead& how,
                  std::string& error);

// The whole of a settings file, or false with the reason.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& error);

}  // namespace bs::config
