/*
 * Changes chosen settings inside existing TOML text and leaves the other lines as they are,
 * comments and unknown keys included. Update works on lines, not on a parsed document: it tags
 * each with its table, then for each key replaces the value where it stands or inserts a new line.
 * Save wraps this in file handling: it reads the old text, writes the result to a neighbouring
 * file and renames that over the target, so the target is not left half written.
 */
#include "config/SettingsWriter.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "config/SettingsReader.h"

namespace bs::config {

namespace {

// A carriage return is cut at the end only, where files with CRLF line ends have it. Blank text
// gives an empty string, as the two indexes meet.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

// Where a value ends on its line: before a comment that is not inside a string.
size_t ValueEnd(std::string_view line, size_t from) {
    // Holds the quote character of the string being passed over, 0 outside one. For "a#b" # note,
    // quotes included, the first # is skipped and the result is 6, the second.
    char quote = 0;
    for (size_t i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            // A backslash escapes the next character only in double quotes; TOML's single-quoted
            // strings take it literally.
            if (c == '\\' && quote == '"')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            return i;
        }
    }
    return line.size();
}

// The text has no newline. Inserted lines must carry their table too, since later keys of the same
// call search by it.
struct Line {
    std::string text;
    std::string table;  // the table the line sits in ("" before any header)
};

}  // namespace

std::string SettingsWriter::Update(std::string_view text, const Values& values,
                                   const std::vector<std::string>& keys) {
    // The lines, each with the table it belongs to.
    std::vector<Line> lines;
    std::string table;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        const std::string trimmed = Trim(line);
        if (trimmed.size() > 2 && trimmed[0] == '[' && trimmed[1] != '[') {
            const size_t close = trimmed.find(']');
            if (close != std::string::npos) table = Trim(std::string_view(trimmed).substr(1, close - 1));
        }
        // The table changes before the push, so a header line belongs to the table it opens.
        lines.push_back({std::move(line), table});
        pos = end + 1;
    }
    const bool endsWithNewline = !text.empty() && text.back() == '\n';

    for (const std::string& key : keys) {
        const Values::Value* setting = values.Find(key);
        // An empty text setting still yields a pair of quotes and an empty list yields [], so both
        // are written; only a missing value gives an empty string.
        const std::string value = setting ? TomlText(setting->ref) : std::string();
        if (value.empty()) continue;  // unknown, or an unset optional: left as it is
        const size_t dot = key.rfind('.');
        const std::string section = dot == std::string::npos ? "" : key.substr(0, dot);
        const std::string name = dot == std::string::npos ? key : key.substr(dot + 1);
        bool done = false;
        // Ends as the last line of the table that is neither blank nor a comment. A new key goes
        // right after it, ahead of comments that may introduce the next table.
        size_t lastOfTable = std::string::npos;
        bool tableSeen = false;
        for (size_t i = 0; i < lines.size() && !done; ++i) {
            Line& l = lines[i];
            const std::string trimmed = Trim(l.text);
            const bool isHeader = !trimmed.empty() && trimmed[0] == '[';
            // "name = ..." inside [section], or "section.name = ..." before any table.
            std::string wanted;
            // Headers leave wanted empty and are passed over below, after the table's position has
            // been noted.
            if (l.table == section && !isHeader)
                wanted = name;
            else if (l.table.empty() && !isHeader)
                wanted = key;
            if (l.table == section) {
                tableSeen = true;
                if (!trimmed.empty() && trimmed[0] != '#') lastOfTable = i;
                if (isHeader) lastOfTable = i;
            }
            if (wanted.empty() || trimmed.empty() || trimmed[0] == '#') continue;
            const size_t eq = l.text.find('=');
            // The whole trimmed name must match, so "width" does not hit a line that sets
            // "width_max".
            if (eq == std::string::npos || Trim(std::string_view(l.text).substr(0, eq)) != wanted) continue;
            // Keep the indentation, the key and its spacing, and the comment after the value.
            size_t valueStart = eq + 1;
            while (valueStart < l.text.size() && l.text[valueStart] == ' ') ++valueStart;
            // Setting 1024 in "width = 800  # pixels": the value starts at 8, the comment at 13,
            // and stepping back over the spaces gives 11, so the line becomes "width = 1024  #
            // pixels".
            size_t valueEnd = ValueEnd(l.text, valueStart);
            // The spacing before a comment stays with the comment.
            while (valueEnd > valueStart && (l.text[valueEnd - 1] == ' ' || l.text[valueEnd - 1] == '\t'))
                --valueEnd;
            std::string after = l.text.substr(valueEnd);
            // A list that runs over several lines: its following lines go with the old value.
            std::string old = l.text.substr(valueStart, valueEnd - valueStart);
            if (Trim(old).starts_with("[") && Trim(old).find(']') == std::string::npos) {
                size_t j = i + 1;
                while (j < lines.size() && lines[j].text.find(']') == std::string::npos) ++j;
                if (j < lines.size()) {
                    const size_t close = lines[j].text.find(']');
                    // What follows the closing bracket takes the place of the rest of the first
                    // line, so a comment after the bracket survives and one after the opening line
                    // goes.
                    after = lines[j].text.substr(close + 1);
                    // Only elements behind i move, so the reference l stays valid for the
                    // assignment below.
                    lines.erase(lines.begin() + static_cast<long>(i) + 1,
                                lines.begin() + static_cast<long>(j) + 1);
                }
            }
            l.text = l.text.substr(0, valueStart) + value + after;
            done = true;
        }
        if (done) continue;
        const std::string line = fmt::format("{} = {}", section.empty() ? key : name, value);
        if (tableSeen && lastOfTable != std::string::npos) {
            // Tagging the line with its section lets the next new key of that table find it and go
            // below, so new keys keep the order of the list.
            lines.insert(lines.begin() + static_cast<long>(lastOfTable) + 1, Line{line, section});
        } else if (section.empty()) {
            // A key of no table belongs before the first one.
            lines.insert(lines.begin(), Line{line, ""});
        } else {
            // A blank line sets the new table off from the text before it, unless the file is
            // empty or already ends in one.
            if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", ""});
            lines.push_back({"[" + section + "]", section});
            lines.push_back({line, section});
        }
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i].text;
        if (i + 1 < lines.size() || endsWithNewline || text.empty()) out += '\n';
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

bool SettingsWriter::Save(const std::filesystem::path& file, const Values& values,
                          const std::vector<std::string>& keys, std::string& error) {
    std::string text;
    std::error_code ec;
    // A missing file is no error: text stays empty and Update builds the file from nothing. One
    // that exists but cannot be read stops the save, so its content is not replaced.
    if (std::filesystem::exists(file, ec) && !ReadWholeFile(file, text, error)) return false;
    const std::string updated = Update(text, values, keys);
    // A failure here is not tested, because opening the temporary file in a missing directory then
    // fails and is reported.
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
    // Standing beside the target keeps both on one file system, which a rename needs.
    const std::filesystem::path temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << updated;
        // Buffered text may fail only when it reaches the disk, so it is flushed before the test.
        // A failed open is caught there too. The block then closes the file before the rename.
        out.flush();
        if (!out) {
            error = fmt::format("cannot write the settings file {}: {}", temp.string(), std::strerror(errno));
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is built before the clean-up, since remove overwrites ec.
        error = fmt::format("cannot replace the settings file {}: {}", file.string(), ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace bs::config
