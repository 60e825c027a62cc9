#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/HttpClient.h"
#include "protocol/CustomLogin.h"
#include "protocol/GetPlayerInfo.h"
#include "tests/support/FailingForwarder.h"
#include "tests/support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The real game program and the real server, with a forwarder of the test's between them that
// can refuse or hold one request. A guest plays one match with the bot; the game is then quit or
// killed (kill -9) at one step between the result and the backend's answer, and started again in
// the same home. Whatever the step, the backend ends up with the match's experience, level,
// rating, best score and coins, each once.
class ProgressOutboxE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("bs-e2e-outbox-" + std::to_string(rd()));
        fs::create_directories(dir / "server");
        server = std::make_unique<bs::test::ServerProcess>(std::vector<std::string>{
            "all", "--dev", "--backend-port", "0", "--social-dev-port", "0", "--rooms-port", "0",
            "--rooms-http-port", "0", "--data-dir", (dir / "server").string()});
        const std::string line = server->ReadListeningLine();
        ASSERT_FALSE(line.empty()) << "the server did not start";
        backend = bs::test::ServerProcess::Address(line, "backend");
        social = bs::test::ServerProcess::Address(line, "social");
        forwarder = std::make_unique<bs::test::FailingForwarder>(backend);
        customId = "e2e-outbox-guest-" + std::to_string(rd());
    }
    void TearDown() override {
        if (forwarder) forwarder->Release();
        game.reset();
        forwarder.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts the game headless on the script, through the forwarder, in the test's home.
    void StartGame(const std::string& script, const std::string& flags = "") {
        const fs::path file = dir / ("script-" + std::to_string(++runs) + ".txt");
        std::ofstream(file) << script;
        const fs::path home = dir / "home";
        const std::string command = "exec env XDG_DATA_HOME=" + (home / "data").string() +
                                    " XDG_STATE_HOME=" + (home / "state").string() +
                                    " XDG_CONFIG_HOME=" + (home / "config").string() +
                                    " XDG_RUNTIME_DIR=" + (home / "run").string() + " " + BS_GAME_EXE +
                                    " --headless --seed 7 --autoplay --skill 1 " + flags + " --backend-url " +
                                    forwarder->Url() + " --graph-url " + social + " --custom-id " + customId +
                                    " --script " + file.string() + " 2>>" + (dir / "game.err").string();
        fs::create_directories(home / "run");
        game = std::make_unique<bs::test::ServerProcess>("sh", std::vector<std::string>{"-c", command});
    }
    // The game's standard output once it has ended, as lines.
    std::vector<json> Lines(const std::string& key) {
        const std::string out = game->RestOfOutput();
        std::vector<json> found;
        size_t from = 0;
        while (from < out.size()) {
            size_t end = out.find('\n', from);
            if (end == std::string::npos) end = out.size();
            auto j = json::parse(out.substr(from, end - from), nullptr, false);
            if (j.is_object() && j.contains(key)) found.push_back(std::move(j));
            from = end + 1;
        }
        return found;
    }
    std::string Log() const {
        std::ifstream in(dir / "game.err");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    template <class F>
    static bool WaitFor(F done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }

    // The first session: a new guest names themself and plays one match to its result card.
    static std::string FirstSession(const std::string& end) {
        return R"(
press Canvas/LoginCard/CustomIdBtn
press Canvas/InputNameUserS/Box/NameField
type Outbox Tester
press Canvas/InputNameUserS/Box/ConfirmBtn
wait-gone Canvas/InputNameUserS
press Canvas/MenuS/StartBtn
wait-for Canvas/Result/Panel/Home 240
)" + end;
    }
    // The second: the guest comes back, and the menu's numbers are read.
    void SecondSession(json& player) {
        forwarder->Heal();
        StartGame(R"(
press Canvas/LoginCard/CustomIdBtn
wait-for Canvas/MenuS
report player
quit
)");
        ASSERT_EQ(game->Wait(), 0) << Log();
        const auto reports = Lines("player");
        ASSERT_EQ(reports.size(), 1u) << Log();
        player = reports[0];
    }

    // What the backend holds for the guest, read straight from it.
    bs::GetPlayerInfo::Answer Stored() {
        bs::HttpRequest login;
        login.method = "POST";
        login.url = backend + bs::CustomLogin::path;
        login.body = bs::CustomLogin::Request{customId, false}.ToJson().dump();
        const bs::HttpResponse signedIn = bs::HttpClient::Perform(login);
        EXPECT_EQ(signedIn.status, 200) << signedIn.body;
        const auto ticket = bs::LoginAnswer::FromJson(json::parse(signedIn.body));
        bs::HttpRequest read = login;
        read.url = backend + bs::GetPlayerInfo::path;
        read.headers = {{"Authorization", "Bearer " + ticket.sessionTicket}};
        bs::GetPlayerInfo::Request q;
        q.currencies = true;
        q.statistics = true;
        q.keys = {"levelPlayer", "expPlayerCurr", "expPlayerMax", "ListScoreTrack"};
        read.body = q.ToJson().dump();
        return bs::GetPlayerInfo::Answer::FromJson(json::parse(bs::HttpClient::Perform(read).body));
    }

    // The match's rewards are on the backend once, and the returning game shows the same numbers.
    void ExpectEverythingOnce(const json& match, const json& report) {
        const bs::GetPlayerInfo::Answer stored = Stored();
        const json& p = report["player"];
        const int coins = match["coinsGained"].get<int>();
        ASSERT_GT(coins, 0);
        EXPECT_EQ(stored.currencies.at("CO"), coins) << "the match's coins, once";
        EXPECT_EQ(p["totCoin"], coins);
        ASSERT_EQ(stored.statistics.size(), 1u);
        EXPECT_EQ(stored.statistics[0].value, match["ratingChange"].get<int>())
            << "a new player's rating is 0";
        EXPECT_EQ(p["EloRank"], match["ratingChange"]);
        ASSERT_EQ(stored.data.count("levelPlayer"), 1u) << "the match's progress arrived";
        EXPECT_EQ(stored.data.at("levelPlayer"), std::to_string(p["levelPlayer"].get<int>()));
        EXPECT_EQ(stored.data.at("expPlayerCurr"), std::to_string(p["expPlayerCurr"].get<int>()));
        EXPECT_EQ(stored.data.at("expPlayerMax"), std::to_string(p["expPlayerMax"].get<int>()));
        EXPECT_GT(p["levelPlayer"].get<int>() * 1000 + p["expPlayerCurr"].get<int>(), 1000)
            << "experience gained";
        EXPECT_NE(stored.data.at("ListScoreTrack").find(std::to_string(match["score"].get<int>())),
                  std::string::npos)
            << stored.data.at("ListScoreTrack");
    }

    fs::path dir;
    std::unique_ptr<bs::test::ServerProcess> server;
    std::unique_ptr<bs::test::FailingForwarder> forwarder;
    std::unique_ptr<bs::test::ServerProcess> game;
    std::string backend;
    std::string social;
    std::string customId;
    int runs = 0;
};

