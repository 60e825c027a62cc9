#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraTargetGroup.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Text.h"
#include "match/CharaS.h"
#include "match/DancerTemplates.h"
#include "match/GameM.h"
#include "match/PlayerUIS.h"
#include "match/dancer/DancerFigure.h"
#include "match/dancer/DancerMoves.h"
#include "online/NetworkObject.h"
#include "online/OfflineRoomService.h"
#include "online/RoomService.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"

using namespace bs;

namespace {

// A room service for the cases the offline one cannot show: a live connection, the dancer of
// the other client. Remote calls are recorded and run on the local copy.
class FakeRoom : public OfflineRoomService {
public:
    explicit FakeRoom(Engine& e) : OfflineRoomService(e), engine(e) {}
    bool connected = true;
    bool offline = false;
    std::vector<std::string> calls;

    bool IsConnected() const override { return connected; }
    bool OfflineMode() const override { return offline; }
    bool IsMasterClient() const override { return true; }
    RoomPlayer LocalPlayer() const override { return {1, "me", true, true}; }
    std::vector<RoomPlayer> PlayerList() const override { return {LocalPlayer()}; }
    int PlayerCount() const override { return 2; }
    void SetOfflineMode(bool v) override { offline = v; }
    bool AutomaticallySyncScene() const override { return false; }
    void SetAutomaticallySyncScene(bool) override {}
    Node* Instantiate(std::string_view name, Vec3 p, Vec3 r, int) override {
        return engine.Instantiate(name, p, r);
    }
    void Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args) override {
        calls.push_back(std::string(method) + (target == RpcTarget::All ? "@all" : "@other"));
        object.RunRpc(method, args);
    }
    void LeaveRoom() override {}

private:
    Engine& engine;
};

class CharaSTest : public ::testing::Test {
protected:
    Engine engine;
    GameM* game = nullptr;
    CameraTargetGroup* group = nullptr;
    Camera* camera = nullptr;

    void SetUp() override {
        engine.random.Seed(7);
        std::string error;
        GlobalVarS::BuildNode(engine);
        ASSERT_NE(ListCharacter::BuildNode(engine, Paths::ContentDir(), error), nullptr) << error;
        ASSERT_GE(DancerTemplates::RegisterAll(engine), 6);
        Node* stage = engine.CreateNode("Stage");
        camera = stage->AddBehaviour<Camera>();
        group = stage->AddBehaviour<CameraTargetGroup>();
        group->members.resize(2);
        camera->group = group;
        Node* gm = engine.CreateNode("GameM");
        game = gm->AddBehaviour<GameM>();
        game->SetEnabled(false);  // its scene start would set up a whole match
        game->ctg = group;
        game->charaPos = engine.CreateNode("CharaPos", stage);
    }

    // The local dancer, made the way the match makes it.
    CharaS* Create(int charaID = 0) {
        GlobalVarS::Instance->charaID = charaID;
        game->CreateChara();
        return game->charaS;
    }
    Animator* Anim(CharaS* c) { return c->anim; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
};

TEST_F(CharaSTest, EveryCatalogDancerIsCreatedAndFramedAsMemberZero) {
    const int count = static_cast<int>(ListCharacter::Instance->DtCharacterList.size());
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        CharaS* chara = Create(i);
        ASSERT_NE(chara, nullptr);
        const std::string id = ListCharacter::Instance->DtCharacterList[static_cast<size_t>(i)]._id;
        EXPECT_EQ(chara->node->name, "Chara_" + id);
        Node* follow = chara->GetTransFollow();
        ASSERT_NE(follow, nullptr);
        EXPECT_EQ(follow, chara->partCombo->node);
        EXPECT_EQ(group->members[0].target, follow);
        // Solo: member 1 stays free and the radius is the scene's.
        EXPECT_EQ(group->members[1].target, nullptr);
        EXPECT_FLOAT_EQ(group->members[0].radius, 1.7f);
        EXPECT_EQ(chara->pUI, nullptr);
        chara->node->Destroy();
        Frames(1);
    }
    EXPECT_EQ(engine.FindNode(DancerTemplates::labelTemplate), nullptr);
}

