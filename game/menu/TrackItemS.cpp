#include "menu/TrackItemS.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/ListTrack.h"

namespace bs {

void TrackItemS::SetTitle(const std::string& val) {
    if (titleT) titleT->text = val;
}

void TrackItemS::SetSinger(const std::string& val) {
    if (singerT) singerT->text = val;
}

void TrackItemS::SetTime(const std::string& val) {
    if (timeT) timeT->text = val;
}

void TrackItemS::SetDiffT(const std::string& val) {
    if (diffT) diffT->text = val;
    SetDiffColor(colors[static_cast<size_t>(GetDifficulty())]);
}

void TrackItemS::SetDiffColor(Color val) {
    if (diffImg) diffImg->color = val;
}

void TrackItemS::SetScoreT(int val) {
    if (scoreT) scoreT->text = "Score: " + std::to_string(val);
}

int TrackItemS::GetDifficulty() const {
    return ListTrack::DifficultyFromWord(diffT ? diffT->text : std::string());
}

std::string TrackItemS::GetSongName() const {
    return ListTrack::SongDisplayName(titleT ? titleT->text : std::string(), singerT ? singerT->text : std::string());
}

}  // namespace bs
