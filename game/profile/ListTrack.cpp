/*
 * Keeps the tracks with the player's score for each, and answers questions about the currently
 * chosen song. LoadContent reads the catalog text, Init builds DtTrackList from it, and
 * SetListScoreTrack then lays stored scores over the records. The chosen song and the score of a
 * finished match come from GlobalVarS, so the methods that use them also handle its absence.
 */
#include "profile/ListTrack.h"

#include <algorithm>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "profile/CatalogText.h"
#include "profile/GlobalVarS.h"

namespace bs {

bool ListTrack::Init() {
    DtTrackList.clear();
    JsonNode list = BeginInit(DataTrackDetail);
    if (!list.IsValid()) return false;

    const int count = list.Count();
    DtTrackList.reserve(count);
    for (int i = 0; i < count; ++i) {
        JsonNode e = list[i];
        DtTrackList.emplace_back(e["title"].AsText(), e["singer"].AsText(), e["time"].AsText(),
                                 e["difficulty"].AsText(), e["score"].AsInt());
    }
    return Built();
}

void ListTrack::SetListScoreTrack(const std::string& val) {
    JsonNode doc = JsonNode::Parse(val);
    JsonNode list = doc["list"];
    if (!doc.IsObject() || !list.IsArray()) {
        Log::Warn("ListScoreTrack is not an object with a \"list\" array; best scores unchanged");
        return;
    }
    // By position alone: tracks are only ever added at the end of the catalog.
    const size_t n = std::min(static_cast<size_t>(list.Count()), DtTrackList.size());
    // Only "score" is read; the title that GetListScoresTrack writes isn't compared. With 3 stored
    // scores and 5 tracks, the last two keep their values.
    for (size_t i = 0; i < n; ++i) DtTrackList[i]._Score = list[i]["score"].AsInt();
}

std::string ListTrack::GetListScoresTrack() const {
    std::string out = "{\"list\":[";
    for (size_t i = 0; i < DtTrackList.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"title\":\"";
        out += DtTrackList[i]._Title;
        out += "\", \"score\":\"";
        out += std::to_string(DtTrackList[i]._Score);
        out += "\"}";
    }
    out += "]}";
    return out;
}

// Replaces the stored score with scoreFinal without comparing the two, so a caller that wants to
// keep the higher one has to check GetScoreTrackByID first. An id outside the catalog changes
// nothing.
void ListTrack::SetScoreTrackByID(int id) {
    if (id < 0 || static_cast<size_t>(id) >= DtTrackList.size()) return;
    if (!GlobalVarS::Instance) {
        Log::Error("SetScoreTrackByID({}): no global state to take scoreFinal from", id);
        return;
    }
    DtTrackList[id]._Score = GlobalVarS::Instance->scoreFinal;
}

int ListTrack::GetScoreTrackByID(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= DtTrackList.size()) return 0;
    return DtTrackList[id]._Score;
}

int ListTrack::SongIDOrZero() const {
    if (!GlobalVarS::Instance) {
        Log::Warn("no global state; reading track 0");
        return 0;
    }
    return GlobalVarS::Instance->songID;
}

// Falls back to track 0 for an id out of range, such as 7 in a catalog of 5, and gives null only
// when the catalog is empty. The pointer refers into DtTrackList, so it must not be kept across
// Init.
const DataTrack* ListTrack::TrackOrFirst(int id) const {
    if (DtTrackList.empty()) {
        Log::Warn("track {} asked of an empty track catalog", id);
        return nullptr;
    }
    if (id < 0 || static_cast<size_t>(id) >= DtTrackList.size()) {
        Log::Warn("songID {} is outside the track catalog of {}; using track 0", id, DtTrackList.size());
        return &DtTrackList[0];
    }
    return &DtTrackList[id];
}

int ListTrack::GetDifficulty() const {
    const DataTrack* t = TrackOrFirst(SongIDOrZero());
    // An empty catalog gives 0, the same value as "Easy".
    return t ? DifficultyFromWord(t->_Difficulty) : 0;
}

std::string ListTrack::GetSong() const {
    const DataTrack* t = TrackOrFirst(SongIDOrZero());
    return t ? SongDisplayName(t->_Title, t->_Singer) : std::string();
}

// The match is exact and case-sensitive: "Hard", "easy" and an empty word all give 2.
int ListTrack::DifficultyFromWord(const std::string& word) {
    if (word == "Easy") return 0;
    if (word == "Normal") return 1;
    return 2;
}

std::string ListTrack::DifficultyLabel(int difficulty) {
    if (difficulty == 0) return "Easy";
    if (difficulty == 1) return "Normal";
    return "Hard";
}

std::string ListTrack::SongDisplayName(const std::string& title, const std::string& singer) {
    // Title "Neon" by singer "Ada" becomes two lines: "Neon" in quotes, then - Ada -.
    return "\"" + title + "\"\n- " + singer + " -";
}

bool ListTrack::LoadContent(const std::filesystem::path& contentDir, std::string& error) {
    // Only the text is read and checked here; DtTrackList stays as it was until Init runs.
    return LoadCatalogText(contentDir, catalogFile, DataTrackDetail, error).IsValid();
}

}  // namespace bs
