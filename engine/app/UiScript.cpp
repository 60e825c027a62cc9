/*
 * Turns the text of a player script into a list of steps and plays them against a running engine.
 * Load reads the file and Parse checks each line before anything is played. Step then hands the
 * current line to Run and acts on its outcome: Done goes on to the next line in the same call,
 * DoneNextFrame leaves that line to the next call, and Waiting tries the same line again until its
 * deadline has passed. Fail ends the play for good, and Step does nothing more after it.
 */
#include "engine/app/UiScript.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

namespace bs {

namespace {

// The '\r' is in the set so that a file with CRLF line ends reads the same as one without.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The whole word has to be a number of at least 0: "2.5" is taken, but "2.5s" is refused because
// stod uses only three of its four characters. By then seconds is already overwritten, so it
// counts only when the result is true.
bool ParseSeconds(const std::string& word, double& seconds) {
    try {
        size_t used = 0;
        seconds = std::stod(word, &used);
        return used == word.size() && seconds >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// A node path whose parts may pick one of several children of the same name: "Rows/Row[2]" is
// the third child named "Row" (counting from 0).
Node* FindPath(const Engine& engine, std::string_view path) {
    // An empty path never enters the loop and yields the root itself.
    Node* at = engine.Root();
    while (at && !path.empty()) {
        const size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        size_t index = 0;
        // For "Row[2]" the bracket is at 3 and the size is 6, so one character from position 4 is
        // the number, and "Row" is left as the name. Empty brackets mean the first child.
        if (const size_t open = part.find('['); open != std::string_view::npos && part.back() == ']') {
            const std::string number(part.substr(open + 1, part.size() - open - 2));
            index = number.empty() ? 0 : std::strtoul(number.c_str(), nullptr, 10);
            part = part.substr(0, open);
        }
        Node* next = nullptr;
        for (size_t i = 0; i < at->ChildCount(); ++i) {
            Node* c = at->Child(i);
            // A destroyed child that is still in the list takes no index, so "Row[1]" is the
            // second living one.
            if (c->name != part || c->IsDestroyed()) continue;
            if (index == 0) {
                next = c;
                break;
            }
            --index;
        }
        // Null when no child matched, which ends the loop and is returned as "no such node".
        at = next;
    }
    return at;
}

// Null for a missing node and for an inactive one alike; a step that has to tell the two apart
// asks FindPath again.
Node* ActiveNode(const Engine& engine, const std::string& path) {
    Node* n = FindPath(engine, path);
    return n && n->ActiveInHierarchy() ? n : nullptr;
}

}  // namespace

bool UiScript::Load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("cannot read the script {}", file);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = fmt::format("{}: {}", file, error);
        return false;
    }
    return true;
}

// Stops at the first bad line and leaves the steps before it in the list, so the result has to be
// checked before Step is called.
bool UiScript::Parse(const std::string& text, std::string& error) {
    steps.clear();
    at = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string s = raw;
        // The cut is made at the first '#' wherever it stands, so the text of a type step cannot
        // hold one.
        if (const size_t hash = s.find('#'); hash != std::string::npos) s.resize(hash);
        s = Trim(s);
        if (s.empty()) continue;
        Line line;
        line.number = number;
        const size_t space = s.find(' ');
        line.op = s.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(s.substr(space + 1));
        // Fills in the error and returns false, so that each refusal below is a single return.
        auto bad = [&](const std::string& why) {
            error = fmt::format("line {}: {}", number, why);
            return false;
        };
        if (line.op == "wait-for" || line.op == "wait-gone" || line.op == "press") {
            // A path, then an optional number of seconds.
            const size_t last = rest.rfind(' ');
            double seconds = 0;
            // Only a last word that is a number is split off, so names may hold spaces: "press
            // Canvas/Start Btn" keeps its whole path. A name that ends in a number needs the
            // seconds written out: "press Canvas/Slot 2 60" waits 60 s for "Slot 2", while without
            // the 60 it would wait 2 s for "Slot".
            if (last != std::string::npos && ParseSeconds(rest.substr(last + 1), seconds)) {
                line.path = Trim(rest.substr(0, last));
                line.seconds = seconds;
            } else {
                line.path = rest;
                line.seconds = defaultWaitSeconds;
            }
            if (line.path.empty()) return bad(line.op + " needs a node path");
        } else if (line.op == "wheel") {
            // A path, then whole notches: positive turns the wheel towards the player (further
            // down a list), negative away.
            const size_t last = rest.rfind(' ');
            char* end = nullptr;
            const std::string count = last == std::string::npos ? "" : rest.substr(last + 1);
            const long notches = std::strtol(count.c_str(), &end, 10);
            if (count.empty() || *end != '\0' || notches == 0)
                return bad("wheel needs a node path and notches");
            // A line without a space left count empty and was refused above, so last is a real
            // position here.
            line.path = Trim(rest.substr(0, last));
            line.amount = static_cast<double>(notches);
            line.seconds = defaultWaitSeconds;
        } else if (line.op == "wait") {
            if (!ParseSeconds(rest, line.seconds)) return bad("wait needs a number of seconds");
        } else if (line.op == "type" || line.op == "key" || line.op == "screenshot" || line.op == "print" ||
                   line.op == "report") {
            if (rest.empty()) return bad(line.op + " needs an argument");
            line.path = rest;
        } else if (line.op == "quit") {
            if (!rest.empty()) return bad("quit takes no argument");
        } else {
            return bad(fmt::format("'{}' is not a step", line.op));
        }
        steps.push_back(std::move(line));
    }
    return true;
}

