#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bs {

class Engine;

// Plays a player's part from a small text file, so a whole session (sign in, pick, play, come
// back) can run headless for tests and screenshots. One step per line; '#' starts a comment;
// paths are node paths from the root ("Canvas/MenuS/StartBtn"); "Rows/Row[2]" is the third
// child named "Row".
//
//   wait-for PATH [SECONDS]     until the node is there and active
//   wait-gone PATH [SECONDS]    until it is gone or inactive
//   press PATH [SECONDS]        a touch at the centre of its button or field, once a touch
//                               there would reach it
//   type TEXT...                typed into the focused field
//   key ACTION                  a key of that action ("back", "confirm", or one the program binds)
//   wait SECONDS                of game time
//   screenshot FILE             the frame as PNG
//   print PATH                  {"node":PATH,"text":...} of the Text on that node, on stdout
//   report NAME                 the JSON of a reporter the game registered, on stdout
//   quit                        ends the program with status 0
//
// The waits (default 60 s) are wall-clock time: headless, game time runs far faster than the
// services a step waits for. A step that does not come true, or a line that cannot be read,
// ends the program with status 3 and the line's number in the log.
class UiScript {
public:
    struct Hooks {
        std::function<bool(const Engine&, const std::string& path)> screenshot;
        std::function<void(int exitCode)> quit;
        std::function<void(const std::string& line)> output;  // default: stdout
    };

    // False, with the reason, when the file cannot be read or a line is not a step.
    bool Load(const std::string& file, std::string& error);
    bool Parse(const std::string& text, std::string& error);

    void SetHooks(Hooks h) { hooks = std::move(h); }
    void AddReporter(std::string name, std::function<std::string()> reporter);

    // Runs the steps that can run now; called after each engine step.
    void Step(Engine& engine);
    bool Finished() const { return at >= steps.size(); }
    bool Failed() const { return failed; }

    static constexpr double defaultWaitSeconds = 60;

private:
    struct Line {
        int number = 0;
        std::string op;
        std::string path;  // or the text, file, action
        double seconds = 0;
        double amount = 0;  // wheel notches
    };
    enum class Outcome { Waiting, Done, DoneNextFrame };
    // A step that acted (a press, a key, typing) lets a frame pass, so its effect is seen
    // before the next step looks.
    Outcome Run(Engine& engine, const Line& line);
    void Fail(const Line& line, const std::string& why);
    void Emit(const std::string& text);

    std::vector<Line> steps;
    size_t at = 0;
    bool started = false;  // the current step's clocks are set
    std::chrono::steady_clock::time_point deadline;
    double gameUntil = 0;
    bool failed = false;
    std::string why;  // what the current step last waited for
    uint64_t frames = 0;
    const void* pressTarget = nullptr;  // reachable at the step of frame pressSeenAt
    uint64_t pressSeenAt = 0;
    Hooks hooks;
    std::map<std::string, std::function<std::string()>> reporters;
};

}  // namespace bs
