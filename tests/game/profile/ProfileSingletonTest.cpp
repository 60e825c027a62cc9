/*
 * Runs the same two checks on three profile types and follows who holds the static Instance
 * pointer. The first check takes one engine through a duplicate and a change of scene, the second
 * lets an engine go out of scope. Instance is static and so not part of any engine, which means
 * each test relies on the one before having left it null.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"

namespace bs {
namespace {

// Every long-lived profile object: the first becomes Instance and survives scene loads, a
// later one (say, from the first scene being loaded again) destroys its own node.
template <class T>
class ProfileSingleton : public ::testing::Test {};
using ProfileTypes = ::testing::Types<GlobalVarS, ListCharacter, ListTrack>;
TYPED_TEST_SUITE(ProfileSingleton, ProfileTypes);

TYPED_TEST(ProfileSingleton, FirstStaysTheInstanceAcrossLoadsAndADuplicateGoes) {
    Engine engine;
    engine.RegisterScene("LoginS", [](Engine& e) { e.CreateNode("loginOnly"); });
    engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("menuOnly"); });
    engine.LoadScene("LoginS");

    Node* firstNode = engine.CreateNode("first");
    auto* first = firstNode->AddBehaviour<TypeParam>();
    EXPECT_EQ(TypeParam::Instance, first);
    Node* secondNode = engine.CreateNode("second");
    secondNode->AddBehaviour<TypeParam>();
    EXPECT_EQ(TypeParam::Instance, first);
    EXPECT_TRUE(secondNode->IsDestroyed());

    engine.Step(1.0 / 60);
    EXPECT_EQ(engine.FindNode("second"), nullptr);
    // loginOnly is the control here: its absence after the load shows that ordinary nodes are
    // cleared, so finding first again means it was kept.
    engine.LoadScene("MenuS");
    EXPECT_EQ(engine.FindNode("first"), firstNode);
    EXPECT_EQ(engine.FindNode("loginOnly"), nullptr);
    EXPECT_EQ(TypeParam::Instance, first);
}

TYPED_TEST(ProfileSingleton, InstanceIsGoneWithItsEngine) {
    {
        // The inner scope destroys the engine before Instance is looked at again.
        Engine engine;
        engine.CreateNode("only")->AddBehaviour<TypeParam>();
        EXPECT_NE(TypeParam::Instance, nullptr);
    }
    EXPECT_EQ(TypeParam::Instance, nullptr);
}

}  // namespace
}  // namespace bs