// A second reporter of the same name replaces the first. It is called when its report step runs,
// not here.
void UiScript::AddReporter(std::string name, std::function<std::string()> reporter) {
    reporters[std::move(name)] = std::move(reporter);
}

// Counts its calls even when no step is left, because a press compares the numbers of neighbouring
// frames.
void UiScript::Step(Engine& engine) {
    ++frames;
    while (!failed && at < steps.size()) {
        const Line& line = steps[at];
        // The clocks are set once, at a step's first try; setting them at each retry would push
        // the deadline ahead for ever. Both are set, though a wait reads only gameUntil and the
        // other steps only the deadline.
        if (!started) {
            started = true;
            deadline = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(line.seconds));
            gameUntil = engine.time.unscaledTime + line.seconds;
        }
        const Outcome outcome = Run(engine, line);
        // Run returns Waiting after a failure too; without this test the failure could be reported
        // a second time as a timeout.
        if (failed) return;
        if (outcome == Outcome::Waiting) {
            // Checked after the try, so even a step with 0 seconds gets one. A wait has no
            // deadline, since game time may run slower than the wall clock.
            if (line.op != "wait" && std::chrono::steady_clock::now() > deadline)
                Fail(line, fmt::format("'{}' did not come true within {} s{}", line.path, line.seconds,
                                       why.empty() ? "" : " (" + why + ")"));
            return;
        }
        ++at;
        started = false;
        // Otherwise a later step's timeout could give this step's reason.
        why.clear();
        if (outcome == Outcome::DoneNextFrame) return;
    }
}

