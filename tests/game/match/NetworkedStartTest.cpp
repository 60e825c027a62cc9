#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/OfflineRoomService.h"
#include "protocol/StandInName.h"
#include "pvp/CharPrepUIS.h"
#include "pvp/PrepareS.h"
#include "startup/PlayerIdentity.h"
#include "tests/game/match/GameMTestRig.h"

namespace bs::test {
using matchtest::MatchRig;
namespace {

// The same index that the catalog's "Normal" track is expected to give once its song is confirmed.
constexpr int kNormal = 1;

// One side of a two-player room as the match sees it: connected, two players, the local one
// master or guest. Remote calls are recorded; "all" and, on the master, "master only" run here at
// once as the real service runs them; "all via server" waits for the test to deliver it, as it
// would wait for the server.
class TwoPlayerRoom : public OfflineRoomService {
public:
    struct Call {
        std::string method;
        RpcTarget target;
        RpcArgs args;
    };
    TwoPlayerRoom(Engine& e, bool master) : OfflineRoomService(e), master(master) {}
    bool master;
    std::vector<Call> calls;
    // Calls waiting for the server; a settlement that stays here has been sent but has not yet
    // taken effect on this client.
    std::vector<Call> viaServer;

    bool IsConnected() const override { return true; }
    bool OfflineMode() const override { return false; }
    bool IsMasterClient() const override { return master; }
    RoomPlayer LocalPlayer() const override { return master ? Player(1) : Player(2); }
    std::vector<RoomPlayer> PlayerList() const override { return {Player(1), Player(2)}; }
    int PlayerCount() const override { return 2; }
    RoomPlayer Player(int actor) const {
        return {actor, actor == 1 ? "Ann" : "Bo", (actor == 1) == master, actor == 1};
    }
    void Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args) override {
        calls.push_back({std::string(method), target, args});
        if (target == RpcTarget::All || (target == RpcTarget::MasterClient && master))
            object.RunRpc(method, args);
        if (target == RpcTarget::AllViaServer) viaServer.push_back({std::string(method), target, args});
    }
    void Deliver(NetworkObject& object) {
        for (auto& c : viaServer) object.RunRpc(c.method, c.args);
        viaServer.clear();
    }
    void Leave(int actor) {
        const RoomPlayer p = Player(actor);
        Notify([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(p); });
    }
};

// The match with a two-player room and a pre-match screen with two named cards.
struct TwoPlayerMatch {
    MatchRig m{kNormal, 30};
    TwoPlayerRoom* room;
    PrepareS* prepare;
    std::vector<std::string> shown;

    explicit TwoPlayerMatch(bool master) {
        room = m.engine.AddSystem<TwoPlayerRoom>(m.engine, master);
        Node* screen = m.engine.CreateNode("Prepare");
        prepare = screen->AddBehaviour<PrepareS>();
        prepare->charCont = screen->CreateChild("Cards");
        for (const char* name : {"Card1", "Card2"}) {
            Node* card = prepare->charCont->CreateChild(name);
            card->AddBehaviour<CharPrepUIS>()->nameT = card->CreateChild("Name")->AddBehaviour<Text>();
        }
        prepare->songT = screen->CreateChild("Song")->AddBehaviour<Text>();
        prepare->cdT = screen->CreateChild("Countdown")->AddBehaviour<Text>();
        m.game->prepareS = prepare;
        m.engine.RegisterScene("MenuS", [](Engine&) {});
        m.engine.RegisterScene("GameS", [](Engine&) {});
        GameM::showInfo = [this](const std::string& text) { shown.push_back(text); };
    }
    ~TwoPlayerMatch() { GameM::showInfo = nullptr; }
    // A remote call on the match controller as it arrives from actor `sender`.
    void Arrive(const std::string& method, int sender, RpcArgs args) {
        args.sender = sender;
        m.game->netView->RunRpc(method, args);
    }
    int Refused(const std::string& method) const { return m.game->refusals.Count(method); }
    const TwoPlayerRoom::Call* Sent(const std::string& method) const {
        for (const auto& c : room->calls)
            if (c.method == method) return &c;
        return nullptr;
    }
};

TEST(NetworkedStart, EachClientAnnouncesItsPlayerAndOnlyTheGuestProposesASong) {
    for (bool master : {true, false}) {
        SCOPED_TRACE(master ? "master" : "guest");
        TwoPlayerMatch t(master);
        t.m.global->fbID = "fb-7";
        t.m.global->charaID = 0;
        t.m.global->songID = 3;
        t.m.Frame();
        EXPECT_TRUE(t.prepare->node->ActiveSelf());
        const auto* user = t.Sent("SendUserData");
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->target, RpcTarget::All);
        EXPECT_EQ(user->args.Int(0), master ? 1 : 2);
        EXPECT_EQ(user->args.Str(1), master ? "Ann" : "Bo");
        // Actor numbers in the remote call start at 1, but the name lookup counts from 0: the
        // master announces 1 and is found at 0, the guest announces 2 and is found at 1.
        EXPECT_EQ(user->args.Str(2), "fb-7");
        // The local card is filled at once, the caller's "all" call running here too.
        EXPECT_EQ(t.m.game->GetNameByActorID(master ? 0 : 1), master ? "Ann" : "Bo");
        const auto* song = t.Sent("SendSong");
        if (master) {
            EXPECT_EQ(song, nullptr);
        } else {
            ASSERT_NE(song, nullptr);
            EXPECT_EQ(song->target, RpcTarget::MasterClient);
            EXPECT_EQ(song->args.Int(0), 3);
        }
        EXPECT_FALSE(t.m.game->isInit);  // nothing starts before the song is settled
    }
}