TEST_F(CharaSTest, DanceLoopPicksMovesOnItsTimingOnlyWhilePlayIsOn) {
    CharaS* chara = Create();
    ASSERT_NE(chara, nullptr);
    Frames(300);  // the ready/go countdown: no dancing yet
    EXPECT_EQ(Anim(chara)->GetInteger("DanceID"), 0);
    EXPECT_FALSE(chara->isStartDance);
    EXPECT_FLOAT_EQ(chara->startDanceWaitTimer, 0);

    game->isStart = true;
    Frames(1);  // the pause starts at 0, so the first frame starts a run-down of 1 to 3 s
    EXPECT_TRUE(chara->isStartDance);
    EXPECT_GE(chara->timerDance, 1.0f);
    EXPECT_LT(chara->timerDance, 3.0f);

    std::vector<double> picks;
    std::set<int> values;
    const double start = engine.time.time;
    bool wasRunning = chara->isStartDance;
    for (int i = 0; i < 60 * 120; ++i) {
        engine.Step(1.0 / 60);
        if (wasRunning && !chara->isStartDance) {
            picks.push_back(engine.time.time - start);
            const int v = Anim(chara)->GetInteger("DanceID");
            EXPECT_GE(v, 1);
            EXPECT_LE(v, 15);
            values.insert(v);
            EXPECT_GE(chara->startDanceWaitTimer, 1.5f);
            EXPECT_LT(chara->startDanceWaitTimer, 3.0f);
        }
        wasRunning = chara->isStartDance;
    }
    ASSERT_GE(picks.size(), 15u);
    // The first move 1 to 3 s into play, each later one 2.5 to 6 s after the one before
    // (each bound loosened by the frames the timers take to be seen running out).
    EXPECT_GE(picks[0], 1.0);
    EXPECT_LE(picks[0], 3.0 + 2.5 / 60);
    for (size_t i = 1; i < picks.size(); ++i) {
        EXPECT_GE(picks[i] - picks[i - 1], 2.5) << i;
        EXPECT_LE(picks[i] - picks[i - 1], 6.0 + 3.5 / 60) << i;
    }
    EXPECT_GE(values.size(), 8u);

    // Once the match has ended the loop stands still.
    game->isFinish = true;
    const bool running = chara->isStartDance;
    const float timer = chara->timerDance, wait = chara->startDanceWaitTimer;
    const int id = Anim(chara)->GetInteger("DanceID");
    Frames(600);
    EXPECT_EQ(chara->isStartDance, running);
    EXPECT_FLOAT_EQ(chara->timerDance, timer);
    EXPECT_FLOAT_EQ(chara->startDanceWaitTimer, wait);
    EXPECT_EQ(Anim(chara)->GetInteger("DanceID"), id);
}

TEST_F(CharaSTest, AChosenMoveIsDancedFromTheNextBar) {
    CharaS* chara = Create();
    game->isStart = true;
    std::string state;
    for (int i = 0; i < 60 * 6 && (state.empty() || state == "Idle"); ++i) {
        engine.Step(1.0 / 60);
        state = Anim(chara)->CurrentState();
    }
    const int id = Anim(chara)->GetInteger("DanceID");
    ASSERT_GE(id, 1);
    EXPECT_EQ(state, DancerMoves::StateName(id));
}

TEST_F(CharaSTest, ReactionsFireTheirTriggers) {
    CharaS* chara = Create();
    game->isStart = true;
    Frames(200);
    chara->PlayAnimFail();
    Frames(1);
    EXPECT_EQ(Anim(chara)->CurrentState(), "Wrong");

    // A counted miss after the end does not stumble; the win and the loss fire regardless.
    game->isFinish = true;
    Frames(120);
    chara->PlayAnimFail();
    EXPECT_FALSE(Anim(chara)->IsTriggerSet("Wrong"));
    Anim(chara)->SetInteger("DanceID", 4);
    chara->PlayAnimWin();
    EXPECT_EQ(Anim(chara)->GetInteger("DanceID"), 0);
    Frames(1);
    EXPECT_EQ(Anim(chara)->CurrentState(), "Win");
    Anim(chara)->SetInteger("DanceID", 4);
    chara->PlayAnimLose();
    EXPECT_EQ(Anim(chara)->GetInteger("DanceID"), 0);
    Frames(1);
    EXPECT_EQ(Anim(chara)->CurrentState(), "Lose");
}