// One try at a step. A branch that returns Waiting is entered again at the next frame, so it must
// not have queued any input by then.
UiScript::Outcome UiScript::Run(Engine& engine, const Line& line) {
    const std::string& op = line.op;
    if (op == "wait-for") return ActiveNode(engine, line.path) ? Outcome::Done : Outcome::Waiting;
    // A path that was never there counts as gone, so a script that expects the node to appear
    // first needs a wait-for before this.
    if (op == "wait-gone") return ActiveNode(engine, line.path) ? Outcome::Waiting : Outcome::Done;
    // The small slack absorbs rounding in summed frame times: 0.1 added ten times gives a little
    // less than 1, and a wait of 1 s would then take a frame too many.
    if (op == "wait") return engine.time.unscaledTime + 1e-9 >= gameUntil ? Outcome::Done : Outcome::Waiting;
    if (op == "press") {
        Node* n = ActiveNode(engine, line.path);
        if (!n) {
            why = FindPath(engine, line.path) ? "it is inactive" : "there is no such node";
            return Outcome::Waiting;
        }
        Behaviour* target = n->Get<Button>();
        if (!target) target = n->Get<InputField>();
        // Fails at once rather than waiting for the deadline, unlike a node that is missing or
        // inactive.
        if (!target) {
            Fail(line, fmt::format("'{}' has no button or field", line.path));
            return Outcome::Waiting;
        }
        InputSystem& input = InputSystem::Ensure(engine);
        const Vec2 centre = RectLayout::Of(*n).CanvasCenter();
        // A panel still popping in, or a layer over it, keeps the touch from arriving: wait.
        Behaviour* reached = input.TargetAt(centre);
        bool reachable = reached == target;
        if (!reachable)
            why = fmt::format("a touch at its centre reaches {}",
                              reached ? "'" + reached->node->name + "'" : "nothing");
        // The cast gives null for an InputField, so only buttons have to pass this test.
        if (auto* b = dynamic_cast<Button*>(target); b && !b->IsPressable()) {
            reachable = false;
            why = "its button is not pressable";
        }
        // A node built this frame starts (and binds its listeners) only after the next frame's
        // input: it must have been reachable a frame already, as it would be for a player.
        const bool ready = reachable && pressTarget == target && pressSeenAt + 1 == frames;
        // Seen reachable in frame 10, the target is pressed in frame 11, as 10 + 1 == 11. One
        // unreachable frame in between stores null and the count starts over. The pointer is only
        // compared, never followed, so it may outlive its node.
        pressTarget = reachable ? target : nullptr;
        pressSeenAt = frames;
        if (!ready) return Outcome::Waiting;
        // Without this, a second press of the same node in the next frame would pass on this
        // frame's sighting instead of earning its own.
        pressTarget = nullptr;
        // Down and up at once, as a tap: a button inside a list is clicked on the release.
        input.QueuePointerDown(centre.x, centre.y, engine.time.unscaledTime);
        input.QueuePointerUp(centre.x, centre.y, engine.time.unscaledTime);
        Log::Debug("script line {}: press {} at ({:.0f}, {:.0f})", line.number, line.path, centre.x,
                   centre.y);
        return Outcome::DoneNextFrame;
    }
    if (op == "wheel") {
        Node* n = ActiveNode(engine, line.path);
        if (!n) {
            why = FindPath(engine, line.path) ? "it is inactive" : "there is no such node";
            return Outcome::Waiting;
        }
        const Vec2 centre = RectLayout::Of(*n).CanvasCenter();
        // The sign turns here: "wheel List 3" queues -3. Unlike a press, this does not test what
        // lies at that point.
        InputSystem::Ensure(engine).QueueWheel(centre.x, centre.y, -static_cast<float>(line.amount),
                                               engine.time.unscaledTime);
        return Outcome::DoneNextFrame;
    }
    if (op == "type") {
        // Nothing here looks for a focused field, so the script has to press one in an earlier
        // step.
        InputSystem::Ensure(engine).QueueTextInput(line.path, engine.time.unscaledTime);
        return Outcome::DoneNextFrame;
    }
    if (op == "key") {
        InputSystem& input = InputSystem::Ensure(engine);
        const auto& keys = input.KeysFor(line.path);
        if (keys.empty()) {
            Fail(line, fmt::format("no key is bound to '{}'", line.path));
            return Outcome::Waiting;
        }
        input.QueueKeyDown(std::string_view(keys.front()), engine.time.unscaledTime);
        return Outcome::DoneNextFrame;
    }
    if (op == "screenshot") {
        // A program that set no screenshot hook fails here just as one whose hook returns false.
        if (!hooks.screenshot || !hooks.screenshot(engine, line.path)) {
            Fail(line, fmt::format("cannot write the screenshot {}", line.path));
            return Outcome::Waiting;
        }
        return Outcome::Done;
    }
    if (op == "print") {
        // Finds inactive nodes too, but does not wait: a text that appears later needs a wait-for
        // first.
        Node* n = FindPath(engine, line.path);
        const Text* t = n ? n->Get<Text>() : nullptr;
        if (!t) {
            Fail(line, fmt::format("'{}' has no text", line.path));
            return Outcome::Waiting;
        }
        // The dump escapes quotes and line breaks, so each text stays on one line of output.
        Emit(nlohmann::json{{"node", line.path}, {"text", t->text}}.dump());
        return Outcome::Done;
    }
    if (op == "report") {
        auto it = reporters.find(line.path);
        if (it == reporters.end()) {
            Fail(line, fmt::format("there is no report named '{}'", line.path));
            return Outcome::Waiting;
        }
        Emit(it->second());
        return Outcome::Done;
    }
    // quit
    if (hooks.quit) hooks.quit(0);
    return Outcome::Done;
}

void UiScript::Fail(const Line& line, const std::string& why) {
    failed = true;
    Log::Error("script line {}: {} {}: {}", line.number, line.op, line.path, why);
    if (hooks.quit) hooks.quit(3);
}

// The hook gets the text without a line end. On stdout the flush lets a program reading through a
// pipe see each line at once.
void UiScript::Emit(const std::string& text) {
    if (hooks.output) {
        hooks.output(text);
        return;
    }
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace bs
