#pragma once
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bs {

enum class LogLevel { Debug, Info, Warn, Error };

// The engine log. Every line reads "YYYY-MM-DD HH:MM:SS.mmm LEVEL message" (local time) and goes
// to stderr and, once OpenFile has run, to the log file. Any thread may log; lines never interleave.
// Lines below the current level are dropped before they are formatted.
//
//   Log::Info("isOffline: {}", offline);
//
// Never pass secrets (tokens, passwords) to the log.
class Log {
public:
    template <typename... Args>
    static void Debug(fmt::format_string<Args...> format, Args&&... args) {
        if (Enabled(LogLevel::Debug))
            Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        if (Enabled(LogLevel::Info)) Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warn(fmt::format_string<Args...> format, Args&&... args) {
        if (Enabled(LogLevel::Warn)) Write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        if (Enabled(LogLevel::Error))
            Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    // One already formatted message (no format string: braces are kept as they are).
    static void Write(LogLevel level, std::string_view message);

    static void SetLevel(LogLevel level);
    static LogLevel Level();
    static bool Enabled(LogLevel level);
    // "debug", "info", "warn", "error" (any case); false for anything else, level untouched.
    static bool ParseLevel(std::string_view text, LogLevel& level);
    // "DEBUG", "INFO", "WARN", "ERROR": the word written in each line.
    static std::string_view LevelName(LogLevel level);

    // Appends lines to this file from now on (replacing any file opened before). Appending keeps
    // earlier runs and lets several processes share one log. False with a message naming the path
    // when it cannot be opened; the log then keeps writing to stderr only.
    static bool OpenFile(const std::filesystem::path& path, std::string& error);
    // beatstage.log in the user's state directory.
    static std::filesystem::path DefaultFilePath();
    static void CloseFile();
    static std::filesystem::path FilePath();  // empty when no file is open

    // Headless test runs may silence stderr; the file and the other sinks still get every line.
    static void SetStderr(bool enabled);

    // Extra receivers of every line. A sink runs under the log's lock: it must not log itself.
    using Sink = std::function<void(LogLevel level, std::string_view message, std::string_view line)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static std::string FormatLine(std::chrono::system_clock::time_point when, LogLevel level,
                                  std::string_view message);

    // Collects every line logged while it lives, so a test can assert what the game logged.
    class Capture {
    public:
        struct Entry {
            LogLevel level;
            std::string message;
            std::string line;
        };

        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<Entry> Entries() const;
        std::vector<std::string> Lines() const;
        // True when some captured message contains text.
        bool Contains(std::string_view text) const;
        // True when some captured message is exactly text.
        bool HasMessage(std::string_view text) const;
        void Clear();

    private:
        mutable std::mutex mutex;
        std::vector<Entry> entries;
        int sinkId = 0;
    };
};

}  // namespace bs
