#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "FailingForwarder.h"
#include "StartupFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "online/HttpClient.h"
#include "platform/Advert.h"
#include "scenes/Scenes.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"
#include "tests/game/match/GameMTestRig.h"

namespace bs::startuptest {
namespace {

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
        ServerSettings s = ServerSettings::LocalDev(dir.string(), content.string());
        s.httpThreads = 8;
        host = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, false});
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

    fs::path dir;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<matchtest::MatchRig> m;
    RecordingAdvert* advert = nullptr;
    std::string customId;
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
    // The whole chain went through, so it ends with one advert.
    EXPECT_EQ(advert->Shown(), 1);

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
    // Nothing is credited before the player leaves.
    EXPECT_EQ(after.currencies.at("CO"), coinsBefore);

    // Read before leaving: the scene change takes the panel with it.
    const int gained = r.coinGained;
    ASSERT_GT(gained, 0);
    ASSERT_TRUE(r.homeBtn->Press());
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
    EXPECT_TRUE(StepUntil([&] { return m->engine.FindNode("GameStandIn") != nullptr; }));
}

// The report texts calls to a stopped backend get, as the game's client gives them.
struct StoppedReports {
    std::string playerData;
    std::string function;
};
StoppedReports ReportsOfStoppedBackend(BackendClient& client,
                                       const std::function<bool(std::function<bool()>)>& until) {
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

class StoppedBackend : public ResultUpload, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedBackend, ShowsTheReportInThePopupAndTheButtonsStillWork) {
    const bool restart = GetParam() == 1;
    SignIn();
    host->Stop();
    const auto until = [this](std::function<bool()> f) { return StepUntil(f); };
    const StoppedReports expected = ReportsOfStoppedBackend(client(), until);
    ASSERT_NE(expected.playerData, expected.function);

    EndMatch();
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected.playerData);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(advert->Shown(), 0);
    popup->Clickback();
    ASSERT_FALSE(popup->IsShown());

    // The button is not held by a busy flag: it asks again, and that failure shows as well.
    Button* button = restart ? m->result->restartBtn : m->result->homeBtn;
    ASSERT_TRUE(button->Press());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected.function);
    EXPECT_TRUE(Idle());
    // Without the credit the match stays where it is.
    ASSERT_TRUE(loader->nameScene.empty()) << loader->nameScene;
    ASSERT_NE(GameM::Instance, nullptr);
    // And again, after the popup was closed.
    popup->Clickback();
    ASSERT_TRUE(button->Press());
    EXPECT_FALSE(Idle());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown() && Idle(); }));
    EXPECT_EQ(popup->infoT->text, expected.function);
}

INSTANTIATE_TEST_SUITE_P(ResultUpload, StoppedBackend, ::testing::Values(0, 1));

// One call of the upload is refused on its way by a forwarder, while the calls around it really
// reach the backend.
struct RefusedCase {
    const char* name;
    FailingForwarder::Answer how;
    bool restart;  // leave with restart, else with home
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

    // The report the game's client makes of the refused call, from a call of its own.
    std::string ReportOfRefused(const std::string& function, const nlohmann::json& args) {
        std::string report;
        client().ExecuteFunction(
            function, args,
            [](const ExecuteFunction::Answer&) { ADD_FAILURE() << "the call was not refused"; },
            [&](const ErrorReport& e) { report = e.Report(); });
        EXPECT_TRUE(StepUntil([&] { return !report.empty(); }));
        // The backend's report reaches the game as it stands.
        if (GetParam().how == FailingForwarder::Answer::Unavailable) {
            EXPECT_EQ(report, FailingForwarder::UnavailableReport().Report());
        }
        return report;
    }
    Button* LeaveButton() const { return GetParam().restart ? m->result->restartBtn : m->result->homeBtn; }
    std::string Destination() const { return GetParam().restart ? "GameS" : "MenuS"; }
    size_t Asked(const char* function) const { return forwarder->Seen(function).size(); }

    std::unique_ptr<FailingForwarder> forwarder;
};

