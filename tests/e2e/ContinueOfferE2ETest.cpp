#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "tests/support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

// The game headless on a solo match nobody plays, so the misses run out; the script is the
// player's part. Its stdout and stderr apart, and its exit status.
struct GameRun {
    std::string out, log;
    int status = -1;
};

GameRun PlayMatch(const std::string& script) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("bs-continue-" + std::to_string(rd()));
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << script;
    const std::string command = "cd " + dir.string() + " && XDG_DATA_HOME=" + (dir / "data").string() +
                                " XDG_STATE_HOME=" + (dir / "state").string() +
                                " XDG_CONFIG_HOME=" + (dir / "config").string() +
                                " XDG_RUNTIME_DIR=" + (dir / "run").string() + " timeout 120 " + BS_GAME_EXE +
                                " --headless --seed 3 --scene GameS --advert-rewarded 1" + " --script " +
                                (dir / "script.txt").string() + " 2>" + (dir / "game.err").string();
    GameRun run;
    int raw = -1;
    run.out = bs::test::CommandOutput(command, &raw, &run.status);
    if (raw == -1) return run;
    std::ifstream in(dir / "game.err");
    run.log.assign(std::istreambuf_iterator<char>(in), {});
    std::error_code ec;
    fs::remove_all(dir, ec);
    return run;
}

// The seconds of the track a log line "<what> at 12.345 s of the track" gives; -1 if none.
double TrackSeconds(const std::string& log, const std::string& what) {
    const size_t at = log.find(what + " at ");
    if (at == std::string::npos) return -1;
    return std::stod(log.substr(at + what.size() + 4));
}

// A lost solo match, a watched video on the offer: the match plays on from where it was held,
// with one miss allowed, and only the next miss brings the result screen.
TEST(ContinueOffer, AWatchedVideoResumesALostSoloMatch) {
    const GameRun run = PlayMatch(
        "wait-for Canvas/Continue/Panel/Yes 60\n"
        "press Canvas/Continue/Panel/Yes\n"
        "wait-gone Canvas/Continue 60\n"
        "wait-for Canvas/Result/Panel/Home 60\n"
        "print Canvas/Result/Panel/StatusT\n"
        "quit\n");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.out.find(R"({"node":"Canvas/Result/Panel/StatusT","text":"LOSE"})"), std::string::npos)
        << run.out;
    const double held = TrackSeconds(run.log, "held");
    const double resumed = TrackSeconds(run.log, "resumed");
    ASSERT_GT(held, 0) << run.log;
    EXPECT_DOUBLE_EQ(resumed, held) << run.log;
    EXPECT_NE(run.log.find("continue video: watched"), std::string::npos);
    // The match went on after the resume: the loss that ended it came later.
    const size_t resumeLine = run.log.find("resumed at ");
    EXPECT_NE(run.log.find("play anim lose", resumeLine), std::string::npos) << run.log;
}

// No on the offer: the match ends lost and the result follows; nothing resumes.
TEST(ContinueOffer, NoGoesOnToTheResult) {
    const GameRun run = PlayMatch(
        "wait-for Canvas/Continue/Panel/No 60\n"
        "press Canvas/Continue/Panel/No\n"
        "wait-for Canvas/Result/Panel/Home 60\n"
        "print Canvas/Result/Panel/StatusT\n"
        "quit\n");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.out.find(R"("text":"LOSE")"), std::string::npos) << run.out;
    EXPECT_EQ(run.log.find("resumed at "), std::string::npos) << run.log;
}

}  // namespace
