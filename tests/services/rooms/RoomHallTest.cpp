/*
 * Tests the room logic with no network: a message goes in under a peer's id, and the hall returns
 * the messages to send, each with its receiver and whether it must be reliable. The fixture sorts
 * these into one inbox per peer, which a test empties with Take before it looks at the next step.
 * Peer ids name connections, while actor numbers are given out by a room in order of joining, so
 * the two match only when peers join in id order. The last tests compare HandleInPlace's results
 * directly and check the limit on objects per player.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "services/rooms/RoomHall.h"

namespace bs::test {
namespace {

using W = RoomWire;

// Three signed-in peers and what each was sent, in order.
class Rooms : public ::testing::Test {
protected:
    void SetUp() override {
        for (RoomHall::PeerId p : {1u, 2u, 3u}) hall.AddPeer(p, "player" + std::to_string(p));
    }
    // Kept apart from Send because RemovePeer also returns messages, without any message having
    // come in.
    void Deliver(const RoomHall::Out& out) {
        for (const auto& o : out) inbox[o.peer].push_back(o);
    }
    void Send(RoomHall::PeerId from, const W::Message& m) { Deliver(hall.Handle(from, m)); }
    // Everything peer p was sent since the last call, then forgotten.
    std::vector<RoomHall::Outgoing> Take(RoomHall::PeerId p) {
        // A moved-from vector holds unspecified contents, so the clear below is what makes the
        // inbox surely empty. For a peer that was sent nothing, the lookup creates an empty inbox.
        auto got = std::move(inbox[p]);
        inbox[p].clear();
        return got;
    }
    // A wrong kind records a failure and yields a static empty message, so the test carries on
    // where std::get would throw. Otherwise the result refers into the given Outgoing: copy it if
    // that one is about to go.
    template <class M>
    static const M& As(const RoomHall::Outgoing& o) {
        EXPECT_TRUE(std::holds_alternative<M>(o.message)) << "kind " << o.message.index();
        static const M none{};
        return std::holds_alternative<M>(o.message) ? std::get<M>(o.message) : none;
    }
    // 1 creates a room for two, 2 joins it.
    void Pair() {
        Send(1, W::JoinRandom{});
        Send(1, W::CreateRoom{2, true, true});
        Send(2, W::JoinRandom{});
        // Drops the answers of the setup, so a test that starts with Pair sees only what it causes
        // itself.
        Take(1), Take(2);
    }

    RoomHall hall;
    std::map<RoomHall::PeerId, std::vector<RoomHall::Outgoing>> inbox;
};

TEST_F(Rooms, TheFirstPlayerCreatesAndWaitsTheSecondJoinsAndTheThirdFindsNoRoom) {
    Send(1, W::JoinRandom{});
    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::JoinRandomFailed>(got[0]).code, RoomHall::noMatchFound);

    Send(1, W::CreateRoom{2, true, true});
    got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    // A copy, because got is overwritten below while the room's name is still needed for
    // comparison.
    const W::Joined created = As<W::Joined>(got[0]);
    EXPECT_EQ(created.localActor, 1);
    EXPECT_EQ(created.players, (std::vector<W::Player>{{1, "player1", true}}));

    Send(2, W::JoinRandom{});
    got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    const W::Joined joined = As<W::Joined>(got[0]);
    EXPECT_EQ(joined.roomName, created.roomName);
    EXPECT_EQ(joined.localActor, 2);
    EXPECT_EQ(joined.players, (std::vector<W::Player>{{1, "player1", true}, {2, "player2", false}}));
    got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::PlayerEntered>(got[0]).player, (W::Player{2, "player2", false}));

    Send(3, W::JoinRandom{});  // the room is full
    got = Take(3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::JoinRandomFailed>(got[0]).code, RoomHall::noMatchFound);
    // Nobody closed this room: being full is enough for it to stop counting as open.
    EXPECT_EQ(hall.OpenRoomCount(), 0u);
}

TEST_F(Rooms, OnlyTheMasterClosesTheRoomOrLoadsTheSceneForTheOthers) {
    // Room for three with two inside: a place stays free, so only the closing can keep peer 3 out
    // later.
    Send(1, W::CreateRoom{3, true, true});
    Send(2, W::JoinRandom{});
    Take(1), Take(2);
    Send(2, W::SetRoomOpen{false});
    auto got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::Refused>(got[0]).code, RoomHall::notAllowed);
    Send(2, W::LoadScene{"GameS"});
    // at throws on an empty inbox, so a missing answer fails the test. The temporary vector lives
    // to the end of the statement, long enough for the reference that As returns.
    EXPECT_EQ(As<W::Refused>(Take(2).at(0)).code, RoomHall::notAllowed);
    // The refused requests left no trace with the master: the refusal goes to the one who asked.
    EXPECT_TRUE(Take(1).empty());

    Send(1, W::SetRoomOpen{false});
    Send(3, W::JoinRandom{});  // closed, though a place is left
    EXPECT_EQ(As<W::JoinRandomFailed>(Take(3).at(0)).code, RoomHall::noMatchFound);
    Send(1, W::LoadScene{"GameS"});
    EXPECT_TRUE(Take(1).empty());  // the master loads it itself
    got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::SceneLoad>(got[0]).scene, "GameS");
}

TEST_F(Rooms, RemoteCallsReachTheirTargets) {
    Pair();
    struct Case {
        RoomHall::PeerId caller;
        W::Target target;
        std::vector<RoomHall::PeerId> reached;
    };
    // All leaves out the caller, while AllViaServer sends the call back to it as well. Receivers
    // are compared in order, so {1, 2} would not match 2 before 1.
    const std::vector<Case> cases{
        {1, W::Target::All, {2}},
        {2, W::Target::All, {1}},
        {2, W::Target::MasterClient, {1}},
        {1, W::Target::MasterClient, {}},  // the master runs it itself
        {2, W::Target::AllViaServer, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "caller " << c.caller << " target " << static_cast<int>(c.target));
        // With 0 as its first field the call is relayed although nobody has made an object. The
        // call further down names object 99 of actor 1 and is refused.
        const W::Rpc call{0, 1, "SendSong", c.target, {int32_t{3}}};
        const auto out = hall.Handle(c.caller, call);
        std::vector<RoomHall::PeerId> reached;
        for (const auto& o : out) {
            reached.push_back(o.peer);
            const auto& rpc = As<W::RpcCall>(o);
            // The cast holds because peer 1 created the room and peer 2 joined it, which gives
            // them actors 1 and 2.
            EXPECT_EQ(rpc.senderActor, static_cast<int32_t>(c.caller));
            EXPECT_EQ(rpc.call, call);
            EXPECT_TRUE(o.reliable);
        }
        EXPECT_EQ(reached, c.reached);
    }
    // A call to an object nobody made is refused.
    Send(1, W::Rpc{1, 99, "PlayFXComboRpc", W::Target::All, {}});
    EXPECT_EQ(As<W::Refused>(Take(1).at(0)).code, RoomHall::badRequest);
}

TEST_F(Rooms, ObjectsAndTheirStateGoToTheOtherPlayerAndLeaveWithTheirOwner) {
    Pair();
    const W::Instantiate dancer{7, "Chara/nova", {-0.6f, 0, 0}, {0, 0, 0}, 0};
    Send(1, dancer);
    // The maker gets no echo of its own object; only the other player is told.
    EXPECT_TRUE(Take(1).empty());
    auto got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::ObjectCreated>(got[0]), (W::ObjectCreated{1, dancer}));
    Send(1, dancer);  // the same id again
    EXPECT_EQ(As<W::Refused>(Take(1).at(0)).code, RoomHall::badRequest);

    Send(1, W::State{7, 1200});
    got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(As<W::StateUpdate>(got[0]), (W::StateUpdate{1, {7, 1200}}));
    EXPECT_FALSE(got[0].reliable);
    Send(2, W::State{7, 5});  // not its object: dropped
    EXPECT_TRUE(Take(1).empty());

    // The owner goes: its dancer goes, the other player is told and becomes master.
    Deliver(hall.RemovePeer(1));
    got = Take(2);
    // Exactly three messages, in this order: the object goes before its owner, and the new master
    // comes last. The count also shows that peer 2's dropped state was not answered with a
    // refusal.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(As<W::ObjectRemoved>(got[0]), (W::ObjectRemoved{1, 7}));
    EXPECT_EQ(As<W::PlayerLeft>(got[1]).player, (W::Player{1, "player1", true}));
    EXPECT_EQ(As<W::MasterSwitched>(got[2]).newMaster, 2);
    // The room stays for the one left; a newcomer gets the next actor number.
    Send(2, W::SetRoomOpen{true});
    // Silence means accepted: peer 2 is now the master, and a player who is not would get
    // notAllowed.
    EXPECT_TRUE(Take(2).empty());
    Send(3, W::JoinRandom{});
    got = Take(3);
    ASSERT_FALSE(got.empty());
    // Actor 1 left, but its number is not given out again: the newcomer gets 3, although only two
    // are in the room.
    EXPECT_EQ(As<W::Joined>(got[0]).localActor, 3);
}

TEST_F(Rooms, LeavingAnswersTheLeaverAndTheLastOneOutClosesTheRoom) {
    Pair();
    Send(2, W::Leave{});
    auto got = Take(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<W::LeftRoom>(got[0].message));
    EXPECT_TRUE(std::holds_alternative<W::PlayerLeft>(Take(1).at(0).message));
    Send(2, W::Leave{});
    EXPECT_EQ(As<W::Refused>(Take(2).at(0)).code, RoomHall::notInRoom);
    Send(1, W::Leave{});
    EXPECT_EQ(hall.RoomCount(), 0u);
    // Out of a room, nothing but matchmaking is allowed; server kinds are refused.
    for (const W::Message& m : std::vector<W::Message>{W::LoadScene{"GameS"}, W::State{1, 1},
                                                       W::Rpc{0, 1, "X", W::Target::All, {}}, W::Welcome{}}) {
        const auto out = hall.Handle(1, m);
        // A state is dropped without an answer here too, while the other kinds each get one
        // refusal.
        if (std::holds_alternative<W::State>(m)) {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_TRUE(std::holds_alternative<W::Refused>(out[0].message));
        }
    }
    EXPECT_TRUE(hall.Handle(42, W::JoinRandom{}).empty());  // not signed in: nothing
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

TEST_F(Rooms, TheRelayInPlaceReachesExactlyItsTargetsWhileStatesAndCallsAlternateAndTheRoomShrinks) {
    // The reused buffers must never show the last message's extra targets or contents.
    auto expect = [&](RoomHall::PeerId from, const W::Message& m,
                      const std::vector<RoomHall::Outgoing>& want) {
        const auto got = hall.HandleInPlace(from, m);
        // The ASSERT leaves only this lambda, not the test, and keeps the loop from reading past
        // the shorter list.
        ASSERT_EQ(got.size(), want.size()) << "from " << from << ", kind " << m.index();
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].peer, want[i].peer) << i;
            EXPECT_EQ(got[i].message, want[i].message) << i;
            EXPECT_EQ(got[i].reliable, want[i].reliable) << i;
        }
    };
    Send(1, W::CreateRoom{3, true, true});
    Send(2, W::JoinRandom{});
    Send(3, W::JoinRandom{});
    // All three use id 7 without a refusal, because an id has to be unique only among its owner's
    // objects.
    for (RoomHall::PeerId p : {1u, 2u, 3u}) Send(p, W::Instantiate{7, "Chara/nova", {0, 0, 0}, {0, 0, 0}, 0});
    // Each round yields 2, 2, 3, 2, 0 and 0 messages, so targets left over from a longer result
    // would show in the shorter one after it.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const W::StateUpdate s1{1, {7, k}};
        expect(1, W::State{7, k}, {{2, s1, false}, {3, s1, false}});
        const W::Rpc cam{0,
                         1,
                         "SendTargetCam",
                         W::Target::All,
                         {int32_t{k}, std::string("long enough to leave the string's own buffer")}};
        expect(2, cam, {{1, W::RpcCall{2, cam}, true}, {3, W::RpcCall{2, cam}, true}});
        // Without arguments, right after a call with two: any that stayed in the buffer would make
        // the messages differ.
        const W::Rpc go{0, 1, "Go", W::Target::AllViaServer, {}};
        expect(3, go,
               {{1, W::RpcCall{3, go}, true}, {2, W::RpcCall{3, go}, true}, {3, W::RpcCall{3, go}, true}});
        const W::StateUpdate s2{2, {7, -k}};
        expect(2, W::State{7, -k}, {{1, s2, false}, {3, s2, false}});
        expect(1, W::Rpc{0, 1, "Go", W::Target::MasterClient, {}}, {});  // the master runs it itself
        expect(2, W::State{8, k}, {});                                   // not its object
    }
    // Down to two: one target each.
    Send(3, W::Leave{});
    expect(1, W::State{7, 40}, {{2, W::StateUpdate{1, {7, 40}}, false}});
    const W::Rpc go{0, 1, "Go", W::Target::All, {}};
    expect(2, go, {{1, W::RpcCall{2, go}, true}});
    expect(2, W::Rpc{2, 99, "Go", W::Target::All, {}},
           {{2, W::Refused{RoomHall::badRequest, "no such object in the room"}, true}});
    // Peer 3 left the room but is still signed in, so it gets a refusal; an unknown peer would get
    // nothing.
    expect(3, go, {{3, W::Refused{RoomHall::notInRoom, "not in a room"}, true}});
}

TEST(RoomHallLimits, APlayerHoldsAtMostItsShareOfObjects) {
    // At most three objects a player, few enough to reach the limit in a short loop.
    RoomHall hall(RoomHall::Limits{3});
    hall.AddPeer(1, "player1");
    hall.AddPeer(2, "player2");
    hall.Handle(1, W::CreateRoom{2, true, true});
    hall.Handle(2, W::JoinRandom{});
    auto instantiate = [&](RoomHall::PeerId p, uint32_t id) {
        return hall.Handle(p, W::Instantiate{id, std::string(W::maxTextBytes, 'x'), {0, 0, 0}, {0, 0, 0}, 0});
    };
    for (uint32_t id = 1; id <= 3; ++id) {
        const auto out = instantiate(1, id);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].peer, 2u);  // relayed
    }
    const auto refused = instantiate(1, 4);
    ASSERT_EQ(refused.size(), 1u);
    // The receiver tells the outcomes apart: a relayed object goes to the other player, a refusal
    // comes back to the one who asked.
    EXPECT_EQ(refused[0].peer, 1u);
    ASSERT_TRUE(std::holds_alternative<W::Refused>(refused[0].message));
    EXPECT_EQ(std::get<W::Refused>(refused[0].message).code, RoomHall::tooManyObjects);
    // The refused one is not there: a call to it is refused too.
    EXPECT_TRUE(std::holds_alternative<W::Refused>(
        hall.Handle(2, W::Rpc{1, 4, "X", W::Target::All, {}}).at(0).message));
    // The share is each player's own, and it is given back when its objects go with it.
    EXPECT_EQ(instantiate(2, 1).at(0).peer, 1u);
    // Leaving takes peer 1's three objects away, and peer 2 keeps the room alive for it to rejoin.
    // Had the count stayed at three, the first new object would come back to peer 1 as a refusal
    // and not reach peer 2.
    hall.Handle(1, W::Leave{});
    hall.Handle(1, W::JoinRandom{});
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(instantiate(1, id).at(0).peer, 2u) << id;
}

}  // namespace
}  // namespace bs::test
