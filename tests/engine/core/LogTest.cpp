/*
 * Exercises the process-wide Log through its static functions: line format, level filter, file
 * output, in-memory capture, level words and concurrent writers. Results are read either from a
 * Log::Capture, which collects entries while it exists, or from a log file read back out of a
 * scratch directory. The level, the open file and the stderr switch are shared by the whole
 * process, so the fixture resets the first two around each test, and a test that changes stderr or
 * an environment variable puts it back itself.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <thread>

#include "engine/core/Log.h"

namespace bs {
namespace {

// Every line: local date and time to the millisecond, the level word, the message.
const std::regex kLine(
    R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) (DEBUG|INFO|WARN|ERROR) (.*))");

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetLevel(LogLevel::Info);
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-log-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer; dir
        // is taken from the string only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Closed before the directory goes, or lines from later tests would still be written to a
        // deleted file.
        Log::CloseFile();
        Log::SetLevel(LogLevel::Info);
        // GoogleTest runs TearDown even after a fatal failure in SetUp; dir is then empty and
        // there is nothing to remove.
        std::filesystem::remove_all(dir);
    }
    // A file that cannot be opened gives an empty list, so callers assert the line count before
    // they index.
    static std::vector<std::string> ReadLines(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path dir;
};

TEST_F(LogTest, LinesReachTheCaptureWithTheDocumentedFormat) {
    Log::Capture capture;
    Log::Info("isOffline: {}", true);
    Log::Warn("missing {} of {}", 2, "clips");
    Log::Error("plain");
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"INFO", "isOffline: true"}, {"WARN", "missing 2 of clips"}, {"ERROR", "plain"}};
    for (size_t i = 0; i < 3; ++i) {
        std::smatch m;
        // Groups 1 to 7 are the parts of the date and time, 8 is the level word and 9 the message,
        // so "... WARN missing 2 of clips" gives "WARN" and "missing 2 of clips".
        ASSERT_TRUE(std::regex_match(entries[i].line, m, kLine)) << entries[i].line;
        EXPECT_EQ(m[8], expected[i].first);
        EXPECT_EQ(m[9], expected[i].second);
        EXPECT_EQ(entries[i].message, expected[i].second);
    }
    EXPECT_EQ(entries[1].level, LogLevel::Warn);
    EXPECT_TRUE(capture.Contains("isOffline"));
    EXPECT_TRUE(capture.HasMessage("plain"));
    // HasMessage compares the whole message, so "plai" must not match "plain", while Contains
    // accepts a part such as "isOffline" of "isOffline: true".
    EXPECT_FALSE(capture.HasMessage("plai"));
    EXPECT_FALSE(capture.Contains("never logged"));
}

TEST_F(LogTest, TimestampIsLocalTimeToTheMillisecond) {
    // A fixed instant in a fixed zone, so the expected text does not depend on the machine.
    const char* oldTz = getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. After that oldTz is
    // only tested for null, which tells an unset variable from an empty one.
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);  // POSIX zone strings need no tzdata
    // The C library keeps the zone it has already read; tzset makes it read TZ again.
    tzset();
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL));
    EXPECT_EQ(Log::FormatLine(when, LogLevel::Warn, "hi"), "2023-11-14 22:13:20.123 WARN hi");
    // Seven milliseconds must be padded to ".007", not printed as ".7".
    const auto early = std::chrono::system_clock::time_point(std::chrono::milliseconds(7));
    EXPECT_EQ(Log::FormatLine(early, LogLevel::Debug, "x"), "1970-01-01 00:00:00.007 DEBUG x");
    setenv("TZ", "WIB-7", 1);  // UTC+7, no daylight saving
    tzset();
    // POSIX offsets count from local time to UTC, so "WIB-7" is seven hours ahead: 22:13:20 on the
    // 14th becomes 05:13:20 on the 15th.
    EXPECT_EQ(Log::FormatLine(when, LogLevel::Info, "hi"), "2023-11-15 05:13:20.123 INFO hi");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(LogTest, LinesReachTheFileInOrder) {
    std::string error;
    const auto file = dir / "state" / "beatstage.log";
    // The "state" directory does not exist yet, so OpenFile has to create it.
    ASSERT_TRUE(Log::OpenFile(file, error)) << error;
    EXPECT_EQ(Log::FilePath(), file);
    Log::Info("first {}", 1);
    Log::Error("second");
    const auto lines = ReadLines(file);  // flushed per line, readable while still open
    ASSERT_EQ(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
    EXPECT_EQ(m[8], "INFO");
    EXPECT_EQ(m[9], "first 1");
    ASSERT_TRUE(std::regex_match(lines[1], m, kLine)) << lines[1];
    EXPECT_EQ(m[9], "second");
}

TEST_F(LogTest, ReopeningAppendsToEarlierRuns) {
    std::string error;
    const auto file = dir / "beatstage.log";
    ASSERT_TRUE(Log::OpenFile(file, error));
    Log::Info("run one");
    Log::CloseFile();
    // Logged with no file open, so it must be missing from the two lines read back below.
    Log::Info("while closed");
    ASSERT_TRUE(Log::OpenFile(file, error));
    Log::Info("run two");
    Log::CloseFile();
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" INFO run one"));
    EXPECT_TRUE(lines[1].ends_with(" INFO run two"));
}

TEST_F(LogTest, AFileThatCannotBeOpenedIsAnErrorNamingIt) {
    std::string error;
    std::ofstream(dir / "plainfile") << "x";
    const auto file = dir / "plainfile" / "beatstage.log";  // parent is a file
    EXPECT_FALSE(Log::OpenFile(file, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    // After a failed open no path is reported, and logging goes on without a file.
    EXPECT_TRUE(Log::FilePath().empty());
    Log::Capture capture;
    Log::Info("still logs");
    EXPECT_TRUE(capture.HasMessage("still logs"));
}

TEST_F(LogTest, DefaultFileIsInTheStateDirectory) {
    const char* old = getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", (dir / "xdg-state").c_str(), 1);
    EXPECT_EQ(Log::DefaultFilePath(), dir / "xdg-state" / "beatstage" / "beatstage.log");
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST_F(LogTest, LevelFiltersLines) {
    Log::Capture capture;
    // SetUp left the threshold at Info, so Debug is dropped until the level is lowered. A line
    // below the threshold does not reach a capture either.
    Log::Debug("hidden at info");
    Log::SetLevel(LogLevel::Debug);
    Log::Debug("shown at debug");
    Log::SetLevel(LogLevel::Error);
    Log::Warn("hidden at error");
    Log::Error("shown at error");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" DEBUG shown at debug"));
    EXPECT_TRUE(lines[1].ends_with(" ERROR shown at error"));
}

TEST_F(LogTest, CaptureSeesOnlyWhatIsLoggedWhileItLives) {
    Log::Info("before");
    std::vector<std::string> seen;
    {
        Log::Capture capture;
        Log::Info("during");
        // Copied out because the capture ends with this block, and Clear empties it even before
        // that.
        seen = capture.Lines();
        capture.Clear();
        EXPECT_TRUE(capture.Lines().empty());
    }
    Log::Capture later;
    Log::Info("after");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ends_with("during"));
    EXPECT_FALSE(later.Contains("during"));
    EXPECT_TRUE(later.HasMessage("after"));
}

TEST_F(LogTest, BracesInArgumentsAreNotFormatted) {
    Log::Capture capture;
    // The argument has braces of its own and would be parsed as a placeholder if the finished
    // message were formatted a second time. Write takes its text as it is, so "{}" stays in the
    // line.
    Log::Info("{}", "{\"list\":[]}");
    Log::Write(LogLevel::Info, "{} stays");
    EXPECT_TRUE(capture.HasMessage("{\"list\":[]}"));
    EXPECT_TRUE(capture.HasMessage("{} stays"));
}

// One word for ParseLevel: ok is the expected return value, level the expected output afterwards.
// For a rejected word that is the Error the test starts with, since a failed parse leaves the
// output alone.
struct LevelCase {
    const char* text;
    bool ok;
    LogLevel level;
};

class LogParseLevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LogParseLevelTest, ParsesLevelWords) {
    LogLevel level = LogLevel::Error;
    EXPECT_EQ(Log::ParseLevel(GetParam().text, level), GetParam().ok) << GetParam().text;
    EXPECT_EQ(level, GetParam().level) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Words, LogParseLevelTest,
    testing::Values(LevelCase{"debug", true, LogLevel::Debug}, LevelCase{"INFO", true, LogLevel::Info},
                    LevelCase{"Warn", true, LogLevel::Warn}, LevelCase{"warning", true, LogLevel::Warn},
                    LevelCase{"error", true, LogLevel::Error}, LevelCase{"verbose", false, LogLevel::Error},
                    LevelCase{"", false, LogLevel::Error}));

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    std::string error;
    const auto file = dir / "threads.log";
    ASSERT_TRUE(Log::OpenFile(file, error));
    // Keeps the 1600 lines off the test output; switched back on after the join.
    Log::SetStderr(false);
    Log::Capture capture;
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The run of 40 x's gives a torn or mixed line something to break, as the body pattern
            // below demands exactly that tail.
            for (int i = 0; i < kLines; ++i) Log::Info("thread {} line {} {}", t, i, std::string(40, 'x'));
        });
    // All writers must be finished before the file is closed, or late lines would miss it and the
    // count would fall short.
    for (auto& th : threads) th.join();
    Log::SetStderr(true);
    Log::CloseFile();

    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(capture.Lines().size(), lines.size());
    std::vector<int> next(kThreads, 0);  // each thread's lines arrive in its own order
    const std::regex body(R"(thread (\d+) line (\d+) x{40})");
    for (const auto& line : lines) {
        std::smatch m, b;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
        const std::string message = m[9];
        ASSERT_TRUE(std::regex_match(message, b, body)) << line;
        const int t = std::stoi(b[1]);
        EXPECT_EQ(std::stoi(b[2]), next[t]++);
    }
}

}  // namespace
}  // namespace bs
