/*
 * Checks the score widget's number format and its animation. The fixture wires a ScoreS to its own
 * node and two labels, then runs the engine in frames of 1/64 s; UpdateScore starts both a count
 * towards the new score and a scale pulse, and the tests sample them part way and after the end.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/ScoreS.h"

using namespace bs;

namespace {

class ScoreSTest : public ::testing::Test {
protected:
    ScoreSTest() {
        Engine::BuildScope scope(engine);
        Node* root = engine.CreateNode("Score");
        score = root->AddBehaviour<ScoreS>();
        score->rect = root;
        for (size_t i = 0; i < 2; ++i) {
            score->scoreT[i] = root->CreateChild("label")->AddBehaviour<Text>();
            score->scoreT[i]->text = "000000";
        }
    }
    void Run(double seconds) { engine.Advance(seconds, 64); }
    void ExpectShown(const std::string& text) {
        EXPECT_EQ(score->scoreT[0]->text, text);
        EXPECT_EQ(score->scoreT[1]->text, text);
    }

    Engine engine;
    ScoreS* score = nullptr;
};

TEST(ScoreSFormat, SixDigitsAtLeast) {
    const std::pair<int, const char*> cases[] = {
        {0, "000000"}, {60, "000060"}, {999999, "999999"}, {1000000, "1000000"}, {1234567, "1234567"},
    };
    for (auto [val, text] : cases) EXPECT_EQ(ScoreS::FormatScore(val), text) << val;
}

TEST_F(ScoreSTest, CountsUpToTheScoreInHalfASecond) {
    score->UpdateScore(600);
    Run(0.25);
    EXPECT_GT(score->scoreTemp, 0);
    EXPECT_LT(score->scoreTemp, 600);
    ExpectShown(ScoreS::FormatScore(score->scoreTemp));
    // One frame beyond the half second, so the check does not hang on the count ending exactly on
    // a frame.
    Run(0.25 + 1.0 / 64);
    EXPECT_EQ(score->scoreTemp, 600);
    ExpectShown("000600");
}

TEST_F(ScoreSTest, TheShownValueNeverPassesTheTarget) {
    score->UpdateScore(60);
    int last = 0;
    // 40 frames are 0.625 s, enough to see the count finish and stay at 60.
    for (int frame = 0; frame < 40; ++frame) {
        Run(1.0 / 64);
        EXPECT_GE(score->scoreTemp, last);
        EXPECT_LE(score->scoreTemp, 60);
        last = score->scoreTemp;
    }
    ExpectShown("000060");
}

TEST_F(ScoreSTest, APulseSwellsAndComesBackToRest) {
    score->UpdateScore(10);
    Run(0.35);
    EXPECT_GT(score->rect->scale.x, 1.1f);
    Run(0.4);
    // An exact comparison: the pulse has to finish on the rest scale itself, not merely close to
    // it.
    EXPECT_EQ(score->rect->scale, Vec3::One());
}

TEST_F(ScoreSTest, OverlappingCountsEndOnTheLastScoreAtRestScale) {
    score->UpdateScore(100);
    Run(0.25);  // the first count and pulse are half way
    score->UpdateScore(250);
    // Long enough for both counts and pulses to run out, so a first one still writing would show
    // as a wrong score or scale.
    Run(1.0);
    EXPECT_EQ(score->scoreTemp, 250);
    ExpectShown("000250");
    EXPECT_EQ(score->rect->scale, Vec3::One());
}

}  // namespace