TEST_P(RefusedCall, AFailedRatingUploadKeepsTheStoredDataShowsTheReportAndNoAdvert) {
    SignIn();
    const GetPlayerInfo::Answer before = StoredPlayer();
    const std::optional<int64_t> ratingBefore = Statistic(before, "ELO Ranking");
    forwarder->Fail(ExecuteFunction::updateELORank, GetParam().how);
    const std::string expected = ReportOfRefused(ExecuteFunction::updateELORank, {{"Rank", 1}});
    const size_t ratingAsked = Asked(ExecuteFunction::updateELORank);

    EndMatch();
    ResultS& r = *m->result;
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(advert->Shown(), 0);
    // The rating was asked for once, after the data, and not again by itself.
    EXPECT_EQ(Asked(ExecuteFunction::updateELORank), ratingAsked + 1);
    ASSERT_NE(r.eloChange, 0);

    // The data upload before it was acknowledged: the backend holds this match's progress.
    const GetPlayerInfo::Answer stored = StoredPlayer();
    ASSERT_EQ(stored.data.count("expPlayerCurr"), 1u);
    EXPECT_EQ(stored.data.at("levelPlayer"), std::to_string(m->global->levelPlayer));
    EXPECT_EQ(stored.data.at("expPlayerCurr"), std::to_string(m->global->expPlayerCurr));
    EXPECT_EQ(stored.data.at("expPlayerMax"), std::to_string(m->global->expPlayerMax));
    EXPECT_EQ(stored.data.at("songID"), "0");
    EXPECT_EQ(stored.data.at("ListScoreTrack"), m->tracks->GetListScoresTrack());
    EXPECT_NE(stored.data.at("ListScoreTrack").find("1234"), std::string::npos)
        << stored.data.at("ListScoreTrack");
    // The refused rating never arrived.
    EXPECT_EQ(Statistic(stored, "ELO Ranking"), ratingBefore);
    EXPECT_EQ(stored.currencies.at("CO"), before.currencies.at("CO"));

    // The panel stays usable: the credit is a call of its own and leaves the match.
    ASSERT_TRUE(loader->nameScene.empty()) << loader->nameScene;
    const int gained = r.coinGained;
    ASSERT_GT(gained, 0);
    popup->Clickback();
    ASSERT_TRUE(LeaveButton()->Press());
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == Destination(); }));
    const GetPlayerInfo::Answer after = StoredPlayer();
    EXPECT_EQ(after.currencies.at("CO"), before.currencies.at("CO") + gained);
    EXPECT_EQ(Statistic(after, "ELO Ranking"), ratingBefore);
    EXPECT_EQ(Asked(ExecuteFunction::updateELORank), ratingAsked + 1);
    EXPECT_EQ(advert->Shown(), 0);
}

TEST_P(RefusedCall, AFailedCoinCreditStaysOnThePanelAndTheNextPressCreditsOnce) {
    SignIn();
    const int64_t coinsBefore = StoredPlayer().currencies["CO"];
    EndMatch();
    ResultS& r = *m->result;
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    ASSERT_FALSE(popup->IsShown()) << popup->infoT->text;
    ASSERT_EQ(advert->Shown(), 1);
    const int gained = r.coinGained;
    ASSERT_GT(gained, 0);
    EXPECT_EQ(Statistic(StoredPlayer(), "ELO Ranking"), std::optional<int64_t>(100 + r.eloChange));

    forwarder->Fail(ExecuteFunction::addCoin, GetParam().how);
    const std::string expected = ReportOfRefused(ExecuteFunction::addCoin, {{"val", 1}});
    const size_t creditsAsked = Asked(ExecuteFunction::addCoin);

    ASSERT_TRUE(LeaveButton()->Press());
    EXPECT_FALSE(Idle()) << "the credit is outstanding";
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(popup->infoT->text, expected);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Asked(ExecuteFunction::addCoin), creditsAsked + 1);
    // Without the credit the match stays where it is and the balance is as it was.
    ASSERT_TRUE(loader->nameScene.empty()) << loader->nameScene;
    ASSERT_NE(GameM::Instance, nullptr);
    EXPECT_EQ(StoredPlayer().currencies.at("CO"), coinsBefore);
    EXPECT_EQ(advert->Shown(), 1);

    // Once the backend is reachable again the same button asks for the same credit, which lands
    // once, and leaves.
    popup->Clickback();
    forwarder->Heal();
    ASSERT_TRUE(LeaveButton()->Press());
    ASSERT_TRUE(StepUntil([&] { return loader->nameScene == Destination(); }));
    EXPECT_EQ(StoredPlayer().currencies.at("CO"), coinsBefore + gained);
    const std::vector<std::string> credits = forwarder->Seen(ExecuteFunction::addCoin);
    ASSERT_EQ(credits.size(), creditsAsked + 2);
    const nlohmann::json refusedCredit = nlohmann::json::parse(credits[credits.size() - 2]);
    const nlohmann::json passedCredit = nlohmann::json::parse(credits.back());
    EXPECT_EQ(refusedCredit, passedCredit);
    EXPECT_EQ(passedCredit.at("functionParameter").at("val"), gained);
}

INSTANTIATE_TEST_SUITE_P(
    ResultUpload, RefusedCall,
    ::testing::Values(RefusedCase{"UnavailableHome", FailingForwarder::Answer::Unavailable, false},
                      RefusedCase{"UnavailableRestart", FailingForwarder::Answer::Unavailable, true},
                      RefusedCase{"BareGatewayHome", FailingForwarder::Answer::BareGateway, false},
                      RefusedCase{"BareGatewayRestart", FailingForwarder::Answer::BareGateway, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bs::startuptest
