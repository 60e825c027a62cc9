/*
 * Checks the row of arrows a player has to enter: its size for a difficulty, how a sequence is
 * drawn, how entries are judged, and its animations. Make sets the difficulty before it creates
 * the row and calls InitQ, which builds a fixed pool of hidden cells. StarQNote then shows as many
 * of them as the current length, and AddNote judges entries from the first cell on. The length can
 * change at any moment, but the visible cells follow at the next StarQNote.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "profile/GlobalVarS.h"

namespace bs {
namespace {

// An arrow row of the given difficulty with its cell template and four distinct pictures.
class ArrowRow : public ::testing::Test {
protected:
    Engine engine;
    GlobalVarS* global = nullptr;
    QuestionS* qs = nullptr;
    std::array<std::shared_ptr<Texture>, 4> arrows;

    void SetUp() override {
        engine.random.Seed(7);
        global = engine.CreateNode("GlobalVarS")->AddBehaviour<GlobalVarS>();
        QItemS::RegisterTemplate(engine);
        // The pictures differ in their red value and are separate textures, so a cell showing the
        // wrong direction's picture is noticed.
        for (int k = 0; k < 4; ++k) arrows[k] = Texture::Solid(1, 1, static_cast<uint8_t>(k), 0, 0, 255);
    }
    void Make(int difficulty) {
        global->difficulty = difficulty;
        qs = engine.CreateNode("Row")->AddBehaviour<QuestionS>();
        qs->spriteQs.assign(arrows.begin(), arrows.end());
        qs->InitQ();
    }
    // Counts over the whole pool, not just the current length, so a cell left visible from a
    // longer sequence is counted too.
    int Shown() const {
        int n = 0;
        for (int k = 0; k < qs->CellCount(); ++k) n += qs->Cell(k)->node->ActiveSelf() ? 1 : 0;
        return n;
    }
    void Step(double seconds) { engine.Advance(seconds, 60); }
};

TEST_F(ArrowRow, SetUpFollowsTheDifficulty) {
    struct Case {
        int difficulty, pool, start;
        float width;
    };
    // Difficulty 7 is outside the known range and must get the same row as 2.
    for (const Case c : {Case{0, 5, 1, 400}, Case{1, 10, 3, 600}, Case{2, 15, 4, 800}, Case{7, 15, 4, 800}}) {
        SCOPED_TRACE(c.difficulty);
        Make(c.difficulty);
        EXPECT_EQ(qs->maxQI, c.pool);
        EXPECT_EQ(qs->maxQIcurr, c.start);
        EXPECT_EQ(qs->maxQIcurrLimit, c.start);
        EXPECT_EQ(qs->node->size, (Vec2{c.width, 100}));
        ASSERT_EQ(qs->node->ChildCount(), static_cast<size_t>(c.pool));
        for (int k = 0; k < c.pool; ++k) {
            // The cells must be the row's children in the same order as their index, as the layout
            // follows the child order.
            EXPECT_EQ(qs->node->Child(static_cast<size_t>(k)), qs->Cell(k)->node) << k;
            EXPECT_FALSE(qs->Cell(k)->node->ActiveSelf()) << k;
        }
        // The old row is removed, with a frame for it to go, before the next difficulty builds its
        // own.
        qs->node->Destroy();
        Step(1.0 / 60);
    }
}

TEST_F(ArrowRow, ANewSequenceShowsItsLengthWithFreshArrowsInTheNotEnteredTint) {
    Make(1);
    std::set<int> seen;
    // Forty rounds of three arrows give 120 draws, plenty for all four directions to turn up.
    for (int round = 0; round < 40; ++round) {
        qs->StarQNote();
        EXPECT_EQ(Shown(), 3);
        EXPECT_EQ(qs->currNote, 0);
        EXPECT_EQ(qs->correctNote, 0);
        for (int k = 0; k < 3; ++k) {
            QItemS* cell = qs->Cell(k);
            ASSERT_TRUE(cell->node->ActiveSelf());
            ASSERT_GE(cell->id, 0);
            ASSERT_LE(cell->id, 3);
            EXPECT_EQ(cell->img->picture, arrows[cell->id]);
            EXPECT_EQ(cell->efC->picture, arrows[cell->id]);
            EXPECT_EQ(cell->img->color, cell->colorChecked[0]);
            seen.insert(cell->id);
        }
    }
    EXPECT_EQ(seen.size(), 4u);  // every direction turns up
}

TEST_F(ArrowRow, EntriesAreComparedInOrderAndNotRetried) {
    Make(1);  // three arrows
    qs->StarQNote();
    const int a = qs->Cell(0)->id, b = qs->Cell(1)->id, c = qs->Cell(2)->id;
    // Adding one and wrapping at four always gives a valid direction other than the right one; 3
    // becomes 0, for example.
    const int wrongB = (b + 1) % 4;
    struct Step {
        int val, currNote, correctNote;
        bool complete, perfect;
    };
    const std::vector<Step> steps{
        {a, 1, 1, false, false},
        {wrongB, 2, 1, false, false},  // wrong: the next entry goes to the next cell
        {c, 3, 2, true, false},
    };
    for (const Step& s : steps) {
        qs->AddNote(s.val);
        EXPECT_EQ(qs->currNote, s.currNote);
        EXPECT_EQ(qs->correctNote, s.correctNote);
        EXPECT_EQ(qs->GetCorrectNote(), s.correctNote);
        EXPECT_EQ(qs->IsCompleteNote(), s.complete);
        EXPECT_EQ(qs->IsPerfectNote(), s.perfect);
    }
    // The tint means "entered", not "correct", so the wrongly entered middle cell has it as well.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(qs->Cell(k)->img->color, qs->Cell(k)->colorChecked[1]) << k;

    qs->StarQNote();
    for (int k = 0; k < 3; ++k) qs->AddNote(qs->Cell(k)->id);
    EXPECT_TRUE(qs->IsCompleteNote());
    EXPECT_TRUE(qs->IsPerfectNote());
}

TEST_F(ArrowRow, TheFirstEasySequenceIsOneArrowAndPressesPastTheEndChangeNothing) {
    Make(0);
    qs->StarQNote();
    EXPECT_EQ(Shown(), 1);
    qs->AddNote(qs->Cell(0)->id);
    EXPECT_TRUE(qs->IsCompleteNote());
    EXPECT_TRUE(qs->IsPerfectNote());

    // The level is lowered so that even a debug message from the extra press would be captured,
    // and set back right after it.
    Log::SetLevel(LogLevel::Debug);
    Log::Capture capture;
    qs->AddNote((qs->Cell(0)->id + 1) % 4);
    Log::SetLevel(LogLevel::Info);
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(qs->currNote, 1);
    EXPECT_EQ(qs->correctNote, 1);
    EXPECT_TRUE(qs->IsPerfectNote());
}

TEST_F(ArrowRow, LengthChangesStayInTheDifficultysBoundsAndShowAtTheNextSequence) {
    struct Case {
        int difficulty, low, high;
    };
    for (const Case c : {Case{0, 1, 5}, Case{1, 3, 10}, Case{2, 4, 15}}) {
        SCOPED_TRACE(c.difficulty);
        Make(c.difficulty);
        qs->StarQNote();
        qs->DecreaseMaxIq();
        EXPECT_EQ(qs->maxQIcurr, c.low);  // already at the start length
        // Twenty steps exceed the widest gap, from 4 to 15 on the hardest row, so the length is
        // certain to reach its limit.
        for (int i = 0; i < 20; ++i) qs->IncreaseMaxIq();
        EXPECT_EQ(qs->maxQIcurr, c.high);
        // The queries use the new length at once; the cells follow at the next sequence.
        EXPECT_EQ(Shown(), c.low);
        EXPECT_FALSE(qs->IsCompleteNote());
        qs->StarQNote();
        EXPECT_EQ(Shown(), c.high);
        for (int i = 0; i < 20; ++i) qs->DecreaseMaxIq();
        EXPECT_EQ(qs->maxQIcurr, c.low);
        qs->node->Destroy();
        Step(1.0 / 60);
    }
}

TEST_F(ArrowRow, TheRowPulsesToNineTenthsAndBackInAFifthOfASecond) {
    Make(0);
    qs->StarQNote();
    Step(0.1);
    EXPECT_NEAR(qs->node->scale.x, 0.9f, 0.01f);
    // At 0.22 s in total the pulse of 0.2 s is over and the scale is exactly one again.
    Step(0.12);
    EXPECT_FLOAT_EQ(qs->node->scale.x, 1.0f);
}

TEST_F(ArrowRow, ACorrectEntryBurstsAndAWrongOneShakesBackToRest) {
    Make(1);
    qs->StarQNote();
    QItemS* right = qs->Cell(0);
    QItemS* wrong = qs->Cell(1);
    qs->AddNote(right->id);
    // Two places on from the right direction, wrapped at four, so this entry is wrong whatever was
    // drawn.
    qs->AddNote((wrong->id + 2) % 4);

    EXPECT_TRUE(right->efC->node->ActiveSelf());
    EXPECT_FLOAT_EQ(right->efC->node->scale.x, QItemS::burstFrom);
    EXPECT_EQ(right->efC->color, right->colors[0]);
    // The checks below fall at 0.25, 0.40, 0.55 and 0.67 s after the entries, since these steps
    // add up. The shake is still running at the first and over by the third; the burst has its
    // full size by the second and is hidden by the last.
    Step(0.25);
    EXPECT_NE(wrong->node->scale.x, 1.0f);  // shaking
    Step(0.15);
    EXPECT_FLOAT_EQ(right->efC->node->scale.x, QItemS::burstTo);
    EXPECT_TRUE(right->efC->node->ActiveSelf());
    Step(0.15);
    EXPECT_FLOAT_EQ(wrong->node->scale.x, 1.0f);  // the shake ends at rest
    EXPECT_TRUE(right->efC->node->ActiveSelf());  // its fade began 0.15 s in: not over yet
    Step(0.12);
    EXPECT_FALSE(right->efC->node->ActiveSelf());  // hidden at the end of the 0.65 s burst
    EXPECT_EQ(right->efC->color, right->colors[1]);
}

}  // namespace
}  // namespace bs
