#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MenuRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "online/EnetRoomService.h"
#include "protocol/RealtimeToken.h"
#include "pvp/PVPConnectS.h"
#include "pvp/PVPS.h"
#include "services/rooms/RoomServer.h"

namespace bs::test {
using menutest::MenuRig;
namespace {

// The menu's PvP panel against the real backend (for its realtime token) and the real room
// service, and an opponent: a second client with an engine of its own.
class PvpPanelTest : public MenuRig {
protected:
    void SetUp() override {
        MenuRig::SetUp();
        RoomServer::Options o;
        o.applicationId = host->Settings().realtimeAppId;
        o.secret = host->Settings().realtimeSecret;
        // A fatal failure here returns from SetUp before the room server exists; GoogleTest then
        // skips the test body but still runs TearDown, where reset on the empty pointers does
        // nothing.
        ASSERT_GE(o.secret.size(), 16u);
        rooms = std::make_unique<RoomServer>(o);
        rooms->Start();
        EnetRoomService::Options c;
        c.address = rooms->Address();
        room = engine.AddSystem<EnetRoomService>(engine, c);
        Global().levelPlayer = 3;
        Global().backendID = client->PlayerId();  // as the login leaves it
        OpenMenu();
    }
    void TearDown() override {
        // The opponent's client goes first, while the server it talks to is still running.
        opponent.reset();
        rooms.reset();
        MenuRig::TearDown();
    }
    PVPConnectS* Matchmaking() const { return menu->pvpS->Get<PVPS>()->pvpConS; }
    std::string Info() const { return Matchmaking()->infoT->text; }
    void OpenPanel() {
        ASSERT_TRUE(main->pvpBtn->Press());
        engine.Step(1.0 / 60);
        ASSERT_TRUE(menu->pvpS->ActiveSelf());
    }
    // Both engines step until done() holds.
    template <class F>
    bool Both(F done) {
        // Each round is a sixtieth of a second of engine time but only about a millisecond of real
        // time, left for the socket traffic. The limit is thus 3000 / 60 = 50 seconds of engine
        // time. done() is asked again after the loop, so it must bear repeated calls.
        for (int i = 0; i < 3000 && !done(); ++i) {
            engine.Step(1.0 / 60);
            if (opponent) opponent->engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // A realtime token for another player, signed as the backend signs them.
    std::string TokenFor(const std::string& player) const {
        RealtimeToken::Claims claims;
        claims.playerId = player;
        claims.applicationId = host->Settings().realtimeAppId;
        claims.issuedAt = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        claims.expiresAt = claims.issuedAt + 60;
        // The nonce follows from the player's name, so a second token for the same player would
        // carry the same one.
        claims.nonce = "nonce-" + player;
        return RealtimeToken::Issue(claims, host->Settings().realtimeSecret);
    }
    struct Opponent {
        Engine engine;
        EnetRoomService* room = nullptr;
        int gameLoads = 0;
    };
    // A second player who joins the open room and follows the master's scene loads.
    void OpponentJoins() {
        opponent = std::make_unique<Opponent>();
        EnetRoomService::Options c;
        c.address = rooms->Address();
        opponent->room = opponent->engine.AddSystem<EnetRoomService>(opponent->engine, c);
        // The scene has no content; the count alone shows that the master's load reached this
        // client.
        opponent->engine.RegisterScene("GameS", [this](Engine&) { ++opponent->gameLoads; });
        opponent->room->SetAuthValues("opponent-1", TokenFor("opponent-1"));
        opponent->room->SetAutomaticallySyncScene(true);
        ASSERT_TRUE(opponent->room->ConnectUsingSettings());
        ASSERT_TRUE(Both([&] { return opponent->room->IsConnected(); }));
        opponent->room->JoinRandomRoom();
    }
    std::unique_ptr<RoomServer> rooms;
    EnetRoomService* room = nullptr;
    std::unique_ptr<Opponent> opponent;
};

TEST_F(PvpPanelTest, TheFirstPlayerCreatesARoomAndWaitsWithOneDotForFourSeconds) {
    OpenPanel();
    EXPECT_EQ(Info(), "Connecting..");
    EXPECT_TRUE(Global().isProgress);  // the token request
    ASSERT_TRUE(Both([&] { return Matchmaking()->isInRoom; }));
    EXPECT_FALSE(Global().isProgress);
    EXPECT_TRUE(room->IsMasterClient());
    EXPECT_FALSE(room->OfflineMode());
    engine.Step(1.0 / 60);
    EXPECT_EQ(Info(), "Please wait,\nFinding an opponent.\n1/2");
    // After 3.5 seconds there is still one dot; one second more passes the four-second mark and
    // gives two.
    engine.Advance(3.5);
    EXPECT_EQ(Info(), "Please wait,\nFinding an opponent.\n1/2");
    engine.Advance(1.0);  // the dots count down with the 3-second cycle
    EXPECT_EQ(Info(), "Please wait,\nFinding an opponent..\n1/2");
}

TEST_F(PvpPanelTest, WhenTheSecondPlayerArrivesTheMasterClosesTheRoomAndLoadsTheMatchForBoth) {
    OpenPanel();
    ASSERT_TRUE(Both([&] { return Matchmaking()->isInRoom; }));
    OpponentJoins();
    ASSERT_TRUE(Both([&] { return engine.ActiveScene() == "GameS" && opponent->gameLoads == 1; }));
    EXPECT_EQ(room->PlayerCount(), 2);
    // Number 2 shows that the opponent entered the panel player's room as its second member, not a
    // room of its own.
    EXPECT_EQ(opponent->room->LocalPlayer().actorNumber, 2);
    // The room is closed: a third player finds no open room.
    Engine third;
    EnetRoomService::Options c;
    c.address = rooms->Address();
    auto* late = third.AddSystem<EnetRoomService>(third, c);
    struct Ear : RoomCallbacks {
        bool failed = false;
        void OnJoinRandomFailed() override { failed = true; }
    } ear;
    late->AddCallbackTarget(&ear);
    late->SetAuthValues("late-1", TokenFor("late-1"));
    ASSERT_TRUE(late->ConnectUsingSettings());
    // Both does not know the third engine, so the condition steps it. Once connected, it asks for
    // a room again on each round until a refusal is reported.
    ASSERT_TRUE(Both([&] {
        third.Step(1.0 / 60);
        if (late->IsConnected() && !ear.failed) late->JoinRandomRoom();
        return ear.failed;
    }));
}

TEST_F(PvpPanelTest, CloseDoesNothingBeforeARoomAndInARoomOfOneLeavesIt) {
    OpenPanel();
    ASSERT_TRUE(Global().isProgress);
    menu->pvpS->Get<PVPS>()->ClickClose();
    EXPECT_TRUE(menu->pvpS->ActiveSelf());  // a step is under way
    ASSERT_TRUE(Both([&] { return Matchmaking()->isInRoom; }));
    menu->pvpS->Get<PVPS>()->ClickClose();
    EXPECT_FALSE(menu->pvpS->ActiveSelf());
    // The panel hides at once, but leaving and disconnecting need further steps, so the test keeps
    // both sides running.
    ASSERT_TRUE(Both([&] { return !room->IsConnected(); }));  // left, then disconnected
    EXPECT_EQ(room->PlayerCount(), 0);
}

TEST_F(PvpPanelTest, AFailedTokenShowsTheReportAndTheBackKeyThenClosesThePanel) {
    Matchmaking()->applicationId = "not-the-room-service";
    OpenPanel();
    ASSERT_TRUE(Both([&] { return !Global().isProgress; }));
    EXPECT_EQ(
        PopupText(),
        "This backend issues tokens for the room service \"beatstage-rooms\", not \"not-the-room-service\".");
    EXPECT_TRUE(menu->pvpS->ActiveSelf());
    EXPECT_FALSE(room->IsConnected());
    InfoS::Instance->HideInfo();
    Back();
    EXPECT_FALSE(menu->pvpS->ActiveSelf());
}

// Hidden with the back key while in a room and shown again, the panel shows that room (it once
// showed "Connecting.." for ever, the join never sent from inside a room, and could not be closed).
TEST_F(PvpPanelTest, ShownAgainWhileInARoomThePanelShowsTheRoomAndCloses) {
    OpenPanel();
    ASSERT_TRUE(Both([&] { return Matchmaking()->isInRoom; }));
    Back();
    ASSERT_FALSE(menu->pvpS->ActiveSelf());
    EXPECT_EQ(room->PlayerCount(), 1);  // the back key keeps the room
    OpenPanel();
    engine.Step(1.0 / 60);
    EXPECT_TRUE(Matchmaking()->isInRoom);
    EXPECT_NE(Info().find("Finding an opponent"), std::string::npos) << Info();
    EXPECT_EQ(Info().substr(Info().size() - 3), "1/2");
    auto* panel = menu->pvpS->Get<PVPS>();
    ASSERT_TRUE(panel->CanClose());
    panel->ClickClose();
    EXPECT_FALSE(menu->pvpS->ActiveSelf());
    ASSERT_TRUE(Both([&] { return !room->IsConnected(); }));
}

// A refused sign-in keeps its own message (the disconnection that follows it once replaced it
// with "connection lost"), and the panel can be closed.
TEST_F(PvpPanelTest, ARefusedSignInKeepsItsMessageAndThePanelCloses) {
    Matchmaking()->gameVersion = "99";
    OpenPanel();
    ASSERT_TRUE(Both([&] { return !Global().isProgress && !Matchmaking()->isConnecting; }));
    engine.Step(1.0 / 60);
    EXPECT_EQ(Info().rfind("The room service refused the sign-in:\n", 0), 0u) << Info();
    EXPECT_NE(Info().find("game version"), std::string::npos) << Info();
    EXPECT_FALSE(room->IsConnected());
    Back();
    EXPECT_FALSE(menu->pvpS->ActiveSelf());
}

// While a join is on its way and nothing is marked under way, closing gives the search up: the
// link goes, and no room is joined behind the player's back.
TEST_F(PvpPanelTest, ClosingWhileTheJoinIsOnItsWayGivesTheSearchUp) {
    OpenPanel();
    ASSERT_TRUE(Both([&] { return Matchmaking()->isInRoom; }));
    Matchmaking()->LeftRoom();  // left, then disconnected
    ASSERT_TRUE(Both([&] { return !room->IsConnected(); }));
    // A token signs in once: connecting again takes a new one.
    room->SetAuthValues(Global().backendID, TokenFor(Global().backendID));
    ASSERT_TRUE(room->ConnectUsingSettings());
    ASSERT_TRUE(Both([&] { return room->IsConnected(); }));
    menu->ShowPVPS(false);
    OpenPanel();  // connected already: the join goes out at once, no token asked
    ASSERT_FALSE(Global().isProgress);
    ASSERT_TRUE(Matchmaking()->isConnecting);
    auto* panel = menu->pvpS->Get<PVPS>();
    ASSERT_TRUE(panel->CanClose());
    panel->ClickClose();
    EXPECT_FALSE(menu->pvpS->ActiveSelf());
    // On loopback the answer may have come already: then the room is left, else the link goes at
    // once; either way the search ends with no link and no room.
    ASSERT_TRUE(Both([&] { return !room->IsConnected(); }));
    for (int i = 0; i < 120; ++i) {  // two seconds: nothing arrives
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(room->PlayerCount(), 0);
}

}  // namespace
}  // namespace bs::test
