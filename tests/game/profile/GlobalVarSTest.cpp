/*
 * Checks the player record in two states: a bare behaviour, which has level 1 and an experience
 * maximum of 0, and one set up by GlobalVarS::BuildNode, which gives that maximum its starting
 * value. Calling BuildNode again on the same engine must return the existing record with its
 * progress intact.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "profile/GlobalVarS.h"

namespace bs {
namespace {

TEST(GlobalVarS, ANewRecordStartsAsABrandNewPlayer) {
    Engine engine;
    auto* g = engine.CreateNode("g")->AddBehaviour<GlobalVarS>();
    EXPECT_EQ(g->backendID, "");
    EXPECT_EQ(g->fbID, "");
    EXPECT_EQ(g->userName, "");
    EXPECT_EQ(g->pictSp, nullptr);
    EXPECT_EQ(g->isNewPlayer, 1);
    EXPECT_EQ(g->levelPlayer, 1);
    EXPECT_EQ(g->expPlayerCurr, 0);
    // There is no goal at this stage; a record made without BuildNode must be given one before
    // anything divides by it.
    EXPECT_EQ(g->expPlayerMax, 0);
    EXPECT_EQ(g->EloRank, 0);
    EXPECT_EQ(g->totCoin, 0);
    EXPECT_EQ(g->charaID, 0);
    EXPECT_EQ(g->difficulty, 0);
    EXPECT_EQ(g->songID, 0);
    EXPECT_EQ(g->songName, "");
    EXPECT_EQ(g->modeGame, 0);
    EXPECT_EQ(g->scoreFinal, 0);
    EXPECT_FALSE(g->isProgress);
    EXPECT_EQ(g->isDoneVote, 0);
}

TEST(GlobalVarS, TheFirstSceneGivesLevelOneAWorkableExperienceGoal) {
    Engine engine;
    GlobalVarS* g = GlobalVarS::BuildNode(engine);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GlobalVarS::Instance, g);
    EXPECT_EQ(g->expPlayerMax, GlobalVarS::startExpPlayerMax);
    EXPECT_GE(g->expPlayerMax, 1);  // the level rule divides the bar by it
    EXPECT_EQ(g->levelPlayer, 1);
    EXPECT_TRUE(g->node->SurvivesSceneLoads());
}

TEST(GlobalVarS, ASecondFirstSceneKeepsTheRecordThePlayerAlreadyHas) {
    Engine engine;
    GlobalVarS* first = GlobalVarS::BuildNode(engine);
    first->totCoin = 250;
    first->expPlayerMax = 40;
    GlobalVarS* again = GlobalVarS::BuildNode(engine);
    EXPECT_EQ(again, first);
    EXPECT_EQ(GlobalVarS::Instance, first);
    EXPECT_EQ(first->totCoin, 250);
    EXPECT_EQ(first->expPlayerMax, 40);
    // The count is taken after a step, so it covers the tree once the scene has run; a duplicate
    // record node would make it 2.
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.Root()->ChildCount(), 1u);
}

}  // namespace
}  // namespace bs
