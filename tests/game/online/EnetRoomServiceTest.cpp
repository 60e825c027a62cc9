/*
 * Runs game clients against a room server in the test process and checks what each side hears,
 * builds and calls. A client takes in network traffic as its engine is stepped, so a wait steps
 * the clients involved until a condition holds. Room events and networked calls are kept as
 * strings in two lists per client, which the tests search. The fixture starts a fresh server for
 * each test, and several tests begin by bringing two clients into one room: the first creates it
 * and becomes actor 1, the second joins as actor 2.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "online/EnetRoomService.h"
#include "online/NetworkObject.h"
#include "protocol/RealtimeToken.h"
#include "services/rooms/RoomServer.h"

namespace bs::test {
namespace {

constexpr const char* kSecret = "room-client-test-secret-0123456789";
constexpr const char* kApp = "beatstage-rooms";

// The secret can be replaced, so a test can sign a token with a key the server does not hold. The
// nonce joins the player's name with a counter shared by all calls: if alice's token is the first
// in the process it gets n-alice-1, and bob's after it gets n-bob-2.
std::string Token(const std::string& player, const char* secret = kSecret) {
    RealtimeToken::Claims c;
    c.playerId = player;
    c.name = player;  // the display name the backend signs in; the room shows players by it
    c.applicationId = kApp;
    // Taken from system_clock because its epoch seconds mean the same to whoever checks the token,
    // while steady_clock, used for the waits below, has an arbitrary start.
    c.issuedAt =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    c.expiresAt = c.issuedAt + 120;
    static int issued = 0;  // each token signs in once
    c.nonce = "n-" + player + "-" + std::to_string(++issued);
    return RealtimeToken::Issue(c, secret);
}

// What one client heard, in order.
struct Ear : RoomCallbacks {
    // Entries stay until a test clears them, so an event heard once keeps satisfying Heard. Clear
    // the list before waiting for the same event a second time.
    std::vector<std::string> heard;
    bool Heard(const std::string& what) const {
        return std::find(heard.begin(), heard.end(), what) != heard.end();
    }
    void OnConnectedToMaster() override { heard.push_back("connected"); }
    void OnJoinRandomFailed() override { heard.push_back("join-failed"); }
    void OnJoinedRoom() override { heard.push_back("joined"); }
    // The nickname is part of the entry, so a test has to look for the exact text, such as
    // "entered bob".
    void OnPlayerEnteredRoom(const RoomPlayer& p) override { heard.push_back("entered " + p.nickName); }
    void OnPlayerLeftRoom(const RoomPlayer& p) override { heard.push_back("left " + p.nickName); }
    void OnLeftRoom() override { heard.push_back("left-room"); }
    void OnDisconnected() override { heard.push_back("disconnected"); }
    void OnRefused(int, const std::string&) override { heard.push_back("refused"); }
};

// One game client: its own engine with the ENet room client, a template "Thing" carrying a
// networked object that records the calls it runs, and a scene object "Controller" (owner 0).
struct Client {
    Engine engine;
    // Set from what engine.AddSystem returns; the client itself never deletes it.
    EnetRoomService* room = nullptr;
    Ear ear;
    std::vector<std::string> calls;  // "<node>:<method>:<arg>"
    NetworkObject* controller = nullptr;
    int32_t stateOut = 0;
    // Starts at -1, unlike stateOut, so a received 0 can be told from having received nothing.
    int32_t stateIn = -1;

    // The lambdas registered here capture this, so a Client must stay at the address where it was
    // built. The tests keep it as a local and pass references or pointers.
    Client(int port, const std::string& player, const std::string& token) {
        EnetRoomService::Options o;
        o.address = "udp://127.0.0.1:" + std::to_string(port);
        o.timeoutSeconds = 2;
        o.stateRate = 50;
        // Only names with this prefix are built on the other client. The "Secret" template of a
        // later test depends on being absent from this list.
        o.sharedTemplatePrefixes = {"Thing"};
        room = engine.AddSystem<EnetRoomService>(engine, o);
        // Registered before any test connects, so the first event of a connection already finds
        // its listener.
        room->AddCallbackTarget(&ear);
        room->SetAuthValues(player, token);
        // Each client registers the same template name, so the copy of a peer's Thing is built by
        // the receiving client's own lambda and records into that client's lists.
        engine.RegisterTemplate("Thing", [this](Node* parent) {
            Node* n = parent ? parent->CreateChild("Thing") : engine.CreateNode("Thing");
            auto* net = n->AddBehaviour<NetworkObject>();
            Record(*net, "Thing");
            // One callback serves both directions: a writing stream takes stateOut, a reading one
            // fills stateIn. The isMine check keeps an owner's object from overwriting stateIn.
            // All Things of one client share these two fields, so they do not show which object a
            // value came through.
            net->onSerialize = [this, net](NetStream& s) {
                if (s.IsWriting())
                    s.SendNext(stateOut);
                else if (!net->isMine)
                    stateIn = s.ReceiveNext();
            };
            return n;
        });
        // Built directly on each client and not through Instantiate, so both sides have a
        // controller before any message is exchanged.
        Node* c = engine.CreateNode("Controller");
        controller = c->AddBehaviour<NetworkObject>();
        // The room's creator is actor 1 and the next player actor 2, so 0 names no player. Objects
        // relies on this to leave the controller out of its count.
        controller->ownerActor = 0;
        controller->isMine = false;
        // Both clients use the same view ID for their controller, which lets a call made on one
        // client's controller run on the other's.
        controller->viewID = 1;
        Record(*controller, "Controller");
    }
    // The name is copied into the lambda so the entry tells which kind of object ran the call:
    // Ping with "all" on a Thing gives "Thing:Ping:all".
    void Record(NetworkObject& net, const std::string& who) {
        net.RegisterRpc("Ping",
                        [this, who](const RpcArgs& a) { calls.push_back(who + ":Ping:" + a.Str(0)); });
    }
    bool Called(const std::string& what) const {
        return std::find(calls.begin(), calls.end(), what) != calls.end();
    }
    // Gathers the player-owned objects on this client's stage, its own as well as copies. Nodes
    // already marked destroyed are left out, so they do not inflate a count. The list is a
    // snapshot, which is why wait conditions call this again each time.
    std::vector<NetworkObject*> Objects() {
        std::vector<NetworkObject*> all;
        engine.Root()->GetAllInChildren(all);
        std::erase_if(all, [](NetworkObject* o) { return o->ownerActor == 0 || o->node->IsDestroyed(); });
        return all;
    }
};

// The server belongs to the fixture while clients are locals of a test body, so the clients are
// destroyed before the server is.
class EnetRoomServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RoomServer::Options o;
        o.applicationId = kApp;
        o.secret = kSecret;
        server = std::make_unique<RoomServer>(o);
        // Tests read the port from the running server, so a Client can only be built after this.
        server->Start();
    }
    // Steps every client's frame until done() holds or a few seconds of wall-clock time pass.
    bool Until(const std::vector<Client*>& clients, const std::function<bool()>& done) {
        // The limit is in real time, while each round advances a game by 1/60 s and sleeps only 2
        // ms, so game time can run ahead of the clock. A client missing from the list is not
        // stepped and takes no part in the wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            for (Client* c : clients) c->engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so a condition met by the very last step still counts as success.
        return done();
    }
    // Steps the clients for a while, so that a message that should not come has had its chance.
    void Settle(const std::vector<Client*>& clients, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            for (Client* c : clients) c->engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A signed-in client in a room: the first creates it, the second joins it.
    void Meet(Client& a, Client& b) {
        ASSERT_TRUE(a.room->ConnectUsingSettings());
        ASSERT_TRUE(Until({&a}, [&] { return a.ear.Heard("connected"); }));
        a.room->JoinRandomRoom();
        // The fresh server has no room yet, so the random join must fail; that answer is what
        // leads to creating one.
        ASSERT_TRUE(Until({&a}, [&] { return a.ear.Heard("join-failed"); }));
        a.room->CreateRoom(2, true, true);
        ASSERT_TRUE(Until({&a}, [&] { return a.ear.Heard("joined"); }));
        // The second client connects only once the room exists, so its random join has a room to
        // find and it becomes actor 2.
        ASSERT_TRUE(b.room->ConnectUsingSettings());
        ASSERT_TRUE(Until({&a, &b}, [&] { return b.ear.Heard("connected"); }));
        b.room->JoinRandomRoom();
        // The first client's four events are connected, join-failed, joined and the other's
        // arrival. Waiting for the fourth means both sides know of each other when Meet returns.
        ASSERT_TRUE(Until({&a, &b}, [&] { return b.ear.Heard("joined") && a.ear.heard.size() >= 4; }));
    }
    std::unique_ptr<RoomServer> server;
};

TEST_F(EnetRoomServiceTest, TwoClientsWhoJoinOrCreateInTheSameFrameMeetAndHearWhatAJoinAndACreateTell) {
    Client a(server->Port(), "alice", Token("alice"));
    Client b(server->Port(), "bob", Token("bob"));
    ASSERT_TRUE(a.room->ConnectUsingSettings());
    ASSERT_TRUE(b.room->ConnectUsingSettings());
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.ear.Heard("connected") && b.ear.Heard("connected"); }));
    // Both requests are made before either engine is stepped again, so neither client can have
    // learned of the other's room.
    a.room->JoinOrCreateRoom(2, true, true);
    b.room->JoinOrCreateRoom(2, true, true);
    ASSERT_TRUE(Until({&a, &b}, [&] {
        return a.room->PlayerCount() == 2 && b.room->PlayerCount() == 2 && a.ear.Heard("joined") &&
               b.ear.Heard("joined");
    }));
    EXPECT_EQ(a.room->RoomName(), b.room->RoomName());
    // One made the room: its master, told of the other's arrival; the other joined it.
    Client& maker = a.room->IsMasterClient() ? a : b;
    Client& joiner = &maker == &a ? b : a;
    EXPECT_FALSE(joiner.room->IsMasterClient());
    EXPECT_EQ(maker.room->LocalPlayer().actorNumber, 1);
    EXPECT_TRUE(maker.ear.Heard(&maker == &a ? "entered bob" : "entered alice"));
    // Having no room to join is not reported as a failure here, unlike the random join in Meet.
    EXPECT_FALSE(a.ear.Heard("join-failed") || b.ear.Heard("join-failed"));
}

TEST_F(EnetRoomServiceTest, TwoClientsMeetShareObjectsCallsAndStateAndLoseALeaversObjects) {
    Client a(server->Port(), "alice", Token("alice"));
    Client b(server->Port(), "bob", Token("bob"));
    Meet(a, b);
    EXPECT_TRUE(a.room->IsMasterClient());
    EXPECT_FALSE(b.room->IsMasterClient());
    EXPECT_EQ(a.room->LocalPlayer().actorNumber, 1);
    EXPECT_EQ(b.room->LocalPlayer().actorNumber, 2);
    EXPECT_EQ(b.room->PlayerCount(), 2);
    EXPECT_TRUE(a.ear.Heard("entered bob"));
    EXPECT_EQ(a.room->RoomName(), b.room->RoomName());

    // A's object: B gets a copy owned by actor 1.
    Node* thing = a.room->Instantiate("Thing", {1, 2, 3}, {}, 0);
    ASSERT_NE(thing, nullptr);
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.Objects().size() == 1; }));
    NetworkObject* copy = b.Objects().front();
    EXPECT_FALSE(copy->isMine);
    EXPECT_EQ(copy->ownerActor, 1);
    // The 2 is the middle value of the {1, 2, 3} passed to Instantiate, so the position travelled
    // with the object.
    EXPECT_FLOAT_EQ(copy->node->position.y, 2);

    // "All": the caller's own runs at once, the other's when it arrives.
    NetworkObject* mine = thing->Get<NetworkObject>();
    a.room->Rpc(*mine, "Ping", RpcTarget::All, {std::string("all")});
    EXPECT_TRUE(a.Called("Thing:Ping:all"));
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.Called("Thing:Ping:all"); }));

    // "All via server": not at once, then on both; "master only" from the guest: the master alone.
    b.room->Rpc(*copy, "Ping", RpcTarget::AllViaServer, {std::string("via")});
    // No engine has been stepped since the call, so an entry here could only come from running it
    // locally at once.
    EXPECT_FALSE(b.Called("Thing:Ping:via"));
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.Called("Thing:Ping:via") && b.Called("Thing:Ping:via"); }));
    // The guest makes the call on its own controller; the shared view ID 1 leads it to the
    // master's.
    b.room->Rpc(*b.controller, "Ping", RpcTarget::MasterClient, {std::string("master")});
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.Called("Controller:Ping:master"); }));
    EXPECT_FALSE(b.Called("Controller:Ping:master"));

    // The owner's state reaches the copy.
    a.stateOut = 4242;
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.stateIn == 4242; }));

    // A template the game does not share is not built on the other side.
    a.engine.RegisterTemplate("Secret", [&a](Node* parent) {
        Node* n = parent ? parent->CreateChild("Secret") : a.engine.CreateNode("Secret");
        n->AddBehaviour<NetworkObject>();
        return n;
    });
    // The second client registers the template too, so if no copy appears there the reason is the
    // prefix list and not an unknown name.
    b.engine.RegisterTemplate("Secret", [&b](Node* parent) {
        Node* n = parent ? parent->CreateChild("Secret") : b.engine.CreateNode("Secret");
        n->AddBehaviour<NetworkObject>();
        return n;
    });
    ASSERT_NE(a.room->Instantiate("Secret", {}, {}, 0), nullptr);
    // This call serves as a marker. It was sent after the creation of Secret, so once it has run
    // on the other side, a copy of Secret would have been there as well. The check relies on
    // messages arriving in the order they were sent.
    a.room->Rpc(*mine, "Ping", RpcTarget::All, {std::string("after")});
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.Called("Thing:Ping:after"); }));
    EXPECT_EQ(b.Objects().size(), 1u);

    // B's own object, then B leaves: A hears it and B's object goes from A's stage.
    b.room->Instantiate("Thing", {}, {}, 0);
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.Objects().size() == 3; }));  // its Thing, its Secret, B's
    b.room->LeaveRoom();
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.ear.Heard("left bob") && b.ear.Heard("left-room"); }));
    // One more frame after the callback lets the removal of the leaver's objects finish before
    // they are counted.
    a.engine.Step(1.0 / 60);
    EXPECT_EQ(a.Objects().size(), 2u);
    EXPECT_EQ(a.room->PlayerCount(), 1);
}

TEST_F(EnetRoomServiceTest, TheMastersSceneLoadIsFollowedOnlyWithSyncOn) {
    Client a(server->Port(), "alice", Token("alice"));
    Client b(server->Port(), "bob", Token("bob"));
    int aLoads = 0, bLoads = 0;
    a.engine.RegisterScene("GameS", [&](Engine&) { ++aLoads; });
    b.engine.RegisterScene("GameS", [&](Engine&) { ++bLoads; });
    Meet(a, b);
    // The setting belongs to the follower, so it is changed on the guest while the master loads
    // the same way both times.
    b.room->SetAutomaticallySyncScene(true);
    a.room->LoadLevel("GameS");
    ASSERT_TRUE(Until({&a, &b}, [&] { return aLoads == 1 && bLoads == 1; }));

    b.room->SetAutomaticallySyncScene(false);
    a.room->LoadLevel("GameS");
    ASSERT_TRUE(Until({&a, &b}, [&] { return aLoads == 2; }));
    // A load that must not happen cannot be waited for. Once the master's second load is seen,
    // both run another 300 ms before the guest's count is read.
    Settle({&a, &b}, 300);
    EXPECT_EQ(bLoads, 1);
}

// The master's first calls can follow its scene load at once, in the same batch: they must reach
// the objects of the scene that load builds, not those of the scene it replaces.
TEST_F(EnetRoomServiceTest, CallsBehindASceneLoadReachTheNewScenesObjects) {
    Client a(server->Port(), "alice", Token("alice"));
    Client b(server->Port(), "bob", Token("bob"));
    std::vector<std::string> newCalls;
    a.engine.RegisterScene("GameS", [](Engine&) {});
    b.engine.RegisterScene("GameS", [&](Engine& e) {
        auto* net = e.CreateNode("NewController")->AddBehaviour<NetworkObject>();
        net->ownerActor = 0;
        // Same owner and view ID as the controller being replaced, so the call could match either
        // one. Separate lists tell them apart: newCalls for the new object, b.calls for the old.
        net->viewID = 1;
        net->RegisterRpc("Ping", [&](const RpcArgs& args) { newCalls.push_back(args.Str(0)); });
    });
    Meet(a, b);
    b.room->SetAutomaticallySyncScene(true);
    // The master's controller must outlive the load because the very next call is made on it.
    a.controller->node->SurviveSceneLoads();  // outside a frame the load happens at once
    a.room->LoadLevel("GameS");
    a.room->Rpc(*a.controller, "Ping", RpcTarget::All, {std::string("first")});
    ASSERT_TRUE(Until({&a, &b}, [&] { return !newCalls.empty(); }));
    EXPECT_EQ(newCalls, std::vector<std::string>{"first"});
    EXPECT_FALSE(b.Called("Controller:Ping:first"));
}

TEST_F(EnetRoomServiceTest, ItConnectsWhereTheBackendPlacedThePlayerElseToItsConfiguredAddress) {
    RoomServer::Options o;
    o.applicationId = kApp;
    o.secret = kSecret;
    // This server accepts the same application and secret as the fixture's, so the one token is
    // valid at both and only the address decides where the player lands. Each server sees that
    // token once.
    RoomServer placed(o);
    placed.Start();
    auto playersOn = [](const RoomServer& s) { return s.Metrics().players.load(); };

    Client a(server->Port(), "alice", Token("alice"));
    a.room->SetPlacement(placed.Address());
    ASSERT_TRUE(a.room->ConnectUsingSettings());
    // The client's event and the server's count need not change at the same moment, so both are
    // part of the wait.
    ASSERT_TRUE(Until({&a}, [&] { return a.ear.Heard("connected") && playersOn(placed) == 1; }));
    EXPECT_EQ(playersOn(*server), 0u);
    a.room->Disconnect();

    // A token without a placement (one room server): the configured address, as before.
    a.room->SetPlacement("");
    // Without this, the "connected" left from the first sign-in would satisfy the next wait too
    // early.
    a.ear.heard.clear();
    ASSERT_TRUE(a.room->ConnectUsingSettings());
    ASSERT_TRUE(Until({&a}, [&] { return a.ear.Heard("connected") && playersOn(*server) == 1; }));
    // Waited for and not read at once, because the first server notices the departure in its own
    // time.
    EXPECT_TRUE(Until({&a}, [&] { return playersOn(placed) == 0; }));
}

TEST_F(EnetRoomServiceTest, ARefusedSignInIsToldAndDisconnects) {
    Client forged(server->Port(), "mallory", Token("mallory", "not-the-secret-at-all-0123456789"));
    // Signed with the right secret, but for alice while the client calls itself mallory: the
    // signature alone must not be enough.
    Client other(server->Port(), "mallory", Token("alice"));
    for (Client* c : {&forged, &other}) {
        ASSERT_TRUE(c->room->ConnectUsingSettings());
        // The disconnect is the last event of a refused sign-in, so the refusal can be checked
        // without another wait.
        ASSERT_TRUE(Until({c}, [&] { return c->ear.Heard("disconnected"); }));
        EXPECT_TRUE(c->ear.Heard("refused"));
        EXPECT_FALSE(c->ear.Heard("connected"));
        EXPECT_FALSE(c->room->IsConnected());
    }
}

TEST_F(EnetRoomServiceTest, GoingOfflineInsideARoomLeavesIt) {
    Client a(server->Port(), "alice", Token("alice"));
    Client b(server->Port(), "bob", Token("bob"));
    Meet(a, b);
    // Leaving must still reach the server, or the other client would go on counting two players.
    a.room->SetOfflineMode(true);
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.ear.Heard("left alice") && a.ear.Heard("left-room"); }));
    EXPECT_TRUE(a.room->OfflineMode());
    EXPECT_EQ(b.room->PlayerCount(), 1);
}

TEST_F(EnetRoomServiceTest, OfflineOrOutsideARoomEverythingStaysLocal) {
    Client a(server->Port(), "alice", Token("alice"));
    a.room->SetOfflineMode(true);
    Node* thing = a.room->Instantiate("Thing", {}, {}, 0);
    ASSERT_NE(thing, nullptr);
    NetworkObject* net = thing->Get<NetworkObject>();
    EXPECT_TRUE(net->isMine);
    // Inside a room this target waits for the server. Here the next check follows without a step,
    // so the call has to run locally at once.
    a.room->Rpc(*net, "Ping", RpcTarget::AllViaServer, {std::string("x")});
    EXPECT_TRUE(a.Called("Thing:Ping:x"));
}

}  // namespace
}  // namespace bs::test
