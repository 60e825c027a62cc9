#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/CommandOutput.h"

namespace {

// Runs the game headless with the bot and returns what it wrote to stdout. In a home of this
// test process's own: ctest runs the cases at once, and a game finds another running game's
// services (and store) through the runtime folder.
std::string RunGame(const std::string& args, int& status) {
    const std::string home =
        (std::filesystem::temp_directory_path() / ("bs-autoplay-" + std::to_string(::getpid()))).string();
    const std::string command = "XDG_DATA_HOME=" + home + "/data XDG_STATE_HOME=" + home +
                                "/state XDG_RUNTIME_DIR=" + home + "/run timeout 300 " + BS_GAME_EXE +
                                " --headless --autoplay " + args + " 2>/dev/null";
    const std::string out = bs::test::CommandOutput(command, &status);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return out;
}

// The one result line the bot prints, parsed; fails the test unless there is exactly one. Other
// lines (services the game embeds may log to stdout) are not the bot's and are left aside.
nlohmann::json ResultLine(const std::string& out) {
    nlohmann::json found;
    int lines = 0;
    size_t from = 0;
    while (from < out.size()) {
        const size_t end = out.find('\n', from);
        const std::string line = out.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? out.size() : end + 1;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("counts")) {
            found = std::move(j);
            ++lines;
        }
    }
    EXPECT_EQ(lines, 1) << out;
    return found;
}

int Judged(const nlohmann::json& j) {
    const auto& c = j["counts"];
    return c["perfect"].get<int>() + c["great"].get<int>() + c["good"].get<int>() + c["cool"].get<int>() +
           c["miss"].get<int>();
}

TEST(AutoPlayGame, AHighSkillPlaysTheShortestTrackThroughAndWins) {
    int status = -1;
    const std::string out = RunGame("--seed 4 --track 0 --dancer 1 --skill 1", status);
    EXPECT_EQ(status, 0);
    const nlohmann::json j = ResultLine(out);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["won"], true);
    EXPECT_GT(j["missesLeft"].get<int>(), 0);
    EXPECT_GT(j["score"].get<int>(), 0);
    EXPECT_GT(j["counts"]["perfect"].get<int>(), 20);  // about one beat every 1.5 to 3 s over 66 s
    EXPECT_EQ(j["counts"]["fail"], 0);
    EXPECT_GT(j["matchLevel"].get<int>(), 1);
    // The rewards of a win on easy: 25 coins plus 2 a Perfect and 1 a Great.
    EXPECT_EQ(j["coinsGained"], 25 + 2 * j["counts"]["perfect"].get<int>() + j["counts"]["great"].get<int>());
    EXPECT_EQ(j["experienceGained"], 3 * j["counts"]["perfect"].get<int>() +
                                         2 * j["counts"]["great"].get<int>() +
                                         j["counts"]["good"].get<int>());
}

TEST(AutoPlayGame, AVeryLowSkillLosesByMissesAndTheSeedReplaysIt) {
    int status = -1;
    const std::string first = RunGame("--seed 9 --track 0 --skill 0", status);
    EXPECT_EQ(status, 0);
    const nlohmann::json j = ResultLine(first);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["won"], false);
    EXPECT_EQ(j["missesLeft"], 0);
    EXPECT_GT(Judged(j), 0);
    // A loss: the consolation whatever the counts.
    EXPECT_EQ(j["coinsGained"], 5);
    EXPECT_EQ(j["experienceGained"], 5);
    EXPECT_EQ(j["ratingChange"], 5);

    const std::string again = RunGame("--seed 9 --track 0 --skill 0", status);
    EXPECT_EQ(ResultLine(again), j);
}

}  // namespace
