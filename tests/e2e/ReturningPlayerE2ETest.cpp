#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/support/CommandOutput.h"
#include "tests/support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The whole game twice against the real backend and social-dev: a new player signs in through
// the browser dialog, names themself, picks a track and a dancer, lets the bot play, goes home;
// then the game starts again in the same home directory and must find everything.
class ReturningPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("bs-e2e-" + std::to_string(rd()));
        fs::create_directories(dir / "server");
        server = std::make_unique<bs::test::ServerProcess>(
            // Every port free, so that nothing else on the machine can hold one the test needs.
            std::vector<std::string>{"all", "--dev", "--backend-port", "0", "--social-dev-port", "0",
                                     "--rooms-port", "0", "--rooms-http-port", "0", "--data-dir",
                                     (dir / "server").string()});
        const std::string line = server->ReadListeningLine();
        ASSERT_FALSE(line.empty()) << "the server did not start";
        backend = bs::test::ServerProcess::Address(line, "backend");
        social = bs::test::ServerProcess::Address(line, "social");
    }
    void TearDown() override {
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the game headless with the script; answers its stdout lines, and its status.
    std::vector<std::string> Play(const std::string& script, const std::string& env, const std::string& flags,
                                  int& status) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        const fs::path home = dir / "home";
        const std::string command =
            "env XDG_DATA_HOME=" + (home / "data").string() + " XDG_STATE_HOME=" + (home / "state").string() +
            " XDG_CONFIG_HOME=" + (home / "config").string() + " " + env + " timeout 300 " + BS_GAME_EXE +
            " --headless --seed 5 " + flags + " --backend-url " + backend + " --graph-url " + social +
            " --script " + file.string() + " 2>" + (dir / "game.err").string();
        const std::string out = bs::test::CommandOutput(command, &status);
        std::vector<std::string> lines;
        size_t from = 0;
        while (from < out.size()) {
            const size_t end = out.find('\n', from);
            lines.push_back(out.substr(from, end == std::string::npos ? std::string::npos : end - from));
            from = end == std::string::npos ? out.size() : end + 1;
        }
        return lines;
    }
    std::string Log() const {
        std::ifstream in(dir / "game.err");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The JSON lines that hold the key, in order.
    static std::vector<json> With(const std::vector<std::string>& lines, const std::string& key) {
        std::vector<json> found;
        for (const auto& l : lines) {
            auto j = json::parse(l, nullptr, false);
            if (j.is_object() && j.contains(key)) found.push_back(std::move(j));
        }
        return found;
    }

    fs::path dir;
    // Fills in the login page as the player would and follows its redirect back to the game.
    const std::string browser = std::string(BS_SOURCE_DIR) + "/tools/login-standin.sh";
    std::unique_ptr<bs::test::ServerProcess> server;
    std::string backend;
    std::string social;
};

TEST_F(ReturningPlayer, FindsTheProgressOfTheFirstSessionWithoutSigningInAgain) {
    const std::string first = R"(
press Canvas/LoginCard/LoginBtn
press Canvas/InputNameUserS/Box/NameField
type Mira Vale
press Canvas/InputNameUserS/Box/ConfirmBtn
wait-gone Canvas/InputNameUserS
press Canvas/MenuS/TrackBtn
press Canvas/TrackS/Box/Body/List/Rows/TrackRow[1]
wait-gone Canvas/TrackS
press Canvas/MenuS/CharaBtn
press Canvas/CharaSelectS/Box/Body/Grid/Cells/CharaCell[1]
wait-gone Canvas/CharaSelectS
press Canvas/MenuS/StartBtn
wait-for Canvas/Result/Panel/Home 240
wait-for AdvertOverlay
wait-gone AdvertOverlay
press Canvas/Result/Panel/Home
wait-for Canvas/MenuS
report player
quit
)";
    int status = -1;
    const auto lines1 =
        Play(first, "BS_LOGIN_NAME='Mira Vale' BROWSER=" + browser, "--autoplay --skill 1", status);
    ASSERT_EQ(status, 0) << Log();
    const auto results = With(lines1, "counts");
    ASSERT_EQ(results.size(), 1u) << Log();
    const json& match = results[0];
    const auto reports1 = With(lines1, "player");
    ASSERT_EQ(reports1.size(), 1u);
    const json& p1 = reports1[0]["player"];
    EXPECT_EQ(p1["userName"], "Mira Vale");
    EXPECT_EQ(p1["songID"], 1);
    EXPECT_EQ(p1["charaID"], 1);
    // A new player starts with no coins: everything they hold the match gave.
    EXPECT_EQ(p1["totCoin"], match["coinsGained"]);
    EXPECT_GT(p1["levelPlayer"].get<int>(), 1);
    EXPECT_EQ(reports1[0]["bestScores"][1], match["score"]);

    // The second start has no browser and presses nothing before the menu.
    const std::string second = R"(
wait-for Canvas/MenuS
wait 3  # the coin counter counts up to the balance
report player
print Canvas/MenuS/Coins/Value
print Canvas/MenuS/Profile/Level/Text
quit
)";
    const auto lines2 = Play(second, "BROWSER=/bin/false", "", status);
    ASSERT_EQ(status, 0) << Log();
    const auto reports2 = With(lines2, "player");
    ASSERT_EQ(reports2.size(), 1u) << Log();
    const json& p2 = reports2[0]["player"];
    EXPECT_EQ(p2["backendID"], p1["backendID"]);
    EXPECT_EQ(p2["isNewPlayer"], 0);
    for (const char* field : {"userName", "levelPlayer", "expPlayerCurr", "expPlayerMax", "totCoin",
                              "charaID", "songID", "EloRank"})
        EXPECT_EQ(p2[field], p1[field]) << field;
    EXPECT_EQ(reports2[0]["bestScores"], reports1[0]["bestScores"]);

    // And the menu shows them.
    const auto shown = With(lines2, "node");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["text"], std::to_string(p1["totCoin"].get<int>()));
    EXPECT_EQ(shown[1]["text"], "Lv." + std::to_string(p1["levelPlayer"].get<int>()));
}

}  // namespace
