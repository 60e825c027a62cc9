/*
 * Checks that the character catalog yields dancers the match and the menu can both use.
 * RegisterAll turns catalog entries into "Chara/" plus id templates on an engine, and the tests
 * instantiate those and inspect the behaviours on the resulting node. The effect presets are
 * checked as plain data, without an engine. Each test that needs an engine makes its own, so
 * registered templates do not carry over from one test to another.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Paths.h"
#include "engine/render/ParticleEffect.h"
#include "match/CharaS.h"
#include "match/DancerTemplates.h"
#include "match/dancer/DancerFigure.h"
#include "match/dancer/DancerLook.h"
#include "match/dancer/DancerMoves.h"
#include "match/dancer/DancerTempo.h"
#include "online/NetworkObject.h"

using namespace bs;

namespace {

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// string here, not an error.
std::string Catalog() {
    std::ifstream in(Paths::ContentFile("characters.json"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Name and kind must both match: a "Win" that exists but is not a trigger counts as absent.
bool HasParameter(const AnimatorController& c, const std::string& name, bool trigger) {
    for (const auto& p : c.parameters)
        if (p.name == name && p.trigger == trigger) return true;
    return false;
}

TEST(DancerTemplates, EveryCatalogDancerHasAWorkingTemplate) {
    Engine engine;
    const std::string catalog = Catalog();
    const JsonNode list = JsonNode::Parse(catalog)["list"];
    // Entries without a usable id are left out of the returned count, so equality with the list's
    // length means none was skipped. The loop below relies on that.
    ASSERT_EQ(DancerTemplates::RegisterAll(engine, catalog), list.Count());
    EXPECT_TRUE(engine.HasTemplate(DancerTemplates::labelTemplate));
    for (int i = 0; i < list.Count(); ++i) {
        const std::string id = list[static_cast<size_t>(i)]["id"].AsText();
        SCOPED_TRACE(id);
        ASSERT_TRUE(engine.HasTemplate("Chara/" + id));
        Node* d = engine.Instantiate("Chara/" + id, {2, 0, -1}, {});
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->position, (Vec3{2, 0, -1}));
        auto* chara = d->Get<CharaS>();
        ASSERT_NE(chara, nullptr);
        ASSERT_NE(chara->anim, nullptr);
        const auto& controller = *chara->anim->Controller();
        EXPECT_TRUE(HasParameter(controller, "DanceID", false));
        for (const char* t : {"Wrong", "Win", "Lose"}) EXPECT_TRUE(HasParameter(controller, t, true)) << t;
        ASSERT_NE(chara->partLvlUp, nullptr);
        ASSERT_NE(chara->partCombo, nullptr);
        EXPECT_NE(chara->partLvlUp, chara->partCombo);
        EXPECT_TRUE(chara->partCombo->node->IsDescendantOf(d));
        EXPECT_EQ(chara->uiPref, DancerTemplates::labelTemplate);
        EXPECT_NE(d->Get<NetworkObject>(), nullptr);
        auto* figure = d->Get<DancerFigure>();
        ASSERT_NE(figure, nullptr);
        // The look is parsed again from the same entry and sampled by two fields, so a template
        // built from another entry's look is caught where these differ.
        EXPECT_EQ(figure->look.top, DancerLook::FromJson(list[static_cast<size_t>(i)]["look"]).top);
        EXPECT_EQ(figure->look.accessory,
                  DancerLook::FromJson(list[static_cast<size_t>(i)]["look"]).accessory);
        // The tempo must update before the animator: it is added first.
        size_t tempoAt = 99, animatorAt = 99;
        // Both indexes start at 99, so a dancer with no tempo fails the comparison below, since 99
        // is not less than the animator's index.
        for (size_t b = 0; b < d->BehaviourCount(); ++b) {
            if (dynamic_cast<DancerTempo*>(d->BehaviourAt(b))) tempoAt = b;
            if (dynamic_cast<Animator*>(d->BehaviourAt(b))) animatorAt = b;
        }
        EXPECT_LT(tempoAt, animatorAt);
    }
    // This is the name an entry with an empty id would have produced.
    EXPECT_FALSE(engine.HasTemplate("Chara/"));
}

TEST(DancerTemplates, EffectsAreAGoldColumnAndAMagentaCyanRing) {
    const ParticlePreset up = DancerTemplates::LevelUpPreset();
    EXPECT_FALSE(up.looping);
    EXPECT_GT(up.direction.y, 0.9f);                // rising
    // Slowest speed times shortest life is the least distance a particle covers at constant speed.
    EXPECT_GT(up.speedMin * up.lifetimeMin, 1.0f);  // a column, not a puff
    EXPECT_GT(up.boxSize.x, up.boxSize.y);
    for (const Color& c : up.colors) {
        EXPECT_GT(c.r, 0.95f);  // gold to pale gold
        EXPECT_GT(c.g, 0.7f);
        EXPECT_LT(c.b, c.g);
    }
    const ParticlePreset ring = DancerTemplates::ComboPreset();
    EXPECT_TRUE(ring.looping);
    EXPECT_EQ(ring.shape, ParticlePreset::Shape::Ring);
    EXPECT_FALSE(ring.worldSpace);
    // Stops the test here on a wrong size, before the two elements are indexed.
    ASSERT_EQ(ring.colors.size(), 2u);
    EXPECT_EQ(ring.colors[0], Color::Hex(0xFF3CAC));
    EXPECT_EQ(ring.colors[1], Color::Hex(0x2BD2FF));
}

// The menu shows the same template with the match behaviour off and its own controller.
TEST(DancerTemplates, WorksInTheMenuWithoutTheMatch) {
    Engine engine;
    DancerTemplates::RegisterAll(engine, Catalog());
    Node* d = engine.Instantiate("Chara/luna", {}, {});
    ASSERT_NE(d, nullptr);
    d->Get<CharaS>()->SetEnabled(false);
    auto* animator = d->Get<Animator>();
    animator->SetController(DancerMoves::MenuController());
    const std::string first = animator->CurrentState();
    bool changed = false;
    // Ten simulated seconds at 60 steps a second. The flag latches, so a dancer that has returned
    // to its first state by the end still counts as changed.
    for (int i = 0; i < 60 * 10; ++i) {
        engine.Step(1.0 / 60);
        changed = changed || animator->CurrentState() != first;
    }
    EXPECT_TRUE(changed);
    // DanceID is still 0, so the state changes did not depend on a dance being chosen.
    EXPECT_EQ(animator->GetInteger("DanceID"), 0);
}

TEST(DancerTemplates, RegisterAllWithoutTheCatalogRegistersNoDancer) {
    Engine engine;
    EXPECT_EQ(DancerTemplates::RegisterAll(engine), 0);
    // One id is empty and the other entry has none: both are skipped and neither is counted.
    EXPECT_EQ(DancerTemplates::RegisterAll(engine, R"({"list":[{"id":""},{"name":"x"}]})"), 0);
    EXPECT_FALSE(engine.HasTemplate("Chara/"));
    // The same engine is used again, and the result counts this call's dancers.
    EXPECT_EQ(DancerTemplates::RegisterAll(engine, R"({"list":[{"id":"solo"}]})"), 1);
    Node* d = engine.Instantiate("Chara/solo");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Get<DancerFigure>()->look.top, DancerLook{}.top);  // no look: the defaults
}

}  // namespace