// A guest without a name whom the room knows only by account id: the start announces the
// stand-in and the guest's generated picture, and the cards show them, never the id.
TEST(NetworkedStart, APlayerKnownByAccountIdIsAnnouncedByTheStandInWithTheGeneratedPicture) {
    TwoPlayerMatch t(true);
    t.m.global->backendID = "Ann";  // the room's name for this player is the account id
    t.m.global->userName = "";
    t.m.global->fbID = "";
    Node* cards = t.prepare->charCont;
    auto* card = cards->Child(0)->Get<CharPrepUIS>();
    card->charFbImg = cards->Child(0)->CreateChild("Pict")->AddBehaviour<Image>();
    t.m.Frame();
    const auto* user = t.Sent("SendUserData");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->args.Str(1), StandInName::For("Ann"));
    EXPECT_EQ(user->args.Str(2).rfind(PlayerIdentity::guestMarker, 0), 0u) << user->args.Str(2);
    EXPECT_EQ(card->GetName(), StandInName::For("Ann"));
    ASSERT_NE(card->GetPict(), nullptr);
    EXPECT_EQ(card->GetPict()->pixels, PlayerIdentity::Picture(*t.m.global)->pixels);
}

// The settlement's draw itself: 0 to 9, each value reachable, 10 never, the master's own song
// from 6 on. Each settlement runs on a fresh match whose random source is seeded so that the
// draw is known before it is made.
TEST(NetworkedStart, TheGuestsSongIsPlayedOnADrawBelowSixOfZeroToNine) {
    std::set<int> drawn;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        TwoPlayerMatch t(true);
        t.m.Frame();
        t.m.global->songID = 7;  // the master's own choice; the settlement does not look it up
        t.m.engine.random.Seed(seed);
        Random expected;
        expected.Seed(seed);
        const int draw = expected.Range(0, 9);
        drawn.insert(draw);
        t.m.game->SendSong(0);
        ASSERT_EQ(t.room->viaServer.size(), 1u);
        EXPECT_EQ(t.room->viaServer[0].method, "ConfimSong");
        EXPECT_EQ(t.room->viaServer[0].args.Int(0), draw >= 6 ? 7 : 0) << "draw " << draw;
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(NetworkedStart, TheConfirmedSongIsTakenAndAThreeSecondCountdownStartsTheMatch) {
    TwoPlayerMatch t(false);
    // The guest's own choice differs from the confirmed song, which shows that the confirmation
    // overrides it.
    t.m.global->songID = 5;
    t.m.Frame();
    t.m.game->ConfimSong(0);
    EXPECT_EQ(t.m.global->songID, 0);
    EXPECT_EQ(t.m.global->difficulty, 1);  // the rig's track is "Normal"
    EXPECT_EQ(t.m.global->songName, "\"Test\"\n- Rig -");
    EXPECT_EQ(t.prepare->songT->text, t.m.global->songName);
    EXPECT_EQ(t.prepare->cdT->text, "3s");
    // The extra 0.05 s puts the checks just past a whole second: 1.05 s shows "2s", 2.05 s shows
    // "1s", and at 3.05 s the match is set up.
    t.m.Run(1.05);
    EXPECT_EQ(t.prepare->cdT->text, "2s");
    t.m.Run(1.0);
    EXPECT_EQ(t.prepare->cdT->text, "1s");
    EXPECT_FALSE(t.m.game->isInit);
    t.m.Run(1.0);
    EXPECT_FALSE(t.prepare->node->ActiveSelf());
    EXPECT_TRUE(t.m.game->isInit);
    ASSERT_NE(t.m.game->charaS, nullptr);
    // The guest's dancer stands to the right of the spot.
    EXPECT_FLOAT_EQ(t.m.game->charaS->node->position.x, t.m.charaPos->position.x + 1.2f);
}

// Every remote call of the start is taken only from the player it belongs to, in the state that
// expects it, as often as it expects it, with its values in range; what is refused does nothing.
TEST(NetworkedStart, TheOtherClientsCallsAreCheckedBeforeTheyAct) {
    {
        SCOPED_TRACE("the guest: the song's confirmation");
        TwoPlayerMatch t(false);
        t.m.Frame();
        const struct {
            int sender;
            RpcArgs args;
        } refused[] = {
            {2, {0}},           // from the guest itself: only the master settles
            {1, {1}},           // outside the catalog (it holds one track)
            {1, {-1}},          //
            {1, {2147483647}},  //
            {1, {"0"}},         // a text where a number belongs
            {1, {0, 0}},        // one argument too many
            {1, {}},            // none
        };
        for (const auto& c : refused) t.Arrive("ConfimSong", c.sender, c.args);
        EXPECT_EQ(t.Refused("ConfimSong"), 7);
        t.m.Run(4);
        EXPECT_FALSE(t.m.game->isInit);  // no countdown ran
        EXPECT_EQ(t.prepare->cdT->text, "");
        t.Arrive("ConfimSong", 1, {0});
        EXPECT_EQ(t.prepare->cdT->text, "3s");
        EXPECT_EQ(t.Refused("ConfimSong"), 7);
    }
    {
        SCOPED_TRACE("the master: the guest's song");
        TwoPlayerMatch t(true);
        t.m.Frame();
        t.Arrive("SendSong", 1, {0});   // the master proposes nothing to itself
        t.Arrive("SendSong", 2, {1});   // outside the catalog
        t.Arrive("SendSong", 2, {-7});  //
        t.Arrive("SendSong", 2, {"a"});
        EXPECT_TRUE(t.room->viaServer.empty());
        EXPECT_EQ(t.Refused("SendSong"), 4);
        t.Arrive("SendSong", 2, {0});
        ASSERT_EQ(t.room->viaServer.size(), 1u);
        t.Arrive("SendSong", 2, {0});  // settled once
        EXPECT_EQ(t.room->viaServer.size(), 1u);
        EXPECT_EQ(t.Refused("SendSong"), 5);
        // The confirmation comes back from the server as the master's own.
        t.Arrive("ConfimSong", 2, {0});  // not from the master
        EXPECT_EQ(t.Refused("ConfimSong"), 1);
        t.Arrive("ConfimSong", 1, {0});
        EXPECT_EQ(t.prepare->cdT->text, "3s");
    }
    {
        SCOPED_TRACE("the guest is no master");
        TwoPlayerMatch t(false);
        t.m.Frame();
        t.room->calls.clear();
        t.Arrive("SendSong", 1, {0});
        EXPECT_EQ(t.Sent("ConfimSong"), nullptr);
        EXPECT_EQ(t.Refused("SendSong"), 1);
    }
    {
        SCOPED_TRACE("the players' announcements");
        TwoPlayerMatch t(true);
        t.m.Frame();
        const std::string longId(MatchStart::maxFbIdBytes + 1, '1');
        const struct {
            int sender;
            RpcArgs args;
        } refused[] = {
            {2, {1, "Bo", "", 0}},      // announces the other player
            {3, {3, "Cy", "", 0}},      // no such player
            {2, {2, "Bo", "", 1}},      // a dancer outside the catalog (it holds one)
            {2, {2, "Bo", "", -1}},     //
            {2, {2, "Bo", longId, 0}},  // a social-network id past its bound
            {2, {2, "Bo", 5, 0}},       // a number where a text belongs
            {2, {2, "Bo", "", 0, 0}},   // one argument too many
            {1, {1, "Ann", "x", 0}},    // the master's own, a second time
        };
        for (const auto& c : refused) t.Arrive("SendUserData", c.sender, c.args);
        EXPECT_EQ(t.Refused("SendUserData"), 8);
        EXPECT_EQ(t.m.game->GetNameByActorID(1), "");
        // The card shows the name the room reports for the sender, whatever name it sends.
        t.Arrive("SendUserData", 2, {2, "Mallory", "fb-2", 0});
        EXPECT_EQ(t.m.game->GetNameByActorID(1), "Bo");
        t.Arrive("SendUserData", 2, {2, "Bo", "fb-2", 0});
        EXPECT_EQ(t.Refused("SendUserData"), 9);
    }
}

// A repeated confirmation during play once re-ran the countdown and the whole set-up: a second
// dancer, the track from its start and the miss allowance back to full.
TEST(NetworkedStart, ARepeatedConfirmationDuringPlayChangesNothing) {
    TwoPlayerMatch t(false);
    t.m.Frame();
    t.Arrive("ConfimSong", 1, {0});
    t.m.Run(3.1);
    t.m.RunUntilPlay();
    ASSERT_TRUE(t.m.game->isStart);
    t.m.Run(2);
    t.m.game->GetMiss();
    const CharaS* dancer = t.m.game->charaS;
    const int miss = t.m.game->miss;
    const double trackAt = t.m.TrackTime();
    std::vector<std::string> warnings;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view message, std::string_view) {
        if (level == LogLevel::Warn) warnings.emplace_back(message);
    });
    for (int i = 0; i < 5; ++i) {
        t.Arrive("ConfimSong", 1, {0});
        t.Arrive("SendSong", 2, {0});
        t.Arrive("SendUserData", 1, {1, "Ann", "", 0});
    }
    t.m.Run(4);
    Log::RemoveSink(sink);
    std::vector<CharaS*> dancers;
    t.m.engine.Root()->GetAllInChildren(dancers);
    EXPECT_EQ(dancers.size(), 1u);
    EXPECT_EQ(t.m.game->charaS, dancer);
    EXPECT_EQ(t.m.game->miss, miss);
    EXPECT_GT(t.m.TrackTime(), trackAt + 3.5);
    EXPECT_FALSE(t.prepare->node->ActiveSelf());
    EXPECT_EQ(t.Refused("ConfimSong"), 5);
    // Each kind of refusal is logged once, naming the sender.
    int confirmLines = 0;
    for (const auto& w : warnings)
        if (w.find("refused ConfimSong from actor 1") != std::string::npos) ++confirmLines;
    EXPECT_EQ(confirmLines, 1);
}

