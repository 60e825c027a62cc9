#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "StartupFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "online/HttpClient.h"
#include "online/ProgressOutbox.h"
#include "platform/Advert.h"
#include "scenes/Scenes.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"
#include "tests/game/match/GameMTestRig.h"
#include "tests/support/FailingForwarder.h"

namespace bs::startuptest {
namespace {

using test::FailingForwarder;

// Keeps a tally of the adverts the game asks for instead of showing them.
class RecordingAdvert : public Advert {
public:
    int interstitials = 0;
    int videos = 0;
    int Shown() const { return interstitials + videos; }
    void ShowInterstitial() override { ++interstitials; }
    void ShowVideoInterstitial() override { ++videos; }
    bool IsRewardedVideoReady() const override { return false; }
    void ShowRewardedVideo(std::function<void(bool)> onDone) override { onDone(false); }
};

// A match that has just ended, on the match rig's engine, with the real backend on loopback,
// the info popup and the scene loader of the first scene, and the match connected to them as
// the game connects it. The player signs in with a custom id before the match ends.
class ResultUpload : public ::testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = fs::temp_directory_path() / ("bs-result-" + Crypto::RandomHex(6));
        const fs::path content = dir / "content";
        WriteText(content / "characters.json", R"({"list":[{"name":"Test","id":"test","isOwned":1}]})");
        WriteText(
            content / "tracks.json",
            R"({"list":[{"title":"Test","singer":"Rig","time":"1:00","difficulty":"Normal","score":0}]})");
        WriteText(content / "backend" / "store.json", R"({"prices":{}})");
        settings = ServerSettings::LocalDev(dir.string(), content.string());
        settings.httpThreads = 8;
        host = std::make_unique<ServiceHost>(settings, ServiceHost::Roles{true, false});
        host->Start();

