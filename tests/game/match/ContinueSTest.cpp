/*
 * Runs the continue offer and the local advert provider on a match rig's simulated time, with no
 * real adverts. The Dialog fixture wires a small offer by hand, leaves it hidden and brings the
 * match to play. A test then opens the offer, lets time pass or presses a button, and reads the
 * bar, the advert overlay and the match's result screen. The last test needs no offer and checks
 * the overlay against the match's own touch targets.
 */
#include <gtest/gtest.h>

#include "GameMTestRig.h"
#include "match/ContinueS.h"
#include "platform/AdvertLocal.h"

namespace bs {
namespace {

using matchtest::MatchRig;

// The continue dialog in a running match, with the local advert provider.
struct Dialog {
    // The 120 s track outlasts these tests, so its end cannot open the result screen they look at.
    MatchRig m{0, 120};
    ContinueS* dialog = nullptr;
    AdvertLocal* advert = nullptr;

    // The options are handed over when the provider is added, so a test sets lengths and readiness
    // before it constructs Dialog.
    explicit Dialog(AdvertLocal::Options options = {}) {
        advert = m.engine.AddSystem<AdvertLocal>(m.engine, options);
        {
            Engine::BuildScope scope(m.engine);
            Node* root = m.engine.CreateNode("Continue");
            dialog = root->AddBehaviour<ContinueS>();
            dialog->YBtn = MatchRig::AddButton(root, "Yes", {-150, 0}, "");
            dialog->NBtn = MatchRig::AddButton(root, "No", {150, 0}, "");
            dialog->barTimer = root->CreateChild("Bar")->AddBehaviour<Image>();
            root->SetActive(false);
        }
        // The ready countdown passes while the offer is hidden, so none of its five seconds is
        // used before Open().
        m.RunUntilPlay();
    }
    void Open() { dialog->node->SetActive(true); }
    float Bar() const { return dialog->barTimer->fillAmount; }
};

TEST(ContinueS, TheBarRunsDownOverFiveSecondsAndStopsAtEmpty) {
    Dialog d;
    d.Open();
    EXPECT_TRUE(d.dialog->isReady);
    EXPECT_FLOAT_EQ(d.Bar(), 1.0f);
    d.m.Run(2.5);
    EXPECT_NEAR(d.Bar(), 0.5f, 0.01f);
    // 2.5 + 2.6 = 5.1 s, just past the five, so frame rounding cannot leave the offer open.
    d.m.Run(2.6);
    EXPECT_FALSE(d.dialog->isReady);
    EXPECT_FLOAT_EQ(d.Bar(), 0.0f);
    EXPECT_FALSE(d.dialog->node->ActiveSelf());  // the lapsed offer closes
    EXPECT_FALSE(d.m.result->node->ActiveSelf());

    d.Open();  // showing it again starts over
    EXPECT_TRUE(d.dialog->isReady);
    EXPECT_FLOAT_EQ(d.dialog->timer, d.dialog->timerMax);
}

TEST(ContinueS, YesFreezesTheBarAndAFailedVideoOpensTheResultScreen) {
    Dialog d;
    d.Open();
    d.m.Run(2.0);
    d.dialog->YBtn->Press();  // 3 s left
    EXPECT_FALSE(d.dialog->isReady);
    const float frozen = d.Bar();
    EXPECT_NEAR(frozen, 3.0f / 5.0f, 0.01f);
    ASSERT_NE(d.advert->Showing(), nullptr);
    EXPECT_EQ(d.advert->Showing()->kind, AdvertOverlay::Kind::RewardedVideo);
    // An unfrozen bar would fall from 3/5 to 1/5 in these two seconds.
    d.m.Run(2.0);
    EXPECT_FLOAT_EQ(d.Bar(), frozen);
    EXPECT_FALSE(d.m.result->node->ActiveSelf());

    d.advert->Showing()->closeBtn->Press();  // closed before its end: failure
    EXPECT_TRUE(d.m.result->node->ActiveSelf());
    EXPECT_FALSE(d.dialog->node->ActiveSelf());
    d.m.Frame();
    EXPECT_EQ(d.advert->Showing(), nullptr);
}

TEST(ContinueS, AWatchedVideoClosesTheOfferWithoutTheResultScreen) {
    AdvertLocal::Options options;
    options.rewardedSeconds = 3;
    Dialog d(options);
    d.Open();
    d.dialog->YBtn->Press();
    ASSERT_NE(d.advert->Showing(), nullptr);
    // The three-second video is checked at 2.9 s and 3.1 s, so the offer must stay open until the
    // video has ended.
    d.m.Run(2.9);
    EXPECT_TRUE(d.dialog->node->ActiveSelf());
    d.m.Run(0.2);
    EXPECT_EQ(d.advert->Showing(), nullptr);
    EXPECT_FALSE(d.dialog->node->ActiveSelf());
    EXPECT_FALSE(d.m.result->node->ActiveSelf());
}

TEST(ContinueS, NoClosesTheOffer) {
    Dialog d;
    d.Open();
    d.m.Run(1.0);
    d.dialog->NBtn->Press();
    EXPECT_FALSE(d.dialog->isReady);
    EXPECT_FALSE(d.dialog->node->ActiveSelf());
    EXPECT_EQ(d.advert->Showing(), nullptr);
    EXPECT_FALSE(d.m.result->node->ActiveSelf());
}

TEST(ContinueS, AVideoThatIsNotReadyFailsAtOnce) {
    AdvertLocal::Options options;
    options.rewardedReady = false;
    Dialog d(options);
    d.Open();
    d.dialog->YBtn->Press();
    // No frame runs after the press: the failure has to arrive inside Press() itself.
    EXPECT_EQ(d.advert->Showing(), nullptr);
    EXPECT_TRUE(d.m.result->node->ActiveSelf());
}

TEST(AdvertLocal, AdvertsCoverTheScreenForTheirLengthOneAtATime) {
    MatchRig m(0, 60);
    AdvertLocal::Options options;
    options.interstitialSeconds = 2;
    options.videoSeconds = 4;
    auto* advert = m.engine.AddSystem<AdvertLocal>(m.engine, options);
    m.RunUntilPlay();
    auto* input = InputSystem::Of(m.engine);
    const Vec2 beat = RectLayout::Of(*m.ui->beatBtn->node).CanvasCenter();
    // Without this check the later one, that the button is not reachable, could pass for a wrong
    // position.
    ASSERT_EQ(input->TargetAt(beat), m.ui->beatBtn);
    advert->ShowInterstitial();
    AdvertOverlay* shown = advert->Showing();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(advert->IsRewardedVideoReady());
    // It takes every touch: the match's buttons cannot be reached under it.
    EXPECT_NE(input->TargetAt(beat), m.ui->beatBtn);
    advert->ShowVideoInterstitial();  // one at a time
    EXPECT_EQ(advert->Showing(), shown);
    m.Run(1.9);
    EXPECT_EQ(advert->Showing(), shown);
    // 2.1 s in all: the refused four-second video would still be showing had it replaced the
    // interstitial or been queued behind it.
    m.Run(0.2);
    EXPECT_EQ(advert->Showing(), nullptr);
    EXPECT_TRUE(advert->IsRewardedVideoReady());
    m.Frame();
    EXPECT_EQ(input->TargetAt(beat), m.ui->beatBtn);

    advert->ShowVideoInterstitial();
    ASSERT_NE(advert->Showing(), nullptr);
    EXPECT_EQ(advert->Showing()->kind, AdvertOverlay::Kind::VideoInterstitial);
    m.Run(1.0);
    advert->Showing()->closeBtn->Press();
    EXPECT_EQ(advert->Showing(), nullptr);
}

}  // namespace
}  // namespace bs
