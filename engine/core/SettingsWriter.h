#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Settings.h"

namespace bs {

// Writes chosen settings back into settings.toml the way a person would edit it: each value's
// line is changed in place (its comment kept), a key the file lacks goes under its table (a
// table the file lacks at the end), and every other line — comments, blank lines, keys the game
// does not know — stays as it was.
//
//   SettingsWriter::Save(Settings::FileInConfigDir(), settings, {"audio.music_volume"}, error);
class SettingsWriter {
public:
    // The text with the values of `keys` ("section.name", from Settings::Table) set to those of
    // settings.
    static std::string Update(std::string_view text, const Settings& settings, const std::vector<std::string>& keys);
    // Reads the file (none is an empty one), updates it and writes it back whole (through a
    // temporary file and a rename, so a failed write leaves the old one). False with the reason.
    static bool Save(const std::filesystem::path& file, const Settings& settings, const std::vector<std::string>& keys,
                     std::string& error);
    // A value as TOML writes it: true, 12, 0.5, "text", ["A", "B"].
    static std::string TomlValue(const SettingsTable& table, std::string_view key, const Settings& settings);
};

}  // namespace bs