// The player closes the game while the post-match advert shows, before the coins got through.
TEST_F(ProgressOutboxE2E, QuittingDuringThePostMatchAdvertLosesNoCoins) {
    forwarder->Fail("addCoin", bs::test::FailingForwarder::Answer::Unavailable);
    StartGame(FirstSession("wait-for AdvertOverlay\nquit\n"));
    ASSERT_EQ(game->Wait(), 0) << Log();
    const auto matches = Lines("counts");
    ASSERT_EQ(matches.size(), 1u) << Log();
    EXPECT_EQ(Stored().currencies.at("CO"), 0) << "the coins had not got through";

    json report;
    SecondSession(report);
    ExpectEverythingOnce(matches[0], report);
}

// While the coins cannot get through, the card says so in its own words; they arrive once later.
TEST_F(ProgressOutboxE2E, TheCardSaysSavedWillSyncUntilTheCoinsGetThrough) {
    forwarder->Fail("addCoin", bs::test::FailingForwarder::Answer::Unavailable);
    const char* shots = std::getenv("BS_E2E_SHOTS");
    const fs::path shot = fs::path(shots && *shots ? shots : dir.string()) / "result-saved-will-sync.png";
    StartGame(
        FirstSession("wait-for Canvas/Result/Panel/SyncMark\nwait-gone AdvertOverlay\nwait 2\nscreenshot " +
                     shot.string() + "\nprint Canvas/Result/Panel/SyncMark\nquit\n"),
        "--advert-interstitial 0.5 --advert-video 0.5");
    ASSERT_EQ(game->Wait(), 0) << Log();
    const auto out = game->RestOfOutput();
    EXPECT_NE(out.find(R"({"node":"Canvas/Result/Panel/SyncMark","text":"saved, will sync"})"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
    EXPECT_EQ(Stored().currencies.at("CO"), 0);

    json report;
    SecondSession(report);
    EXPECT_GT(report["player"]["totCoin"].get<int>(), 0);
    EXPECT_EQ(Stored().currencies.at("CO"), report["player"]["totCoin"].get<int>());
}

struct KillCase {
    const char* name;
    const char* request;  // the part of the body that names the held request
    bool afterBackend;    // held once the backend did it (its answer lost), else before it
};
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledAtAStep : public ProgressOutboxE2E, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledAtAStep, NothingIsLostAndNothingCountsTwice) {
    const KillCase& c = GetParam();
    forwarder->Hold(c.request, c.afterBackend);
    StartGame(FirstSession("wait-for Canvas/NoSuchNode 200\n"));
    ASSERT_TRUE(WaitFor([&] { return forwarder->Holding(); }, 200)) << Log();
    EXPECT_EQ(game->Kill(SIGKILL), -1);
    forwarder->Release();
    const auto matches = Lines("counts");
    ASSERT_EQ(matches.size(), 1u) << Log();

    json report;
    SecondSession(report);
    ExpectEverythingOnce(matches[0], report);
}

INSTANTIATE_TEST_SUITE_P(
    ProgressOutboxE2E, KilledAtAStep,
    ::testing::Values(KillCase{"BeforeTheProgressArrives", R"("data":{"ListScoreTrack")", false},
                      KillCase{"AfterTheProgressBeforeItsAnswer", R"("data":{"ListScoreTrack")", true},
                      KillCase{"BeforeTheRatingArrives", "updateELORank", false},
                      KillCase{"AfterTheRatingBeforeItsAnswer", "updateELORank", true},
                      KillCase{"BeforeTheCoinsArrive", "addCoin", false},
                      KillCase{"AfterTheCoinsBeforeTheirAnswer", "addCoin", true}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