// In a solo match the room service is offline: the remote calls reach the local dancer at once.
TEST_F(CharaSTest, EffectsPlayAndStopThroughTheOfflineRoom) {
    ASSERT_TRUE(RoomService::Of(engine).OfflineMode());
    CharaS* chara = Create();
    EXPECT_FALSE(chara->partCombo->IsPlaying());
    EXPECT_FALSE(chara->partLvlUp->IsPlaying());

    chara->PlayFXCombo();
    EXPECT_TRUE(chara->partCombo->IsPlaying());
    Frames(30);
    EXPECT_GT(chara->partCombo->Count(), 0u);
    Frames(120);
    EXPECT_TRUE(chara->partCombo->IsPlaying());  // the ring keeps turning while the combo lasts
    chara->StopFXCombo();
    EXPECT_FALSE(chara->partCombo->IsPlaying());
    EXPECT_EQ(chara->partCombo->Count(), 0u);

    chara->PlayFXLvlUp();
    EXPECT_TRUE(chara->partLvlUp->IsPlaying());
    Frames(20);
    EXPECT_GT(chara->partLvlUp->Count(), 0u);
    // A second level-up restarts the column from the floor.
    chara->PlayFXLvlUp();
    EXPECT_EQ(chara->partLvlUp->Count(), 0u);
    EXPECT_FLOAT_EQ(chara->partLvlUp->Time(), 0);
    Frames(60 * 3);
    EXPECT_FALSE(chara->partLvlUp->IsAlive());  // one burst, then it is over
    EXPECT_FALSE(chara->partCombo->IsPlaying());
}

TEST_F(CharaSTest, RemoteCallsGoToEveryClient) {
    auto* room = engine.AddSystem<FakeRoom>(engine);
    CharaS* chara = Create();
    ASSERT_NE(chara, nullptr);
    chara->PlayFXLvlUp();
    chara->PlayFXCombo();
    chara->StopFXCombo();
    const std::vector<std::string> expected{"SendTargetCam@all", "PlayFXLvlUpRpc@all", "PlayFXComboRpc@all",
                                            "StopFXComboRpc@all"};
    EXPECT_EQ(room->calls, expected);
    // The identity call put the local dancer (actor 1) into member 0; no label and no ring for
    // one's own.
    EXPECT_EQ(group->members[0].target, chara->GetTransFollow());
    EXPECT_EQ(chara->pUI, nullptr);
    EXPECT_EQ(chara->node->Get<DancerFigure>()->mark.a, 0.0f);
}

// The copy on the other client shows the owner's moves and reactions: the owner sends them, the
// copy takes only moves in range and the three reactions it knows.
TEST_F(CharaSTest, TheOwnersMovesAndReactionsReachTheCopy) {
    auto* room = engine.AddSystem<FakeRoom>(engine);
    CharaS* chara = Create();
    ASSERT_NE(chara, nullptr);
    room->calls.clear();
    chara->PlayAnimWin();
    const std::vector<std::string> sent{"SyncDanceRpc@all", "SyncTriggerRpc@all"};
    EXPECT_EQ(room->calls, sent);

    Node* other = engine.Instantiate("Chara/nova", {1.2f, 0, 0}, {});
    ASSERT_NE(other, nullptr);
    other->Get<NetworkObject>()->isMine = false;
    auto* copy = other->Get<CharaS>();
    ASSERT_NE(copy->anim, nullptr);
    copy->SyncDanceRpc(7);
    EXPECT_EQ(copy->anim->GetInteger(CharaS::danceParam), 7);
    copy->SyncDanceRpc(99);
    EXPECT_EQ(copy->anim->GetInteger(CharaS::danceParam), CharaS::danceMax);
    copy->SyncTriggerRpc("Teleport");
    EXPECT_FALSE(copy->anim->IsTriggerSet("Teleport"));
    copy->SyncTriggerRpc(CharaS::loseTrigger);
    EXPECT_TRUE(copy->anim->IsTriggerSet(CharaS::loseTrigger));
    // The owner's own dancer is not moved by what comes back to it.
    chara->SyncDanceRpc(3);
    EXPECT_EQ(chara->anim->GetInteger(CharaS::danceParam), 0);

    // Offline nothing is sent.
    room->offline = true;
    room->calls.clear();
    chara->PlayAnimLose();
    EXPECT_TRUE(room->calls.empty());
}

