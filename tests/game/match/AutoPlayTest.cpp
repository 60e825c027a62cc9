/*
 * Checks the automatic player by letting it play whole matches on a test rig and comparing what
 * the game judged with what the bot aimed at. One helper builds the rig, seeds the engine's random
 * source, attaches the bot and steps audio and engine together until the bot reports or a time cap
 * runs out. The tests then read the bot's press times, the game's counters and the reported JSON
 * line. Two of them also capture the debug log, since the judged distances are read from there,
 * and pair the entries with the presses by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameMTestRig.h"
#include "engine/core/Log.h"
#include "match/AutoPlay.h"

namespace bs {
namespace {

using matchtest::MatchRig;

TEST(AutoPlay, TheSkillSetsTheSpreadOfTheTimingAndTheMistakes) {
    AutoPlay bot;
    struct Case {
        float skill;
        double spread;
    };
    // Starts above the widest expected spread, 0.2, so the first case passes the strictly falling
    // check too.
    double last = 1;
    // Halfway up the skill range the expected spread is the geometric mean of the ends: sqrt(0.003
    // * 0.2) is about 0.0245 s, not the arithmetic middle of about 0.1 s.
    for (const Case c : {Case{0, 0.2}, Case{0.5f, std::sqrt(0.003 * 0.2)}, Case{1, 0.003}}) {
        bot.skill = c.skill;
        EXPECT_NEAR(bot.TimingSpreadSeconds(), c.spread, 1e-9) << c.skill;
        EXPECT_LT(bot.TimingSpreadSeconds(), last);
        last = bot.TimingSpreadSeconds();
    }
    bot.skill = 1;
    EXPECT_EQ(bot.WrongArrowChance(), 0);
    EXPECT_EQ(bot.SkipChance(), 0);
    bot.skill = 0;
    EXPECT_GT(bot.WrongArrowChance(), 0);
    EXPECT_GT(bot.SkipChance(), 0);
}

// A bot playing the rig's match to its result at the given frame rate; the line it reported.
struct BotMatch {
    MatchRig m;
    AutoPlay* bot = nullptr;
    std::string line;
    BotMatch(int difficulty, double seconds, float skill, uint64_t seed) : m(difficulty, seconds) {
        // Seeded before the bot is added and the first frame runs, so the draws made during play
        // follow from the seed.
        m.engine.random.Seed(seed);
        bot = m.game->node->AddBehaviour<AutoPlay>();
        bot->skill = skill;
        // The callback holds this object's address, so a BotMatch has to stay where it was built
        // while the bot can still report.
        bot->onResult = [this](const std::string& l) { line = l; };
    }
    void Play(int fps) {
        const double dt = 1.0 / fps;
        // Stops after 200 simulated seconds, for example 6000 steps at 30 fps, so a bot that never
        // reports ends the loop instead of hanging it. Callers therefore assert HasReported()
        // before reading results.
        for (int i = 0; i < fps * 200 && !bot->HasReported(); ++i) {
            // Audio moves first and by the same dt, so the engine step sees the song already at
            // this frame's time.
            m.rig.audio.Advance(dt);
            m.engine.Step(dt);
        }
    }
};

TEST(AutoPlay, ItsBeatsAreJudgedWhereItAimedThemAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        // The "dist: " entries are read at Debug level, so the level is raised before the match
        // starts.
        Log::SetLevel(LogLevel::Debug);
        Log::Capture capture;
        BotMatch b(1, 30, 0.6f, 5);
        b.Play(fps);
        // Put back before the first ASSERT, which would leave the test early and let Debug leak
        // into later tests.
        Log::SetLevel(LogLevel::Info);
        ASSERT_TRUE(b.bot->HasReported());
        std::vector<float> judged;
        for (const auto& e : capture.Entries())
            if (e.message.rfind("dist: ", 0) == 0) judged.push_back(std::stof(e.message.substr(6)));
        const std::vector<double>& aimed = b.bot->PressTimes();
        ASSERT_GE(aimed.size(), 8u);
        // The loop below pairs by index, so each press must have exactly one judged distance; one
        // extra or lost entry would shift the rest.
        ASSERT_EQ(judged.size(), aimed.size());
        for (size_t i = 0; i < aimed.size(); ++i) {
            // The expected value is the pointer's distance from the target at the aimed moment,
            // not zero: at skill 0.6 the bot is meant to be somewhat off.
            const float meant = std::fabs(UIS::PointerXAt(aimed[i]) - b.m.TargetX());
            EXPECT_NEAR(judged[i], meant, 1.0f) << "beat " << i << " at " << aimed[i];
        }
        EXPECT_EQ(b.m.game->failCount, 0);  // it never beats before its arrows are in
    }
}

TEST(AutoPlay, ItsBeatsAreJudgedWhereItAimedThemWhateverTheInputOffset) {
    // A negative offset once made the bot stamp its presses in the future, so each was judged
    // at the frame that handled it, less the offset: every beat a Miss.
    for (float offsetMs : {-200.0f, -30.0f, 45.0f, 200.0f}) {
        SCOPED_TRACE(offsetMs);
        Log::SetLevel(LogLevel::Debug);
        Log::Capture capture;
        BotMatch b(0, 40, 1, 7);
        // Set before the first step, so the whole match runs under one offset.
        b.m.ui->inputOffsetMs = offsetMs;
        b.Play(60);
        Log::SetLevel(LogLevel::Info);
        ASSERT_TRUE(b.bot->HasReported());
        std::vector<float> judged;
        for (const auto& e : capture.Entries())
            if (e.message.rfind("dist: ", 0) == 0) judged.push_back(std::stof(e.message.substr(6)));
        const std::vector<double>& aimed = b.bot->PressTimes();
        ASSERT_GE(aimed.size(), 10u);
        ASSERT_EQ(judged.size(), aimed.size());
        for (size_t i = 0; i < aimed.size(); ++i)
            EXPECT_NEAR(judged[i], std::fabs(UIS::PointerXAt(aimed[i]) - b.m.TargetX()), 1.0f)
                << "beat " << i;
        EXPECT_EQ(b.m.game->missCount + b.m.game->failCount, 0);
        EXPECT_GT(b.m.game->perfectCount, 10);
    }
}

TEST(AutoPlay, ItReportsOneLineWithTheResultWhenTheResultScreenShows) {
    BotMatch b(0, 40, 1, 3);
    b.Play(60);
    ASSERT_TRUE(b.bot->HasReported());
    EXPECT_TRUE(b.m.result->node->ActiveSelf());
    const GameM& g = *b.m.game;
    const auto j = nlohmann::json::parse(b.line);
    // A raw line break would still parse as JSON whitespace, so the single line needs its own
    // check.
    EXPECT_EQ(b.line.find('\n'), std::string::npos);
    EXPECT_EQ(j["counts"]["perfect"], g.perfectCount);
    EXPECT_EQ(j["counts"]["great"], g.greatCount);
    EXPECT_EQ(j["counts"]["good"], g.goodCount);
    EXPECT_EQ(j["counts"]["cool"], g.coolCount);
    EXPECT_EQ(j["counts"]["miss"], g.missCount);
    EXPECT_EQ(j["counts"]["fail"], g.failCount);
    EXPECT_EQ(j["score"], g.score);
    // One name per meaning: no bare "miss" or "exp" beside the counts and the rewards.
    EXPECT_FALSE(j.contains("miss"));
    EXPECT_FALSE(j.contains("exp"));
    EXPECT_EQ(j["matchLevel"], g.lvl);
    EXPECT_EQ(j["matchExp"], g.exp);
    // The game's miss is what is left of the allowance, while missCount above counts the misses
    // made.
    EXPECT_EQ(j["missesLeft"], g.miss);
    EXPECT_EQ(j["coinsGained"], b.m.result->coinGained);
    EXPECT_EQ(j["experienceGained"], b.m.result->expGained);
    EXPECT_EQ(j["ratingChange"], b.m.result->eloChange);
    // Near perfect play wins on time, mostly with Perfects.
    EXPECT_EQ(j["won"], true);
    EXPECT_GT(g.perfectCount, 10);
    EXPECT_EQ(g.missCount + g.failCount + g.coolCount, 0);
    EXPECT_GT(g.score, 0);
}

TEST(AutoPlay, TheSameSeedReplaysTheSameMatch) {
    std::vector<std::string> lines;
    for (uint64_t seed : {21u, 21u, 22u}) {
        BotMatch b(1, 30, 0.4f, seed);
        b.Play(60);
        ASSERT_TRUE(b.bot->HasReported());
        lines.push_back(b.line);
    }
    // Whole lines are compared, so a difference in any reported value shows up, not just one in
    // the score.
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0], lines[2]);
}

TEST(AutoPlay, AVeryLowSkillLosesByMisses) {
    BotMatch b(2, 90, 0, 8);
    b.Play(60);
    ASSERT_TRUE(b.bot->HasReported());
    // The allowance is used up, which together with the lost result below shows that misses ended
    // the match.
    EXPECT_EQ(b.m.game->miss, 0);
    EXPECT_LT(b.m.game->playTimeCurr, 90);
    EXPECT_EQ(nlohmann::json::parse(b.line)["won"], false);
}

}  // namespace
}  // namespace bs