        m = std::make_unique<matchtest::MatchRig>(1, 60);
        Engine& engine = m->engine;
        // Before anything asks for an advert, so the game's adverts land here.
        advert = engine.AddSystem<RecordingAdvert>();
        engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("MenuStandIn"); });
        engine.RegisterScene("GameS", [](Engine& e) { e.CreateNode("GameStandIn"); });
        popup = InfoS::BuildNode(engine);
        loader = SceneS::BuildNode(engine);
        Scenes::ConnectMatch();
        client().SetBaseUrl(host->BackendUrl());
        m->Frame();
    }
    void TearDown() override {
        ResultS::showInfo = nullptr;
        GameM::changeScene = nullptr;
        GameM::stopLoading = nullptr;
        m.reset();
        if (host) host->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    BackendClient& client() { return BackendClient::Of(m->engine); }

    template <class F>
    bool StepUntil(F done, int frames = 4000) {
        for (int i = 0; i < frames && !done(); ++i) {
            m->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    void SignIn() {
        bool signedIn = false;
        customId = "result-upload-test-" + Crypto::RandomHex(4);
        client().LoginWithCustomId(
            customId, true, [&](const LoginAnswer&) { signedIn = true; },
            [](const ErrorReport& e) { ADD_FAILURE() << e.Report(); });
        ASSERT_TRUE(StepUntil([&] { return signedIn; }));
    }

    // The backend's view of the signed-in player, read with the game's own client.
    GetPlayerInfo::Answer ReadPlayer() {
        GetPlayerInfo::Request request;
        request.keys = {"levelPlayer", "expPlayerCurr", "expPlayerMax", "songID", "ListScoreTrack"};
        std::optional<GetPlayerInfo::Answer> answer;
        client().GetPlayerInfo(
            request, [&](const GetPlayerInfo::Answer& a) { answer = a; },
            [](const ErrorReport& e) { ADD_FAILURE() << e.Report(); });
        EXPECT_TRUE(StepUntil([&] { return answer.has_value(); }));
        return answer.value_or(GetPlayerInfo::Answer{});
    }

    // What the backend itself holds for the player: a login of its own with the same id and a
    // blocking read, both straight to the backend, past anything the game's client talks to.
    GetPlayerInfo::Answer StoredPlayer() {
        const LoginAnswer login = Blocking<CustomLogin>(CustomLogin::Request{customId, false}, "");
        GetPlayerInfo::Request request;
        request.keys = {"levelPlayer", "expPlayerCurr", "expPlayerMax", "songID", "ListScoreTrack"};
        return Blocking<GetPlayerInfo>(request, login.sessionTicket);
    }
    template <class Op>
    typename Op::Answer Blocking(const typename Op::Request& request, const std::string& ticket) {
        HttpRequest http;
        http.method = "POST";
        http.url = host->BackendUrl() + Op::path;
        http.headers = {{"Content-Type", "application/json"}};
        if (!ticket.empty()) http.headers.emplace_back("Authorization", "Bearer " + ticket);
        http.body = request.ToJson().dump();
        const HttpResponse answer = HttpClient::Perform(http);
        EXPECT_EQ(answer.status, 200) << Op::path << ": " << answer.error << answer.body;
        if (answer.status != 200) return {};
        return Op::Answer::FromJson(nlohmann::json::parse(answer.body));
    }

    static std::optional<int64_t> Statistic(const GetPlayerInfo::Answer& a, const std::string& name) {
        for (const StatisticValue& s : a.statistics)
            if (s.name == name) return s.value;
        return std::nullopt;
    }

    // A won match on normal: 10 Perfect, 5 Great, 3 Good, 2 Cool, 4 Miss, 1 Fail, score 1234.
    void EndMatch() {
        GameM& g = *m->game;
        g.perfectCount = 10;
        g.greatCount = 5;
        g.goodCount = 3;
        g.coolCount = 2;
        g.missCount = 4;
        g.failCount = 1;
        g.miss = 2;
        g.isFinish = true;
        m->global->scoreFinal = 1234;
        m->global->EloRank = 100;
        m->global->songID = 0;
        g.ShowResultS(true);
    }
    bool Idle() const { return !m->global->isProgress; }

    ProgressOutbox& outbox() { return ProgressOutbox::Of(m->engine); }
    // Nothing of the player's waits in the outbox any more.
    bool Delivered() { return outbox().Pending(client().PlayerId()).empty(); }
    bool SyncMarkShown() const { return m->result->syncMark->ActiveInHierarchy(); }

    // The backend down, then up again on the same address and store (its sessions included).
    void StopBackend() {
        const std::string url = host->BackendUrl();
        settings.backendPort = std::stoi(url.substr(url.rfind(':') + 1));
        host->Stop();
    }
    void StartBackendAgain() {
        host = std::make_unique<ServiceHost>(settings, ServiceHost::Roles{true, false});
        host->Start();
    }

    fs::path dir;
    ServerSettings settings;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<matchtest::MatchRig> m;
    RecordingAdvert* advert = nullptr;
    std::string customId;
    InfoS* popup = nullptr;
    SceneS* loader = nullptr;
};

class Delivery : public ResultUpload, public ::testing::WithParamInterface<bool> {};

// The match's progress, rating and coins reach the backend as the card shows them, before the
// advert; leaving by either button credits nothing more.
TEST_P(Delivery, TheFinishedMatchIsOnTheBackendWholeAndLeavingAddsNothing) {
    const bool restart = GetParam();
    SignIn();
    const int64_t coinsBefore = ReadPlayer().currencies["CO"];
    EndMatch();
    ResultS& r = *m->result;
    EXPECT_TRUE(Idle()) << "nothing the player earned holds the card";
    ASSERT_TRUE(StepUntil([&] { return Delivered() && advert->Shown() == 1; }));
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;
    EXPECT_FALSE(SyncMarkShown());

    const GetPlayerInfo::Answer after = ReadPlayer();
    EXPECT_EQ(after.data.at("levelPlayer"), std::to_string(m->global->levelPlayer));
    EXPECT_EQ(after.data.at("expPlayerCurr"), std::to_string(m->global->expPlayerCurr));
    EXPECT_EQ(after.data.at("expPlayerMax"), std::to_string(m->global->expPlayerMax));
    EXPECT_EQ(after.data.at("songID"), "0");
    // The new best score is in the uploaded score list.
    EXPECT_NE(after.data.at("ListScoreTrack").find("1234"), std::string::npos)
        << after.data.at("ListScoreTrack");
    EXPECT_EQ(after.data.at("ListScoreTrack"), m->tracks->GetListScoresTrack());
    ASSERT_NE(r.eloChange, 0);
    EXPECT_EQ(Statistic(after, "ELO Ranking"), std::optional<int64_t>(100 + r.eloChange));
    const int gained = r.coinGained;
    ASSERT_GT(gained, 0);
    EXPECT_EQ(after.currencies.at("CO"), coinsBefore + gained);

    Button* button = restart ? r.restartBtn : r.homeBtn;
    ASSERT_TRUE(button->Press());
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == (restart ? "GameS" : "MenuS"); }));
    for (int i = 0; i < 20; ++i) m->Frame();
    EXPECT_EQ(ReadPlayer().currencies.at("CO"), coinsBefore + gained);
    EXPECT_EQ(advert->Shown(), 1);
}

INSTANTIATE_TEST_SUITE_P(ResultUpload, Delivery, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Restart" : "Home");
                         });