// Digits pass unchanged, while a slash, question mark, hash or space inside the id becomes a
// percent code, so it cannot end the segment early. An empty id leaves the segment empty.
TEST(PreMatchCard, ThePictureAddressKeepsTheOtherClientsIdInOnePathSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"104405278504606", "http://g/104405278504606/picture?type=normal"},
        {"", "http://g//picture?type=normal"},
        {"../../admin", "http://g/..%2F..%2Fadmin/picture?type=normal"},
        {"..", "http://g/%2E./picture?type=normal"},
        {"x?y#z", "http://g/x%3Fy%23z/picture?type=normal"},
        {"a b/c", "http://g/a%20b%2Fc/picture?type=normal"},
    };
    for (const auto& [id, url] : cases) EXPECT_EQ(CharPrepUIS::PictureUrl("http://g", id), url) << id;
}

TEST(NetworkedStart, AnOpponentLeavingBeforePlayGoesHomeWithTheTextAfterItTheMatchGoesOn) {
    {
        TwoPlayerMatch t(true);
        t.m.Frame();
        t.room->Leave(2);
        // The departure is only announced above; this frame carries out the change to the menu
        // scene.
        t.m.Frame();
        ASSERT_EQ(t.shown.size(), 1u);
        EXPECT_EQ(t.shown[0], "Your opponent left room before start, go back to menu");
        EXPECT_EQ(t.m.engine.ActiveScene(), "MenuS");
    }
    {
        TwoPlayerMatch t(false);  // the guest, whose dancer is framing member 1
        t.m.Frame();
        t.m.game->ConfimSong(0);
        // Just over the three seconds of the pre-match countdown; the ready/go countdown comes
        // after it and is run separately.
        t.m.Run(3.1);
        t.m.RunUntilPlay();
        ASSERT_TRUE(t.m.game->isStart);
        EXPECT_FLOAT_EQ(t.m.ctg->members[1].radius, 0.75f);
        t.room->Leave(1);
        t.m.Frame();
        EXPECT_TRUE(t.shown.empty());
        EXPECT_NE(t.m.engine.ActiveScene(), "MenuS");
        EXPECT_FALSE(t.m.game->isFinish);
        // With the opponent gone, the camera group's member 1 gets its wider radius back, up from
        // the 0.75 it had while both were dancing.
        EXPECT_FLOAT_EQ(t.m.ctg->members[1].radius, 1.7f);
    }
}

}  // namespace
}  // namespace bs::test
