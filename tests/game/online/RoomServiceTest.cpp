/*
 * Checks the room service a game gets when there is no connection, where one local player is the
 * whole room. The fixture fetches the service from a fresh engine and registers a template holding
 * two NetworkObject behaviours, so instantiation, ownership, remote calls and leave notifications
 * can be followed within one process. The last test builds its own engine, because it adds a
 * different service before RoomService::Of is first called on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "online/NetworkObject.h"
#include "online/OfflineRoomService.h"
#include "online/RoomService.h"

namespace bs {
namespace {

// Records the notifications it receives; can unregister itself from inside one.
struct Listener : RoomCallbacks {
    // Must be set before a notification arrives while leaveOnNotify is true, because OnLeftRoom
    // then calls through it.
    RoomService* service = nullptr;
    bool leaveOnNotify = false;
    int leftRoom = 0;
    void OnLeftRoom() override {
        ++leftRoom;
        // Removes the target while LeaveRoom is still notifying, so the service has to cope with
        // its target list changing under it.
        if (leaveOnNotify) service->RemoveCallbackTarget(this);
    }
};

class OfflineRoom : public ::testing::Test {
protected:
    Engine engine;
    RoomService* room = nullptr;
    void SetUp() override {
        room = &RoomService::Of(engine);
        // The child carries a second NetworkObject, so one instantiation must set up ownership and
        // an id below the root as well as on it.
        engine.RegisterTemplate("Chara/test", [](Node* parent) {
            Node* n = parent->CreateChild("Dancer");
            n->AddBehaviour<NetworkObject>();
            n->CreateChild("Part")->AddBehaviour<NetworkObject>();
            return n;
        });
    }
};

TEST_F(OfflineRoom, TheLocalClientIsTheWholeRoom) {
    EXPECT_EQ(&RoomService::Of(engine), room);  // one per engine
    EXPECT_NE(dynamic_cast<OfflineRoomService*>(room), nullptr);
    EXPECT_TRUE(room->OfflineMode());
    EXPECT_FALSE(room->IsConnected());
    EXPECT_TRUE(room->IsMasterClient());
    const RoomPlayer me = room->LocalPlayer();
    EXPECT_EQ(me.actorNumber, 1);
    EXPECT_TRUE(me.isLocal);
    EXPECT_TRUE(me.isMasterClient);
    ASSERT_EQ(room->PlayerList().size(), 1u);
    EXPECT_EQ(room->PlayerList()[0].actorNumber, 1);
    EXPECT_EQ(room->PlayerCount(), 1);

    // Switching offline mode off changes the query only: there is still no connection.
    room->SetOfflineMode(false);
    EXPECT_FALSE(room->OfflineMode());
    EXPECT_FALSE(room->IsConnected());
    room->SetAutomaticallySyncScene(true);
    EXPECT_TRUE(room->AutomaticallySyncScene());
    room->SetAutomaticallySyncScene(false);
    EXPECT_FALSE(room->AutomaticallySyncScene());
}

TEST_F(OfflineRoom, InstantiationBuildsTheTemplateLocallyAndTheLocalPlayerOwnsIt) {
    Node* a = room->Instantiate("Chara/test", {1, 2, 3}, {0, 90, 0}, 0);
    Node* b = room->Instantiate("Chara/test", {}, {}, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(a->rotation, (Vec3{0, 90, 0}));
    std::vector<NetworkObject*> objects;
    // Both calls append to the same vector: two objects in each of two dancers give the 4 expected
    // below, and ids are compared across instances too.
    a->GetAllInChildren(objects);
    b->GetAllInChildren(objects);
    ASSERT_EQ(objects.size(), 4u);
    std::vector<int> ids;
    for (NetworkObject* o : objects) {
        EXPECT_TRUE(o->isMine);
        EXPECT_EQ(o->ownerActor, 1);
        EXPECT_GT(o->viewID, 0);
        // Compares each id with those already seen before storing it, which covers every pair.
        for (int id : ids) EXPECT_NE(o->viewID, id);
        ids.push_back(o->viewID);
    }
    // An unregistered template name yields null, so callers have to check the result.
    EXPECT_EQ(room->Instantiate("Chara/none", {}, {}, 0), nullptr);
}

TEST_F(OfflineRoom, RemoteCallsRunOnTheLocalCopyAtOnceForEveryTarget) {
    auto* object = engine.CreateNode("GameM")->AddBehaviour<NetworkObject>();
    std::vector<std::string> calls;
    // The handler runs before Rpc returns, so calls can be inspected without stepping the engine.
    object->RegisterRpc("SendUserData", [&](const RpcArgs& a) {
        calls.push_back(std::to_string(a.Int(0)) + " " + a.Str(1) + " " + a.Str(2) + " " +
                        std::to_string(a.Int(3)));
    });
    object->RegisterRpc("SendSong",
                        [&](const RpcArgs& a) { calls.push_back("song " + std::to_string(a.Int(0))); });
    room->Rpc(*object, "SendUserData", RpcTarget::All, {1, std::string("nick"), std::string("fb1"), 4});
    room->Rpc(*object, "SendSong", RpcTarget::MasterClient, {2});
    room->Rpc(*object, "SendSong", RpcTarget::AllViaServer, {5});
    EXPECT_EQ(calls, (std::vector<std::string>{"1 nick fb1 4", "song 2", "song 5"}));

    // Missing or mistyped arguments read as 0 and "".
    room->Rpc(*object, "SendUserData", RpcTarget::All, {std::string("x")});
    // "x" sits where an integer is expected and reads as 0, and positions 1 to 3 are past the end.
    // Two empty texts between three separators leave three spaces between the zeros.
    EXPECT_EQ(calls.back(), "0   0");

    Log::Capture capture;
    room->Rpc(*object, "Nothing", RpcTarget::All);
    EXPECT_TRUE(capture.Contains("Nothing"));
    // Three good calls and the mistyped one make 4; the unknown name is logged and runs no
    // handler.
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(OfflineRoom, LeavingTheRoomNotifiesTheRegisteredTargetsOnce) {
    Listener stays, leaves;
    stays.service = leaves.service = room;
    leaves.leaveOnNotify = true;
    // Registered ahead of stays, so a removal that shifted the list during the walk could skip
    // stays and lower its count.
    room->AddCallbackTarget(&leaves);
    room->AddCallbackTarget(&stays);
    room->AddCallbackTarget(&stays);  // registering twice is once
    room->LeaveRoom();
    room->LeaveRoom();
    // Each LeaveRoom call notifies again, even twice in a row, whereas leaves dropped out during
    // the first.
    EXPECT_EQ(stays.leftRoom, 2);
    EXPECT_EQ(leaves.leftRoom, 1);
    room->RemoveCallbackTarget(&stays);
    room->LeaveRoom();
    EXPECT_EQ(stays.leftRoom, 2);
}

// A connected service, added before anything asks, is the one the game gets.
class FakeConnected : public OfflineRoomService {
public:
    using OfflineRoomService::OfflineRoomService;
    bool IsConnected() const override { return true; }
};

TEST(RoomServiceOf, AServiceAddedFirstIsTheOneTheGameGets) {
    Engine engine;
    auto* connected = engine.AddSystem<FakeConnected>(engine);
    EXPECT_EQ(&RoomService::Of(engine), connected);
    EXPECT_TRUE(RoomService::Of(engine).IsConnected());
}

}  // namespace
}  // namespace bs
