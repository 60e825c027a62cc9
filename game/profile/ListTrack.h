#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/TextResource.h"
#include "profile/CatalogList.h"
#include "profile/DataTrack.h"

namespace bs {

// The fixed catalog of tracks, the player's best score per track, and the score-list text
// stored on the backend under "ListScoreTrack". A track's position in DtTrackList is the
// track index (songID) and the index of its music clip.
//
// Catalog text: {"list":[{"title":"...","singer":"...","time":"2:05","difficulty":"Easy",
// "score":0}, ...]} ("score" may also be a string holding the integer).
class ListTrack : public CatalogList<ListTrack> {
public:
    static constexpr const char* nodeName = "ListTrack";
    static constexpr const char* catalogFile = "tracks.json";

    TextResource DataTrackDetail;        // the catalog text, set in the scene
    std::vector<DataTrack> DtTrackList;  // built by Init

    // Builds DtTrackList from DataTrackDetail. A text that is not an object with a "list" array
    // gives an empty catalog, is logged naming the file, and returns false with the reason in
    // InitError(): the game cannot run without its catalog.
    bool Init();

    // Applies a stored score list by position alone (the stored titles are not compared). A
    // text that is not an object with a "list" array changes nothing; an item without "score"
    // sets 0.
    void SetListScoreTrack(const std::string& val);
    // {"list":[{"title":"A", "score":"1200"},{"title":"B", "score":"0"}]} for the current scores.
    std::string GetListScoresTrack() const;

    // The best score of track id becomes GlobalVarS::scoreFinal; nothing for an id outside the
    // catalog.
    void SetScoreTrackByID(int id);
    // 0 for an id outside the catalog.
    int GetScoreTrackByID(int id) const;

    // The difficulty number and display name of track GlobalVarS::songID. A songID outside
    // the catalog (a stored one from a longer catalog) is logged and read as track 0, the same
    // track SongS falls back to for its clip, so name, difficulty and music agree; with no
    // tracks at all they give 0 and empty text.
    int GetDifficulty() const;
    std::string GetSong() const;

    // "Easy" 0, "Normal" 1, any other word 2; exact and case-sensitive ("normal" is hard).
    static int DifficultyFromWord(const std::string& word);
    // "Easy", "Normal", "Hard" for 0, 1 and anything else.
    static std::string DifficultyLabel(int difficulty);
    // "\"" title "\"" "\n" "- " singer " -".
    static std::string SongDisplayName(const std::string& title, const std::string& singer);
    // The track at index id, or track 0 when id is outside the catalog (null when it is empty).
    const DataTrack* TrackOrFirst(int id) const;

    // Reads the catalog text from contentDir into DataTrackDetail. False, logged and with the
    // reason in `error`, when it is missing or malformed.
    bool LoadContent(const std::filesystem::path& contentDir, std::string& error);

private:
    int SongIDOrZero() const;
};

}  // namespace bs
