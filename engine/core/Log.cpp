/*
 * Formats log messages into timestamped lines and hands each to the registered sinks, stderr and
 * an optional file. Write drops messages below the current level before any formatting, then holds
 * one mutex while it delivers. The level is a separate atomic, so testing it needs no lock.
 * Capture is a sink that stores what passes through, with its own mutex guarding the stored
 * entries.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/Paths.h"

namespace bs {

namespace {

struct SinkEntry {
    int id;
    Log::Sink sink;
};

// One lock for the whole log: a line reaches every receiver before the next line starts.
struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::filesystem::path filePath;
    bool toStderr = true;
    std::vector<SinkEntry> sinks;
    int nextSinkId = 1;
};

// Never destroyed, so threads that log during static destruction still find it.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

// Relaxed order is enough, as no other data depends on the level; a thread may just see a change
// slightly late.
std::atomic<int> currentLevel{static_cast<int>(LogLevel::Info)};

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

void Log::SetLevel(LogLevel level) {
    currentLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

LogLevel Log::Level() {
    return static_cast<LogLevel>(currentLevel.load(std::memory_order_relaxed));
}

bool Log::Enabled(LogLevel level) {
    // Relies on the enum values rising with severity.
    return static_cast<int>(level) >= currentLevel.load(std::memory_order_relaxed);
}

// Accepts any letter case, so "WARN" and "Warning" both give Warn. On failure level keeps its old
// value.
bool Log::ParseLevel(std::string_view text, LogLevel& level) {
    static constexpr std::pair<std::string_view, LogLevel> names[] = {{"debug", LogLevel::Debug},
                                                                      {"info", LogLevel::Info},
                                                                      {"warn", LogLevel::Warn},
                                                                      {"warning", LogLevel::Warn},
                                                                      {"error", LogLevel::Error}};
    for (const auto& [name, value] : names) {
        if (EqualsIgnoreCase(text, name)) {
            level = value;
            return true;
        }
    }
    return false;
}

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warn:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value cast from outside the enum.
    return "INFO";
}

std::string Log::FormatLine(std::chrono::system_clock::time_point when, LogLevel level,
                            std::string_view message) {
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
    // duration_cast truncates toward zero: 1.5 s before the epoch gives -1 s and -500 ms, which
    // becomes -2 s and 500 ms here.
    if (millis < 0) {  // instants before 1970 still print a valid millisecond field
        secs -= seconds(1);
        millis += 1000;
    }
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm local{};
    // The _r form fills a caller's buffer, so threads formatting at the same time do not overwrite
    // each other as with localtime. The result is in the local time zone.
    localtime_r(&t, &local);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03} {} {}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                       LevelName(level), message);
}

void Log::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) return;
    // Formatted before taking the lock, to hold it for less time. Lines can therefore come out
    // slightly out of timestamp order across threads.
    std::string line = FormatLine(std::chrono::system_clock::now(), level, message);
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Sinks run with the lock held, so a sink must not log, or add or remove sinks: that would
    // lock the same mutex twice on one thread. They get the line without the newline added below.
    for (const auto& entry : state.sinks) entry.sink(level, message, line);
    line.push_back('\n');
    if (state.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (state.file) {
        std::fwrite(line.data(), 1, line.size(), state.file);
        // Flushed per line: the last lines before a crash are the ones that matter.
        std::fflush(state.file);
    }
}

// Appends to an existing file. The new file is opened before the old one is closed, so on failure
// logging goes on to the old file.
bool Log::OpenFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    // The result is ignored because a directory that could not be made shows up as a failure of
    // fopen, which is reported.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::FILE* opened = std::fopen(path.c_str(), "a");
    if (!opened) {
        error = fmt::format("cannot open the log file {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file) std::fclose(state.file);
    state.file = opened;
    state.filePath = path;
    return true;
}

std::filesystem::path Log::DefaultFilePath() {
    return Paths::StateDir() / "beatstage.log";
}

void Log::CloseFile() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
    state.filePath.clear();
}

// Returns a copy, since the stored path may change once the lock is released. Empty when no file
// is open.
std::filesystem::path Log::FilePath() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return state.filePath;
}

void Log::SetStderr(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.toStderr = enabled;
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Ids count up and are not reused, so removing a sink twice cannot hit a later one.
    const int id = state.nextSinkId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

// Write holds the same mutex while calling sinks, so once this returns the removed sink is not
// running and will not be called again. An unknown id changes nothing.
void Log::RemoveSink(int id) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

// The sink keeps a pointer to this object, which must therefore stay at its address until the
// destructor removes the sink. Messages below the current level do not arrive here.
Log::Capture::Capture() {
    sinkId = Log::AddSink([this](LogLevel level, std::string_view message, std::string_view line) {
        std::lock_guard lock(mutex);
        // Copied into strings, because the views point at text that need not outlive the Write
        // call.
        entries.push_back({level, std::string(message), std::string(line)});
    });
}

Log::Capture::~Capture() {
    Log::RemoveSink(sinkId);
}

// Returns a copy, so the caller can go through it while other threads keep logging.
std::vector<Log::Capture::Entry> Log::Capture::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

std::vector<std::string> Log::Capture::Lines() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& e : entries) lines.push_back(e.line);
    return lines;
}

// Searches the bare message, not the timestamp or level name. The match is case-sensitive, and an
// empty text matches as soon as one entry exists.
bool Log::Capture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& e : entries)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

// Needs the whole message to be equal, where Contains accepts a part of it.
bool Log::Capture::HasMessage(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& e : entries)
        if (e.message == text) return true;
    return false;
}

void Log::Capture::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

}  // namespace bs