TEST_F(CharaSTest, TheOpponentsDancerGetsALabelAndNarrowsTheFraming) {
    engine.AddSystem<FakeRoom>(engine);
    Node* other = engine.Instantiate("Chara/nova", {1.2f, 0, 0}, {});
    ASSERT_NE(other, nullptr);
    auto* chara = other->Get<CharaS>();
    other->Get<NetworkObject>()->isMine = false;
    chara->SendTargetCam(2);
    EXPECT_EQ(group->members[1].target, chara->GetTransFollow());
    EXPECT_FLOAT_EQ(group->members[0].radius, 0.75f);
    EXPECT_FLOAT_EQ(group->members[1].radius, 0.75f);
    ASSERT_NE(chara->pUI, nullptr);
    EXPECT_EQ(chara->pUI->target, chara->GetTransFollow());
    EXPECT_TRUE(chara->pUI->isInit);
    // The opponent's dancer stands in a ring, so the same dancer twice is told apart.
    EXPECT_GT(other->Get<DancerFigure>()->mark.a, 0.0f);

    // The copy is not driven by the dance loop.
    game->isStart = true;
    Frames(60 * 8);
    EXPECT_EQ(chara->anim->GetInteger("DanceID"), 0);

    // The owner's score arrives through the observed state and shows under the name.
    game->score = 1234;
    NetStream out(true);
    chara->OnSerializeView(out);  // what the owner writes
    ASSERT_EQ(out.values, std::vector<int32_t>{1234});
    NetStream in(false);
    in.values = {4321};
    chara->OnSerializeView(in);
    EXPECT_EQ(chara->pUI->score, 4321);
    Frames(1);
    EXPECT_NE(chara->pUI->playerT->text.find("4321"), std::string::npos);

    // When the opponent leaves, the label goes with its dancer.
    Node* label = chara->pUI->node;
    const uint64_t labelId = label->Id();
    other->Destroy();
    Frames(2);
    bool found = false;
    std::vector<PlayerUIS*> labels;
    engine.Root()->GetAllInChildren(labels);
    for (auto* l : labels) found = found || l->node->Id() == labelId;
    EXPECT_FALSE(found);
}

TEST_F(CharaSTest, AScoreBeforeTheLabelIsDropped) {
    CharaS* chara = Create();
    NetStream in(false);
    in.values = {99};
    chara->OnSerializeView(in);  // no label: nothing to show it on, nothing breaks
    EXPECT_EQ(chara->pUI, nullptr);
    game->score = 55;
    NetStream out(true);
    chara->OnSerializeView(out);
    EXPECT_EQ(out.values, std::vector<int32_t>{55});
}

}  // namespace

