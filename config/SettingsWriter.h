#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/SettingsTable.h"

namespace bs::config {

// Writes chosen settings back into a settings file the way a person would edit it: each value's
// line is changed in place (its comment kept), a key the file lacks goes under its table (a
// table the file lacks at the end), and every other line — comments, blank lines, keys the
// program does not know — stays as it was.
//
//   SettingsWriter::Save(file, Settings::Table().Bind(settings), {"audio.music_volume"}, error);
class SettingsWriter {
public:
    // The text with the settings of `keys` ("section.name") set to their values. A key the values
    // do not hold, or an unset number, is left as the text has it.
    static std::string Update(std::string_view text, const Values& values,
                              const std::vector<std::string>& keys);
    // Reads the file (none is an empty one), updates it and writes it back whole (through a
    // temporary file and a rename, so a failed write leaves the old one). False with the reason.
    static bool Save(const std::filesystem::path& file, const Values& values,
                     const std::vector<std::string>& keys, std::string& error);
};

}  // namespace bs::config
