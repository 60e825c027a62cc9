/*
 * Turns characters.json and tracks.json into checked records, so a bad entry stops the generator
 * before it renders anything. Load takes each file's array from ReadList and walks it in order,
 * fetching required strings through Text and prefixing errors with the file and the entry's index,
 * counted from 0. Styles and bar counts are tried against StyleBook and Song here, and the records
 * keep the order of the files.
 */
#include "ContentCatalog.h"

#include <fmt/core.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Song.h"
#include "StyleBook.h"
#include "Tempo.h"

namespace bs {

namespace {

nlohmann::json ReadList(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot open");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(file.string() + ": not JSON: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("list") || !doc["list"].is_array())
        throw std::runtime_error(file.string() + ": expected an object with a \"list\" array");
    return doc["list"];
}

// The check runs on the decoded string, so a quote or backslash written as a JSON escape is
// refused as well.
std::string Text(const nlohmann::json& entry, const char* key, const std::string& where) {
    if (!entry.contains(key) || !entry[key].is_string())
        throw std::runtime_error(where + ": \"" + key + "\" must be text");
    const std::string v = entry[key].get<std::string>();
    if (v.empty() || v.find('"') != std::string::npos || v.find('\\') != std::string::npos)
        throw std::runtime_error(where + ": \"" + key +
                                 "\" must be non-empty, without quotes or backslashes");
    return v;
}

}  // namespace

std::string ContentCatalog::ClipTime(int bars) {
    const long frames = long(bars) * Tempo::framesPerBar;
    // Integer division drops the started second: a clip of 125.9 seconds counts as 125 and reads
    // "2:05".
    const long seconds = frames / Tempo::sampleRate;  // whole seconds, as a player reads a clock
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

ContentCatalog ContentCatalog::Load(const std::filesystem::path& dir) {
    ContentCatalog c;
    const auto charactersFile = dir / "characters.json";
    const nlohmann::json dancers = ReadList(charactersFile);
    for (size_t i = 0; i < dancers.size(); ++i) {
        const std::string where = fmt::format("{} entry {}", charactersFile.string(), i);
        const nlohmann::json& e = dancers[i];
        Dancer d;
        d.name = Text(e, "name", where);
        d.id = Text(e, "id", where);
        // Missing means not owned. The Text calls above have already refused an entry that is not
        // an object, which value() would throw on without naming the entry.
        const nlohmann::json owned = e.value("isOwned", nlohmann::json(0));
        try {
            // Both 1 and "1" mean owned, 0 and "0" not; what cannot be converted throws and is
            // reported with the entry's place.
            d.owned = owned.is_string() ? std::stoi(owned.get<std::string>()) != 0 : owned.get<int>() != 0;
        } catch (const std::exception&) {
            throw std::runtime_error(where + ": \"isOwned\" must be an integer or a string holding one");
        }
        try {
            // A missing look is handed over as JSON null, so FromJson decides on it like on any
            // other wrong value.
            d.look = DancerLook::FromJson(e.value("look", nlohmann::json()));
        } catch (const std::invalid_argument& err) {
            throw std::runtime_error(where + ": " + err.what());
        }
        c.dancers.push_back(std::move(d));
    }
    const auto tracksFile = dir / "tracks.json";
    const nlohmann::json tracks = ReadList(tracksFile);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string where = fmt::format("{} entry {}", tracksFile.string(), i);
        const nlohmann::json& e = tracks[i];
        Track t;
        t.title = Text(e, "title", where);
        t.singer = Text(e, "singer", where);
        t.time = Text(e, "time", where);
        t.difficulty = Text(e, "difficulty", where);
        t.style = Text(e, "style", where);
        if (!StyleBook::Has(t.style)) throw std::runtime_error(where + ": unknown style \"" + t.style + "\"");
        if (!e.contains("bars") || !e["bars"].is_number_integer())
            throw std::runtime_error(where + ": \"bars\" must be an integer");
        t.bars = e["bars"].get<int>();
        try {
            // The result is dropped; only whether Arrange accepts this number of bars matters. A
            // bad count is thus reported with its entry instead of surfacing when WriteMusic
            // builds the song.
            Song::Arrange(t.bars);
        } catch (const std::invalid_argument& err) {
            throw std::runtime_error(where + ": " + err.what());
        }
        c.tracks.push_back(std::move(t));
    }
    return c;
}

}  // namespace bs