namespace {

// What the other client sends to its dancer's copy here (or to the local dancer) is checked
// first: only the owner drives a dancer, the identity names the owner (actor 1 or 2) once, and
// neither a huge member index nor a second dancer of the same player reaches the framing.
class CharaSFromTheOtherClient : public CharaSTest {
protected:
    FakeRoom* room = nullptr;
    void SetUp() override {
        CharaSTest::SetUp();
        room = engine.AddSystem<FakeRoom>(engine);
    }
    // A copy of actor 2's dancer, as the room makes it.
    CharaS* Copy() {
        Node* other = engine.Instantiate("Chara/nova", {1.2f, 0, 0}, {});
        auto* net = other->Get<NetworkObject>();
        net->isMine = false;
        net->ownerActor = 2;
        return other->Get<CharaS>();
    }
    static void Arrive(CharaS* c, const std::string& method, int sender, RpcArgs args) {
        args.sender = sender;
        c->node->Get<NetworkObject>()->RunRpc(method, args);
    }
    int Refused(const std::string& what) const { return game->refusals.Count(what); }
    size_t Labels() {
        std::vector<PlayerUIS*> labels;
        engine.Root()->GetAllInChildren(labels);
        return labels.size();
    }
};

TEST_F(CharaSFromTheOtherClient, AnIdentityOutOfRangeFromAnotherPlayerOrASecondOneIsRefused) {
    CharaS* copy = Copy();
    const struct {
        int sender;
        RpcArgs args;
    } refused[] = {
        {2, {2147483647}},  // once asked the framing group for 32 GiB
        {2, {-2147483647 - 1}},
        {2, {0}},
        {2, {3}},
        {2, {1}},    // the owner claiming the other player's member
        {1, {2}},    // not from the owner
        {2, {"2"}},  // a text
        {2, {}},
    };
    for (const auto& c : refused) Arrive(copy, "SendTargetCam", c.sender, c.args);
    EXPECT_EQ(Refused("SendTargetCam"), 8);
    EXPECT_EQ(group->members.size(), 2u);
    EXPECT_EQ(group->members[1].target, nullptr);
    EXPECT_EQ(copy->pUI, nullptr);

    Arrive(copy, "SendTargetCam", 2, {2});
    EXPECT_EQ(group->members[1].target, copy->GetTransFollow());
    ASSERT_NE(copy->pUI, nullptr);
    Arrive(copy, "SendTargetCam", 2, {2});  // once
    EXPECT_EQ(Labels(), 1u);
    // A second dancer of the same player takes neither the framing nor a label.
    CharaS* second = Copy();
    Arrive(second, "SendTargetCam", 2, {2});
    EXPECT_EQ(group->members[1].target, copy->GetTransFollow());
    EXPECT_EQ(second->pUI, nullptr);
    EXPECT_EQ(Labels(), 1u);
    EXPECT_EQ(Refused("SendTargetCam"), 10);
}

// The copies' places and number come from the match, not from the other client: one dancer a
// player, at that player's spot, wherever the sender put it.
TEST_F(CharaSFromTheOtherClient, ASecondDancerGoesAndTheCopyStandsAtItsPlayersSpot) {
    CharaS* first = Copy();
    first->node->position = {1e30f, -1e30f, 0};
    CharaS* second = Copy();
    Frames(2);
    std::vector<CharaS*> dancers;
    engine.Root()->GetAllInChildren(dancers);
    ASSERT_EQ(dancers.size(), 1u);
    EXPECT_EQ(Refused("dancer"), 1);
    const Vec3 at = dancers[0]->node->position;
    EXPECT_FLOAT_EQ(at.x, game->StagePosition(2).x);
    EXPECT_FLOAT_EQ(at.y, game->StagePosition(2).y);
    EXPECT_GT(at.x, game->charaPos->position.x);  // the right-hand side
    (void)second;
}

TEST_F(CharaSFromTheOtherClient, OnlyTheOwnerDrivesItsDancerAndANegativeScoreIsRefused) {
    CharaS* copy = Copy();
    Arrive(copy, "SendTargetCam", 2, {2});
    ASSERT_NE(copy->pUI, nullptr);
    // Effects and moves from the other player (actor 1 here is not the owner) do nothing.
    Arrive(copy, "PlayFXComboRpc", 1, {});
    Arrive(copy, "PlayFXLvlUpRpc", 1, {});
    Arrive(copy, "SyncDanceRpc", 1, {5});
    Arrive(copy, "SyncTriggerRpc", 1, {std::string(CharaS::winTrigger)});
    EXPECT_FALSE(copy->partCombo->IsPlaying());
    EXPECT_FALSE(copy->partLvlUp->IsPlaying());
    EXPECT_EQ(copy->anim->GetInteger(CharaS::danceParam), 0);
    EXPECT_FALSE(copy->anim->IsTriggerSet(CharaS::winTrigger));
    // From the owner, out of range or mistyped: refused too.
    Arrive(copy, "SyncDanceRpc", 2, {99});
    Arrive(copy, "SyncDanceRpc", 2, {-1});
    Arrive(copy, "SyncTriggerRpc", 2, {std::string("Teleport")});
    Arrive(copy, "PlayFXComboRpc", 2, {1});
    EXPECT_EQ(copy->anim->GetInteger(CharaS::danceParam), 0);
    EXPECT_FALSE(copy->partCombo->IsPlaying());
    EXPECT_EQ(game->refusals.Count(), 8);
    // The owner's own, in range: taken.
    Arrive(copy, "PlayFXComboRpc", 2, {});
    Arrive(copy, "SyncDanceRpc", 2, {5});
    EXPECT_TRUE(copy->partCombo->IsPlaying());
    EXPECT_EQ(copy->anim->GetInteger(CharaS::danceParam), 5);

    NetStream score(false);
    score.values = {120};
    copy->OnSerializeView(score);
    NetStream negative(false);
    negative.values = {-5};
    copy->OnSerializeView(negative);
    EXPECT_EQ(copy->pUI->score, 120);
    EXPECT_EQ(Refused("score"), 1);
}

}  // namespace
