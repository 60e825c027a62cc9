/*
 * Ends a match in the test engine and follows its result to a real backend, then reads the player
 * back to see what arrived. Answers are waited for by running frames, which is why each wait goes
 * through StepUntil. A test signs in, ends the match, waits for the upload to finish or for the
 * popup, and only then presses Home or Restart. The parameterised test stops the backend after the
 * sign-in and compares the popup with the reports that direct calls of the client give.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <spdlog/spdlog.h>

#include "match/GameMTestRig.h"
#include "platform/BackendClient.h"
#include "platform/Button.h"
#include "platform/Text.h"
#include "scenes/Scenes.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"
#include "startup/StartupFixture.h"

namespace bs::startuptest {
namespace {

// A match that has just ended, on the match rig's engine, with the real backend on loopback,
// the info popup and the scene loader of the first scene, and the match connected to them as
// the game connects it. The player signs in with a custom id before the match ends.
class ResultUpload : public ::testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        // The random suffix gives each test its own directory, so no database is shared between
        // runs.
        dir = fs::temp_directory_path() / ("bs-result-" + Crypto::RandomHex(6));
        const fs::path content = dir / "content";
        WriteText(content / "characters.json", R"({"list":[{"name":"Test","id":"test","isOwned":1}]})");
        WriteText(content / "tracks.json",
                  R"({"list":[{"title":"Test","singer":"Rig","time":"1:00","difficulty":"Normal","score":0}]})");
        WriteText(content / "backend" / "store.json", R"({"prices":{}})");
        ServerSettings s;
        s.dev = true;
        // Port 0 lets the system choose a free port, so the address is taken from the host after
        // Start and handed to the client below.
        s.backendPort = 0;
        s.socialDevPort = 0;
        s.httpThreads = 8;
        s.dataDir = dir.string();
        s.contentDir = content.string();
        s.storage.sqlitePath = (dir / "backend.sqlite").string();
        host = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, false});
        host->Start();

        m = std::make_unique<matchtest::MatchRig>(1, 60);
        Engine& engine = m->engine;
        // Both scenes only create a named node, so a scene change can run without the real menu or
        // match, and a test can look for the node to see that the scene was loaded.
        engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("MenuStandIn"); });
        engine.RegisterScene("GameS", [](Engine& e) { e.CreateNode("GameStandIn"); });
        popup = InfoS::BuildNode(engine);
        loader = SceneS::BuildNode(engine);
        Scenes::ConnectMatch();
        client().SetBaseUrl(host->BackendUrl());
        m->Frame();
    }
    void TearDown() override {
        // These hooks are static and would outlive the engine, so they are cleared before the rig
        // is destroyed.
        ResultS::showInfo = nullptr;
        GameM::changeScene = nullptr;
        m.reset();
        // The host is null if SetUp threw before creating it. In the StoppedBackend tests this is
        // the second Stop on the same host.
        if (host) host->Stop();
        // With an error code, a file that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    BackendClient& client() { return BackendClient::Of(m->engine); }

    template <class F>
    bool StepUntil(F done, int frames = 4000) {
        // The condition is checked before each frame, so nothing runs if it already holds. The
        // sleep gives the backend's threads time to answer: 4000 frames wait at least 4 seconds.
        // The condition is evaluated once more at the end, so it must be repeatable.
        for (int i = 0; i < frames && !done(); ++i) {
            m->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    void SignIn() {
        bool signedIn = false;
        client().LoginWithCustomId(
            "result-upload-test-" + Crypto::RandomHex(4), true, [&](const LoginAnswer&) { signedIn = true; },
            [](const ErrorReport& e) { ADD_FAILURE() << e.Report(); });
        // The callback sets the local flag while frames run here. A failed assertion leaves only
        // SignIn, not the test that called it.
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
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        // After an error or a timeout the caller gets an empty answer, with the failure already
        // recorded.
        EXPECT_TRUE(StepUntil([&] { return answer.has_value(); }));
        return answer.value_or(GetPlayerInfo::Answer{});
    }

    static std::optional<int64_t> Statistic(const GetPlayerInfo::Answer& a, const std::string& name) {
        for (const StatisticValue& s : a.statistics)
            if (s.name == name) return s.value;
        // An empty optional tells a missing statistic apart from one whose value is 0.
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
        // The tests look for these values again: 1234 in the uploaded score list, 100 as the
        // rating that eloChange is added to, and "0" as the stored songID. They are set before
        // ShowResultS, which comes last.
        m->global->scoreFinal = 1234;
        m->global->EloRank = 100;
        m->global->songID = 0;
        g.ShowResultS(true);
    }
    bool Idle() const { return !m->global->isProgress; }

    fs::path dir;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<matchtest::MatchRig> m;
    InfoS* popup = nullptr;
    SceneS* loader = nullptr;
};

TEST_F(ResultUpload, TheFinishedMatchIsOnTheBackendAndHomeCreditsTheCoins) {
    SignIn();
    const int64_t coinsBefore = ReadPlayer().currencies["CO"];
    EndMatch();
    ResultS& r = *m->result;
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;

    const GetPlayerInfo::Answer after = ReadPlayer();
    EXPECT_EQ(after.data.at("levelPlayer"), std::to_string(m->global->levelPlayer));
    EXPECT_EQ(after.data.at("expPlayerCurr"), std::to_string(m->global->expPlayerCurr));
    EXPECT_EQ(after.data.at("expPlayerMax"), std::to_string(m->global->expPlayerMax));
    EXPECT_EQ(after.data.at("songID"), "0");
    // The new best score is in the uploaded score list.
    EXPECT_NE(after.data.at("ListScoreTrack").find("1234"), std::string::npos) << after.data.at("ListScoreTrack");
    EXPECT_EQ(after.data.at("ListScoreTrack"), m->tracks->GetListScoresTrack());
    // With a change of 0 the next check could not tell an uploaded rating from the old one. A
    // change of 12, for example, must arrive as 112.
    ASSERT_NE(r.eloChange, 0);
    EXPECT_EQ(Statistic(after, "ELO Ranking"), std::optional<int64_t>(100 + r.eloChange));
    // Nothing is credited before the player leaves.
    EXPECT_EQ(after.currencies.at("CO"), coinsBefore);

    // Read before leaving: the scene change takes the panel with it.
    const int gained = r.coinGained;
    // A gain of 0 would let the coin comparison below pass without any credit.
    ASSERT_GT(gained, 0);
    ASSERT_TRUE(r.homeBtn->Press());
    // The loader is given the scene name only once the coins are credited, so reading the player
    // after this wait sees the new balance.
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == "MenuS"; }));
    EXPECT_EQ(ReadPlayer().currencies.at("CO"), coinsBefore + gained);
}

TEST_F(ResultUpload, RestartCreditsTheCoinsAndLoadsTheMatchThroughTheLoader) {
    SignIn();
    const int64_t coinsBefore = ReadPlayer().currencies["CO"];
    EndMatch();
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    const int gained = m->result->coinGained;
    ASSERT_TRUE(m->result->restartBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == "GameS"; }));
    EXPECT_EQ(ReadPlayer().currencies.at("CO"), coinsBefore + gained);
    // The name alone shows only the request; the node shows that the loader really loaded the
    // scene.
    EXPECT_TRUE(StepUntil([&] { return m->engine.FindNode("GameStandIn") != nullptr; }));
}

// The report texts calls to a stopped backend get, as the game's client gives them.
struct StoppedReports {
    std::string playerData;
    std::string function;
};
// Makes both calls first and then waits until each has left a report, so a success, which is
// recorded as a failure here, also lets the wait run out. The stepping is passed in because
// StepUntil is a protected member of the fixture.
StoppedReports ReportsOfStoppedBackend(BackendClient& client, const std::function<bool(std::function<bool()>)>& until) {
    StoppedReports r;
    client.UpdatePlayerData(
        {{"songID", "0"}}, [](const UpdatePlayerData::Answer&) { ADD_FAILURE(); },
        [&](const ErrorReport& e) { r.playerData = e.Report(); });
    client.ExecuteFunction(
        "addCoin", nlohmann::json{{"val", 1}}, [](const ExecuteFunction::Answer&) { ADD_FAILURE(); },
        [&](const ErrorReport& e) { r.function = e.Report(); });
    EXPECT_TRUE(until([&] { return !r.playerData.empty() && !r.function.empty(); }));
    return r;
}

// The parameter picks the button: 0 is Home, 1 is Restart.
class StoppedBackend : public ResultUpload, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedBackend, ShowsTheReportInThePopupAndTheButtonsStillWork) {
    const bool restart = GetParam() == 1;
    SignIn();
    // Stopping after the sign-in lets the login succeed, so that only the later calls fail.
    host->Stop();
    const auto until = [this](std::function<bool()> f) { return StepUntil(f); };
    const StoppedReports expected = ReportsOfStoppedBackend(client(), until);
    // If the two texts were equal, the popup checks could not tell a failed upload from a failed
    // credit.
    ASSERT_NE(expected.playerData, expected.function);

    EndMatch();
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected.playerData);
    EXPECT_TRUE(Idle());
    // The popup has to be closed first, or the next wait would be met by the old message.
    popup->Clickback();
    ASSERT_FALSE(popup->IsShown());

    // The button is not held by a busy flag: it asks again, and that failure shows as well.
    Button* button = restart ? m->result->restartBtn : m->result->homeBtn;
    ASSERT_TRUE(button->Press());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected.function);
    EXPECT_TRUE(Idle());
    // Without the credit the match stays where it is.
    EXPECT_TRUE(loader->nameScene.empty()) << loader->nameScene;
    EXPECT_NE(GameM::Instance, nullptr);
    // And again, after the popup was closed.
    popup->Clickback();
    ASSERT_TRUE(button->Press());
    // No frame has run since the press, so this sees the flag while the request is still under
    // way.
    EXPECT_FALSE(Idle());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown() && Idle(); }));
    EXPECT_EQ(popup->infoT->text, expected.function);
}

INSTANTIATE_TEST_SUITE_P(HomeAndRestart, StoppedBackend, ::testing::Values(0, 1));

}  // namespace
}  // namespace bs::startuptest
