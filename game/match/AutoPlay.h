#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace bs {

class App;
class Button;
class GameM;

// A bot that plays the match scene through the player's own entry points: it presses the
// direction buttons for the arrows shown (now and then a wrong one at a low skill) and the
// beat button as the pointer comes to the target, with a timing error drawn from a normal
// distribution whose spread follows the skill, and it sometimes lets a sweep go by. Its beat
// presses carry the exact instant it meant, so the judged distance is the one it aimed for.
// When the result screen shows it reports one JSON line (onResult; by default stdout, then the
// app quits). Every draw comes from the engine's random source, so a seed replays the match.
//
// It sits on the controller's node: Install adds one to each match scene as it starts.
class AutoPlay : public Behaviour {
public:
    float skill = 1;  // 0 misses often, 1 is near perfect

    // The skill's effect: the spread of the timing error (3 ms at 1, 200 ms at 0), the chance of
    // a wrong arrow, the chance of letting a sweep go by, and the seconds between two arrows.
    double TimingSpreadSeconds() const;
    double WrongArrowChance() const;
    double SkipChance() const;
    double ArrowSeconds() const;

    // Receives the result line; the default writes it to stdout and quits the app.
    std::function<void(const std::string&)> onResult;
    bool HasReported() const { return reported; }
    // The track times the bot meant its beat presses for, in order.
    const std::vector<double>& PressTimes() const { return pressTimes; }
    const std::string& ResultLine() const { return line; }
    // The line for the match as it stands.
    static std::string BuildResultLine(const GameM& game);

    // Adds a bot with this skill to every match scene the app starts (after whatever the app
    // already ran after each step); onResult, when given, replaces the default of each bot.
    static void Install(App& app, float skill, std::function<void(const std::string&)> onResult = {});

    // Seconds before a crossing the bot needs to have decided on its press.
    static constexpr double reactionSeconds = 0.12;

protected:
    void Update() override;

private:
    void Play(GameM& game);
    void Report(const GameM& game);
    // Presses a button as a touch at its centre at the given unscaled time; a button that a
    // touch cannot reach is clicked directly.
    void Press(Button* button, double unscaledTime, const std::function<void()>& direct);
    double NextCrossing(double after) const;

    bool reported = false;
    bool warnedDirect = false;
    std::vector<double> pressTimes;
    std::string line;
    // The planned beat press of the current complete sequence, in track seconds.
    bool planned = false;
    bool sent = false;
    double pressAt = 0;
    double nextArrowAt = 0;
};

}  // namespace bs
