#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace bs {

// The machinery behind the settings table: reads a TOML document into the fields it names and
// binds one command-line flag per field, so that Settings itself stays a list of declarations.
class SettingsTable {
public:
    using Field = std::variant<bool Settings::*, int Settings::*, int64_t Settings::*, float Settings::*,
                               double Settings::*, std::string Settings::*,
                               std::optional<int64_t> Settings::*, std::vector<std::string> Settings::*>;

    struct Entry {
        std::string_view key;   // "section.name" in settings.toml
        std::string_view flag;  // "--name" on the command line
        std::string_view help;
        Field field;
    };

    // A flag that the command line may have set, and the entry it belongs to.
    struct Binding {
        CLI::Option* option;
        const Entry* entry;
    };

    explicit SettingsTable(std::vector<Entry> entries);

    const std::vector<Entry>& Entries() const { return entries; }
    const Entry* FindKey(std::string_view key) const;
    const Entry* FindField(const Field& field) const;
    // "window.width (--width)", for messages about a value.
    std::string Describe(const Field& field) const;

    // Applies a TOML document to out. Unknown keys are logged as warnings and skipped; a syntax
    // error or a value of the wrong type fails with a message naming fileName and the line.
    bool ReadToml(std::string_view text, const std::string& fileName, Settings& out,
                  std::string& error) const;

    // One option per entry, writing into target; the help shows each value of defaults.
    std::vector<Binding> AddFlags(CLI::App& app, Settings& target, const Settings& defaults) const;

    static void Copy(const Entry& entry, const Settings& from, Settings& to);
    // The value as --help shows it: lists joined by commas, an unset seed as "".
    static std::string ValueText(const Entry& entry, const Settings& settings);

private:
    std::vector<Entry> entries;
};

}  // namespace bs