// The backend is down from before the result until after the player went home: the card says
// the rewards are saved, no error shows, and when the backend is back the experience, coins,
// rating and best score all arrive, once.
TEST_F(ResultUpload, ABackendDownForTheWholeMatchGetsEverythingOnceWhenItIsBack) {
    SignIn();
    const GetPlayerInfo::Answer before = StoredPlayer();
    StopBackend();
    EndMatch();
    ResultS& r = *m->result;
    const int gained = r.coinGained;
    const int elo = m->global->EloRank;
    const PlayerProgress progress{m->global->levelPlayer, m->global->expPlayerCurr, m->global->expPlayerMax};
    const std::string scores = m->tracks->GetListScoresTrack();
    ASSERT_TRUE(StepUntil([&] { return SyncMarkShown(); }));
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(advert->Shown(), 0);
    EXPECT_EQ(outbox().Pending(client().PlayerId()).size(), 3u);
    // The player goes home at once; the rewards wait for the backend, not for them.
    ASSERT_TRUE(r.homeBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == "MenuS"; }));
    for (int i = 0; i < 200; ++i) m->Frame();
    EXPECT_FALSE(Delivered());

    StartBackendAgain();
    ASSERT_TRUE(StepUntil([&] { return Delivered(); }, 30000));
    const GetPlayerInfo::Answer after = StoredPlayer();
    EXPECT_EQ(after.data.at("levelPlayer"), std::to_string(progress.levelPlayer));
    EXPECT_EQ(after.data.at("expPlayerCurr"), std::to_string(progress.expPlayerCurr));
    EXPECT_EQ(after.data.at("expPlayerMax"), std::to_string(progress.expPlayerMax));
    EXPECT_EQ(after.data.at("ListScoreTrack"), scores);
    EXPECT_NE(scores.find("1234"), std::string::npos);
    EXPECT_EQ(Statistic(after, "ELO Ranking"), std::optional<int64_t>(elo));
    EXPECT_EQ(after.currencies.at("CO"), before.currencies.at("CO") + gained);
    // However often they were tried while it was down.
    for (int i = 0; i < 100; ++i) m->Frame();
    EXPECT_EQ(StoredPlayer().currencies.at("CO"), before.currencies.at("CO") + gained);
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;
}

// One write of the match is refused on its way by a forwarder, or done by the backend with its
// answer lost, while the calls around it really reach the backend.
struct RefusedCase {
    const char* name;
    const char* function;  // the server function whose calls fail
    FailingForwarder::Answer how;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCall : public ResultUpload, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override {
        ResultUpload::SetUp();
        forwarder = std::make_unique<FailingForwarder>(host->BackendUrl());
        client().SetBaseUrl(forwarder->Url());
    }
    void TearDown() override {
        ResultUpload::TearDown();
        forwarder.reset();
    }
    size_t Asked(const char* function) const { return forwarder->Seen(function).size(); }

    std::unique_ptr<FailingForwarder> forwarder;
};

TEST_P(RefusedCall, TheWriteIsSentAgainInOrderWithItsKeyAndCountsOnce) {
    const RefusedCase& c = GetParam();
    const bool rating = std::string(c.function) == ExecuteFunction::updateELORank;
    SignIn();
    const GetPlayerInfo::Answer before = StoredPlayer();
    forwarder->Fail(c.function, c.how);
    EndMatch();
    ResultS& r = *m->result;
    ASSERT_TRUE(StepUntil([&] { return Asked(c.function) >= 3; }, 30000));
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;
    EXPECT_TRUE(SyncMarkShown());
    EXPECT_FALSE(Delivered());
    // The writes go in order: nothing behind a failing rating goes before it.
    if (rating) {
        EXPECT_EQ(Asked(ExecuteFunction::addCoin), 0u);
        EXPECT_EQ(advert->Shown(), 0);
    } else {
        EXPECT_EQ(advert->Shown(), 1);  // the progress and rating are in
    }

    forwarder->Heal();
    ASSERT_TRUE(StepUntil([&] { return Delivered(); }, 30000));
    EXPECT_FALSE(SyncMarkShown());
    EXPECT_EQ(advert->Shown(), 1);
    const GetPlayerInfo::Answer after = StoredPlayer();
    EXPECT_EQ(Statistic(after, "ELO Ranking"), std::optional<int64_t>(100 + r.eloChange));
    EXPECT_EQ(after.currencies.at("CO"), before.currencies.at("CO") + r.coinGained);
    // Every try of the write was the same request with the same key.
    const std::vector<std::string> bodies = forwarder->Seen(c.function);
    const std::vector<std::string> keys = forwarder->KeysSeen(c.function);
    ASSERT_GE(bodies.size(), 4u);
    for (size_t i = 1; i < bodies.size(); ++i) {
        EXPECT_EQ(bodies[i], bodies[0]);
        EXPECT_EQ(keys[i], keys[0]);
    }
    EXPECT_FALSE(keys[0].empty());
}

INSTANTIATE_TEST_SUITE_P(ResultUpload, RefusedCall,
                         ::testing::Values(RefusedCase{"RatingUnavailable", ExecuteFunction::updateELORank,
                                                       FailingForwarder::Answer::Unavailable},
                                           RefusedCase{"RatingBareGateway", ExecuteFunction::updateELORank,
                                                       FailingForwarder::Answer::BareGateway},
                                           RefusedCase{"CoinsUnavailable", ExecuteFunction::addCoin,
                                                       FailingForwarder::Answer::Unavailable},
                                           RefusedCase{"CoinsAnswerLost", ExecuteFunction::addCoin,
                                                       FailingForwarder::Answer::LostAnswer},
                                           RefusedCase{"RatingAnswerLost", ExecuteFunction::updateELORank,
                                                       FailingForwarder::Answer::LostAnswer}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bs::startuptest
