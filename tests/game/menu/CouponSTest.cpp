/*
 * Drives the coupon dialog from a typed code to the popup against a running store server, with
 * codes made by that server's own admin command. The fixture builds the panel, hands it to the
 * menu, shows it and signs in, so a test has only to type, confirm and wait with AwaitIdle for the
 * request chain to end. The outcome is then read from several sides: the popup, the catalog's
 * owned flag, the stored owned list and the number of requests per backend path. One test puts a
 * forwarder between client and backend to break the chain after the redemption.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ShopTestRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "menu/CouponS.h"
#include "online/ProgressOutbox.h"
#include "tests/support/FailingForwarder.h"

namespace bs::shoptest {
namespace {

class CouponDialog : public ShopRig {
protected:
    void SetUp() override {
        ShopRig::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before engine and menu are used.
        if (HasFatalFailure()) return;
        Node* panel = CouponS::BuildPanel(engine, engine.Root());
        coupon = panel->Get<CouponS>();
        ASSERT_NE(coupon, nullptr);
        menu->couponS = panel;
        menu->ShowCouponS(true);
        Frame();
        SignIn();
    }
    // A code made as the operator makes them: the server's admin command on the running store.
    std::string AdminCoupon(const std::string& item) {
        // The command gets the running store's data directory, content directory and SQLite file,
        // so the coupon it writes is one the backend can redeem. Standard error is dropped to keep
        // log lines away from the code.
        const std::string cmd = std::string(BS_SERVER_EXE) + " admin coupon create --item " + item +
                                " --dev --log-level warn --data-dir '" + dir.string() + "' --content-dir '" +
                                settings.contentDir + "' --storage-sqlite-path '" +
                                settings.storage.sqlitePath + "' 2>/dev/null";
        std::string out;
        // If popen fails, out stays empty and the check at the end reports the command.
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            EXPECT_EQ(pclose(p), 0) << cmd;
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_FALSE(out.empty()) << cmd;
        return out;
    }
    void Type(const std::string& code) { coupon->inputCouponT->SetText(code); }
    bool Shown() const { return coupon->node->ActiveSelf(); }

    CouponS* coupon = nullptr;
};

TEST_F(CouponDialog, AnAdminCouponUnlocksItsDancer) {
    const std::string code = AdminCoupon("jaz");
    // Were the dancer owned already, the owned check after the redemption would prove nothing.
    ASSERT_FALSE(catalog->GetDataCharacterByID("jaz")->_isOwned);
    Type(code);
    ASSERT_TRUE(coupon->confirmBtn->Press());
    // Checked before any frame is awaited: the press itself must raise the busy flag.
    EXPECT_TRUE(var->isProgress);
    AwaitIdle();
    EXPECT_EQ(InfoText(), "Success Unlocked New Character\n\"Jaz\"");
    EXPECT_TRUE(SfxPlaying(SoundS::sfxLevelUp));
    EXPECT_EQ(coupon->inputCouponT->GetText(), "");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(coupon->itemIDTemp, "jaz");
    EXPECT_EQ(coupon->charaNameTemp, "Jaz");
    // Owned at once in the catalog, granted on the backend, and the owned list stored.
    EXPECT_TRUE(catalog->GetDataCharacterByID("jaz")->_isOwned);
    EXPECT_EQ(StoredData("ListOwnedChara"), catalog->GetListOwned());
    auto list = Await<ListCharacters>([&](auto s, auto f) { client->ListCharacters(s, f); });
    ASSERT_TRUE(list);
    bool granted = false;
    for (auto& c : list->characters) granted |= c.characterId == "jaz";
    EXPECT_TRUE(granted);
    EXPECT_EQ(Requests("/v1/functions/execute"), 1);  // the revoke of the redeemed item
    MaybeShoot("coupon-unlocked");
}

// Redeemed, but the backend stops answering before the dancer is granted: the player is told the
// coupon is saved; the dancer is granted once the backend answers, and the code is used once.
TEST_F(CouponDialog, ARedeemedCouponWhoseGrantCannotGetThroughUnlocksLater) {
    const std::string code = AdminCoupon("jaz");
    // The forwarder passes requests on to the same backend, so one endpoint can fail while the
    // others still work.
    test::FailingForwarder forwarder(client->BaseUrl());
    client->SetBaseUrl(forwarder.Url());
    // The failure is keyed to characterName, so the redemption gets through and the chain breaks
    // at the grant.
    forwarder.Fail("characterName", test::FailingForwarder::Answer::BareGateway);
    Type(code);
    ASSERT_TRUE(coupon->confirmBtn->Press());
    AwaitIdle();
    EXPECT_NE(InfoText().find("redeemed and saved on this device"), std::string::npos) << InfoText();
    EXPECT_NE(InfoText().find("\"Jaz\""), std::string::npos) << InfoText();
    EXPECT_EQ(coupon->inputCouponT->GetText(), "");
    EXPECT_FALSE(catalog->GetDataCharacterByID("jaz")->_isOwned);

    forwarder.Heal();
    auto& outbox = ProgressOutbox::Of(engine);
    // Once the forwarder heals, frames run until nothing is pending for this player. The counts of
    // one below then show that the retry repeated neither the redemption nor the grant.
    ASSERT_TRUE(StepUntil([&] { return outbox.Pending(client->PlayerId()).empty(); }));
    EXPECT_TRUE(catalog->GetDataCharacterByID("jaz")->_isOwned);
    EXPECT_EQ(StoredData("ListOwnedChara"), catalog->GetListOwned());
    EXPECT_EQ(Requests("/v1/coupons/redeem"), 1);
    EXPECT_EQ(Requests("/v1/characters/grant"), 1);
    EXPECT_EQ(Requests("/v1/functions/execute"), 1);  // the revoke
}

TEST_F(CouponDialog, AnEmptyFieldSendsNothing) {
    Type("");
    coupon->ClickConfirm();
    EXPECT_FALSE(var->isProgress);
    // Twenty frames give a wrongly sent request time to arrive before the counts are read.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Requests("/v1/coupons/redeem"), 0);
    // Refused requests are counted by their status, so an empty code that was sent and answered
    // with 404 would show here.
    EXPECT_EQ(Requests("/v1/coupons/redeem", 404), 0);
}

TEST_F(CouponDialog, ARefusedCodeShowsTheBackendsReportAndStaysInTheField) {
    const std::string code = AdminCoupon("rex");
    struct Case {
        std::string typed;
        std::string words;  // the backend's sentence, as the popup says it
    };
    // The first redemption is the player's own; the same code again is refused.
    Type(code);
    coupon->ClickConfirm();
    AwaitIdle();
    // The second case below relies on this redemption having succeeded, hence ASSERT.
    ASSERT_TRUE(catalog->GetDataCharacterByID("rex")->_isOwned);
    for (const Case& c :
         {Case{"NOPE-NOPE-NOPE", "The code \"NOPE-NOPE-NOPE\" is not a coupon; check what you typed."},
          Case{code, "You have redeemed the coupon \"" + code + "\" already."}}) {
        SCOPED_TRACE(c.typed);
        // Hides the last popup, so its text cannot satisfy the check of this round.
        info->HideInfo();
        Type(c.typed);
        coupon->ClickConfirm();
        AwaitIdle();
        EXPECT_EQ(InfoText(), c.words);
        EXPECT_EQ(coupon->inputCouponT->GetText(), c.typed);
        EXPECT_FALSE(var->isProgress);
    }
    // The one grant belongs to the first redemption; neither refused code led to another.
    EXPECT_EQ(Requests("/v1/characters/grant"), 1);
}

TEST_F(CouponDialog, CloseWaitsForTheRunningChain) {
    Type(AdminCoupon("luna"));
    coupon->ClickConfirm();
    ASSERT_TRUE(var->isProgress);
    // While the chain runs, the close button neither hides the dialog nor clicks; the same call
    // after AwaitIdle does both.
    coupon->ClickClose();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    AwaitIdle();
    coupon->ClickClose();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
    info->HideInfo();
    menu->ShowCouponS(true);
    // Fills the field for the picture only; this code is not submitted.
    Type("K7QM-2XWP");
    MaybeShoot("coupon");
}

}  // namespace
}  // namespace bs::shoptest
