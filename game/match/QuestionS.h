#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"

namespace bs {

class QItemS;

// The row of arrow prompts the player copies before each beat: a pool of cells made once per
// match, of which the first maxQIcurr are shown. Each new sequence draws fresh arrows; each
// entered direction is compared with the next cell; the controller asks whether the sequence
// is complete, whether it was all correct and how many were correct. Its length follows the
// in-match level within the bounds of the difficulty.
//
// Direction codes: 0 left, 1 up, 2 right, 3 down.
class QuestionS : public Behaviour {
public:
    std::string qItemPref = "QItem";                 // template of one cell (carries a QItemS)
    std::vector<std::shared_ptr<Texture>> spriteQs;  // arrow pictures by direction code
    int maxQI = 0;                                   // pool size: the longest sequence
    int maxQIcurr = 1;                               // length of the current sequence
    int maxQIcurrLimit = 1;                          // the shortest: the difficulty's start
    int currNote = 0;                                // entered so far; the next cell compared
    int correctNote = 0;                             // entered correctly so far

    // Set-up by difficulty: pool size, starting length and the row's width.
    struct Setup {
        int maxQI;
        int startLength;
        float rowWidth;
    };
    static Setup SetupFor(int difficulty);
    static constexpr float rowHeight = 100;

    void InitQ();
    void StarQNote();
    void AddNote(int val);
    bool IsCompleteNote() const { return currNote == maxQIcurr; }
    bool IsPerfectNote() const { return correctNote == maxQIcurr; }
    int GetCorrectNote() const { return correctNote; }
    void IncreaseMaxIq();
    void DecreaseMaxIq();
    void PlayAnimScale();

    // Cell k of the pool (null outside it).
    QItemS* Cell(int k) const;
    int CellCount() const { return static_cast<int>(cells.size()); }

    static constexpr float pulseScale = 0.9f;
    static constexpr float pulseSeconds = 0.1f;
    // Distance between the centres of shown cells while the row is wide enough for it.
    static constexpr float cellPitch = 96;

private:
    void LayOutShown();

    std::vector<QItemS*> cells;
};

}  // namespace bs
