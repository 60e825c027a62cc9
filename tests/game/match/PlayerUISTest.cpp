/*
 * Checks the label that shows a dancer's name and score and hangs at a followed point on the
 * screen. SetUp builds a camera, a point in its view and a stretched canvas holding the label from
 * DancerTemplates. Until SetTargetFollow is called, frames change nothing; from then on a frame
 * places the label and refreshes its text, and the label removes itself once the point is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "match/DancerTemplates.h"
#include "match/PlayerUIS.h"

using namespace bs;

namespace {

class PlayerUISTest : public ::testing::Test {
protected:
    Engine engine;
    Camera* camera = nullptr;
    Node* point = nullptr;
    PlayerUIS* ui = nullptr;

    void SetUp() override {
        Node* stage = engine.CreateNode("Stage");
        camera = stage->AddBehaviour<Camera>();
        point = engine.CreateNode("Follow", stage);
        point->position = {1, 2, 0};
        point->AddBehaviour<ParticleEffect>();
        Node* canvas = engine.CreateNode("Canvas");
        RectLayout::Stretch(*canvas);
        ui = DancerTemplates::BuildLabel(engine, canvas)->Get<PlayerUIS>();
    }
    // Searches the tree instead of using the ui pointer, which no longer leads to a living object
    // once the label is destroyed.
    bool LabelExists() const {
        std::vector<PlayerUIS*> all;
        engine.Root()->GetAllInChildren(all);
        return !all.empty();
    }
};

TEST_F(PlayerUISTest, ShowsNameOverScore) {
    ui->SetPlayerName("Kiko");
    ui->SetPlayerScore(120);
    ui->DisplayPlayerUI();
    EXPECT_EQ(ui->playerT->text, "Kiko\n120");
    ui->SetPlayerScore(-3);
    ui->DisplayPlayerUI();
    EXPECT_EQ(ui->playerT->text, "Kiko\n-3");
}

TEST_F(PlayerUISTest, DoesNothingUntilItHasAPointToFollow) {
    const Vec2 before = ui->node->anchoredPosition;
    engine.Step(1.0 / 60);
    EXPECT_FALSE(ui->isInit);
    EXPECT_EQ(ui->node->anchoredPosition, before);
    EXPECT_EQ(ui->playerT->text, "");
}

TEST_F(PlayerUISTest, HangsAtThePointOnScreenPlusItsOffset) {
    ui->SetTargetFollow(point);
    ui->SetPlayerName("Rex");
    engine.Step(1.0 / 60);
    const Vec2 p = camera->WorldToScreen(Camera::WorldPosition(*point));
    // Finds the label's pivot in canvas units: the corner of its rect plus the size times the
    // pivot fraction, mapped through the layout's transform. That point, not the label's centre,
    // is what the offset is measured to.
    const Vec2 pivot = RectLayout::Of(*ui->node).toCanvas.Apply(
        {RectLayout::Of(*ui->node).rect.x + ui->node->size.x * ui->node->pivot.x,
         RectLayout::Of(*ui->node).rect.y + ui->node->size.y * ui->node->pivot.y});
    EXPECT_NEAR(pivot.x, p.x + ui->offset.x, 0.5f);
    EXPECT_NEAR(pivot.y, p.y + ui->offset.y, 0.5f);
    EXPECT_EQ(ui->playerT->text, "Rex\n0");
    // It follows the point when it moves.
    point->position.x += 1;
    engine.Step(1.0 / 60);
    const Vec2 q = camera->WorldToScreen(Camera::WorldPosition(*point));
    EXPECT_GT(q.x, p.x + 50);
    EXPECT_NEAR(RectLayout::Of(*ui->node).CanvasCenter().x - q.x, 0, 1.0f);
}

TEST_F(PlayerUISTest, GoesAwayWithTheFollowedPoint) {
    ui->SetTargetFollow(point);
    engine.Step(1.0 / 60);
    ASSERT_TRUE(LabelExists());
    point->Destroy();
    // Two frames, so that the label has time to notice the missing point and then be removed
    // itself.
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_FALSE(LabelExists());
}

}  // namespace
