/*
 * Writes a track's values into the widgets of one list row and reads the difficulty and song label
 * back out of those same texts, so the row keeps no copy of its own. A widget pointer left null is
 * skipped.
 */
#include "menu/TrackItemS.h"

#include "engine/core/Node.h"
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
    // Runs after the word is written because the index is read back from it: "Normal" gives 1, so
    // the badge takes colors[1]. The result must stay within 0 to 2, the bounds of colors.
    SetDiffColor(colors[static_cast<size_t>(GetDifficulty())]);
}

void TrackItemS::SetDiffColor(Color val) {
    if (diffImg) diffImg->color = val;
}

void TrackItemS::SetScoreT(int val) {
    if (scoreT) scoreT->text = "Score: " + std::to_string(val);
}

void TrackItemS::SetCurrent(bool current) {
    if (currentMark) currentMark->SetActive(current);
    if (frameImg) {
        frameImg->outlineWidth = current ? 3.0f : 2.0f;
        frameImg->outlineColor = current ? Color::Hex(0xFF3CAC) : Color::Hex(0x6C4BD8);
        frameImg->color = current ? Color::Hex(0x3A1F78, 0.95f) : Color::Hex(0x241453, 0.9f);
    }
}

bool TrackItemS::IsCurrent() const {
    // The mark's own active flag is the record here, so a row without a mark answers false.
    return currentMark && currentMark->ActiveSelf();
}

int TrackItemS::GetDifficulty() const {
    return ListTrack::DifficultyFromWord(diffT ? diffT->text : std::string());
}

std::string TrackItemS::GetSongName() const {
    return ListTrack::SongDisplayName(titleT ? titleT->text : std::string(),
                                      singerT ? singerT->text : std::string());
}

}  // namespace bs
