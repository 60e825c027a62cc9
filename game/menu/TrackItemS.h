#pragma once
#include <array>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

class Image;
class Text;

// One row of the track list: title, singer, length, difficulty (word and colour) and the
// player's best score. The parts are set in the row template.
class TrackItemS : public Behaviour {
public:
    Text* titleT = nullptr;
    Text* singerT = nullptr;
    Text* timeT = nullptr;
    Text* scoreT = nullptr;
    Text* diffT = nullptr;
    Image* icImg = nullptr;  // the row's icon; code never changes it
    Image* diffImg = nullptr;
    Image* frameImg = nullptr;    // the row's card, outlined brighter for the current track
    Node* currentMark = nullptr;  // shown on the current track's row
    // By difficulty: 0 easy, 1 normal, 2 hard.
    std::array<Color, 3> colors{Color::Hex(0x7CFF6B), Color::Hex(0xFFD23F), Color::Hex(0xFF3CAC)};

    void SetTitle(const std::string& val);
    void SetSinger(const std::string& val);
    void SetTime(const std::string& val);
    // The word, then the badge takes that difficulty's colour.
    void SetDiffT(const std::string& val);
    void SetDiffColor(Color val);
    void SetScoreT(int val);
    // Marks the row as the track the next match plays, or not.
    void SetCurrent(bool current);
    bool IsCurrent() const;
    // 0 for exactly "Easy", 1 for exactly "Normal", 2 for any other word.
    int GetDifficulty() const;
    // The menu's song label for this row: "\"title\"\n- singer -".
    std::string GetSongName() const;
};

}  // namespace bs
