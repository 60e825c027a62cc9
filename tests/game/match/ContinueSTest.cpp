#include <gtest/gtest.h>

#include "GameMTestRig.h"
#include "match/ContinueS.h"
#include "match/MissPipsS.h"
#include "match/PauseS.h"
#include "platform/AdvertLocal.h"

namespace bs {
namespace {

using matchtest::MatchRig;

// A hard solo match (three misses allowed) with the local advert provider, played until the
// last miss: the offer the match scene builds opens.
struct Offer {
    MatchRig m{2, 120};
    ContinueS* dialog = nullptr;
    AdvertLocal* advert = nullptr;
    double heldAt = 0;

    explicit Offer(AdvertLocal::Options options = {}) {
        advert = m.engine.AddSystem<AdvertLocal>(m.engine, options);
        dialog = m.game->continueS;
        m.RunUntilPlay();
        m.Run(2);
    }
    // Three Fails (no arrows entered) use up the allowance.
    void LoseTheMisses() {
        for (int i = 0; i < 3; ++i) m.Beat(0);
        heldAt = m.TrackTime();
    }
    bool Shown() const { return dialog->node->ActiveSelf(); }
    float Bar() const { return dialog->barTimer->fillAmount; }
    void ExpectTheResultAfterTheEndsDelay() {
        ASSERT_TRUE(m.game->isFinish);
        EXPECT_FALSE(m.result->node->ActiveSelf());
        m.Run(GameM::resultDelay + 0.1);
        EXPECT_TRUE(m.result->node->ActiveSelf());
        EXPECT_EQ(m.result->showCount, 1);
        EXPECT_EQ(m.result->statusT->text, "LOSE");
    }
};

TEST(ContinueS, TheLastMissHoldsASoloMatchUnderTheOfferAndItsLapseEndsTheMatch) {
    Offer o;
    ASSERT_NE(o.dialog, nullptr);
    EXPECT_FALSE(o.Shown());
    o.LoseTheMisses();
    ASSERT_TRUE(o.Shown());
    EXPECT_TRUE(o.m.game->IsOfferingContinue());
    EXPECT_FALSE(o.m.game->isFinish);
    EXPECT_EQ(o.m.game->miss, 0);
    EXPECT_TRUE(o.dialog->isReady);
    EXPECT_FLOAT_EQ(o.Bar(), 1.0f);
    EXPECT_FALSE(o.m.game->pauseS->IsPauseShown());

    // Held: the track, the pointer and the sweeps stand; presses and the back key do nothing.
    const float x = o.m.ui->icPointer->anchoredPosition.x;
    o.m.Run(2.5);
    EXPECT_NEAR(o.Bar(), 0.5f, 0.01f);
    EXPECT_DOUBLE_EQ(o.m.TrackTime(), o.heldAt);
    EXPECT_EQ(o.m.ui->icPointer->anchoredPosition.x, x);
    o.m.Beat(0);
    EXPECT_EQ(o.m.game->failCount, 3);
    InputSystem::Ensure(o.m.engine).QueueKeyDown("Escape", o.m.engine.time.unscaledTime);
    o.m.Frame();
    EXPECT_FALSE(o.m.game->pauseS->IsPauseShown());
    EXPECT_FALSE(o.m.result->node->ActiveSelf());

    o.m.Run(2.6);  // the countdown runs out
    EXPECT_FALSE(o.dialog->isReady);
    EXPECT_FLOAT_EQ(o.Bar(), 0.0f);
    EXPECT_FALSE(o.Shown());
    EXPECT_FALSE(o.m.game->IsOfferingContinue());
    EXPECT_FALSE(o.m.game->IsPaused());
    o.ExpectTheResultAfterTheEndsDelay();
}

TEST(ContinueS, YesFreezesTheBarAndAFailedVideoOpensTheResultScreenAtOnce) {
    Offer o;
    o.LoseTheMisses();
    o.m.Run(2.0);
    o.dialog->YBtn->Press();  // 3 s left
    EXPECT_FALSE(o.dialog->isReady);
    const float frozen = o.Bar();
    EXPECT_NEAR(frozen, 3.0f / 5.0f, 0.01f);
    ASSERT_NE(o.advert->Showing(), nullptr);
    EXPECT_EQ(o.advert->Showing()->kind, AdvertOverlay::Kind::RewardedVideo);
    o.dialog->YBtn->Press();  // a second yes asks for no second video
    o.m.Run(2.0);
    EXPECT_FLOAT_EQ(o.Bar(), frozen);
    EXPECT_FALSE(o.m.result->node->ActiveSelf());
    EXPECT_FALSE(o.m.game->isFinish);

    o.advert->Showing()->closeBtn->Press();  // closed before its end: failure
    EXPECT_TRUE(o.m.game->isFinish);
    EXPECT_TRUE(o.m.result->node->ActiveSelf());
    EXPECT_FALSE(o.Shown());
    o.m.Run(GameM::resultDelay + 1);
    EXPECT_EQ(o.m.result->showCount, 1);
    EXPECT_EQ(o.advert->Showing(), nullptr);
}

TEST(ContinueS, AWatchedVideoResumesTheMatchWhereItStoppedWithOneMissAllowed) {
    AdvertLocal::Options options;
    options.rewardedSeconds = 3;
    Offer o(options);
    o.LoseTheMisses();
    o.dialog->YBtn->Press();
    ASSERT_NE(o.advert->Showing(), nullptr);
    o.m.Run(2.9);
    EXPECT_TRUE(o.Shown());
    EXPECT_DOUBLE_EQ(o.m.TrackTime(), o.heldAt);
    o.m.Run(0.2);
    EXPECT_EQ(o.advert->Showing(), nullptr);
    EXPECT_FALSE(o.Shown());
    EXPECT_FALSE(o.m.result->node->ActiveSelf());
    EXPECT_FALSE(o.m.game->isFinish);
    EXPECT_EQ(o.m.game->miss, 1);
    EXPECT_EQ(o.m.ui->missPipsS->Left(), 1);

    // The count-in of a resume from pause: the music waits, the pointer sweeps up to where it
    // stopped; then the track plays on from there and the pointer follows its clock.
    ASSERT_TRUE(o.m.game->IsCountingIn());
    EXPECT_FALSE(o.m.game->pauseS->IsPauseShown());
    o.m.Run(1.0);
    EXPECT_DOUBLE_EQ(o.m.TrackTime(), o.heldAt);
    while (o.m.game->IsPaused()) o.m.Frame();
    for (int i = 0; i < 30; ++i) {
        o.m.Frame();
        ASSERT_EQ(o.m.ui->icPointer->anchoredPosition.x, UIS::PointerXAt(o.m.TrackTime())) << i;
    }
    EXPECT_NEAR(o.m.TrackTime(), o.heldAt + 30.0 / 60, 2.0 / 60);
    EXPECT_TRUE(o.m.ui->IsPointerMoving());

    // Play is on again: a good beat scores, and the next miss ends the match with no new offer.
    o.m.EnterArrows();
    o.m.Beat(0);
    EXPECT_EQ(o.m.game->perfectCount, 1);
    o.m.Beat(0);
    EXPECT_FALSE(o.Shown());
    EXPECT_EQ(o.m.game->miss, 0);
    o.ExpectTheResultAfterTheEndsDelay();
}

TEST(ContinueS, NoEndsTheMatchLost) {
    Offer o;
    o.LoseTheMisses();
    o.m.Run(1.0);
    o.dialog->NBtn->Press();
    EXPECT_FALSE(o.dialog->isReady);
    EXPECT_FALSE(o.Shown());
    EXPECT_EQ(o.advert->Showing(), nullptr);
    o.ExpectTheResultAfterTheEndsDelay();
}

TEST(ContinueS, AVideoThatIsNotReadyFailsAtOnce) {
    AdvertLocal::Options options;
    options.rewardedReady = false;
    Offer o(options);
    o.LoseTheMisses();
    o.dialog->YBtn->Press();
    EXPECT_EQ(o.advert->Showing(), nullptr);
    EXPECT_TRUE(o.m.game->isFinish);
    EXPECT_TRUE(o.m.result->node->ActiveSelf());
}

TEST(ContinueS, AMatchWonByTheTrackShowsNoOffer) {
    MatchRig m(0, 9);
    m.RunUntilPlay();
    while (!m.game->isFinish) m.Frame();
    m.Run(GameM::resultDelay + 0.1);
    EXPECT_FALSE(m.game->continueS->node->ActiveSelf());
    EXPECT_TRUE(m.result->node->ActiveSelf());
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
