#include "match/AutoPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "match/GameM.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/ResultS.h"
#include "match/UIS.h"

namespace bs {

double AutoPlay::TimingSpreadSeconds() const {
    // Geometric between the two ends, so the middle of the range is a decent player.
    return 0.003 * std::pow(200.0 / 3.0, 1.0 - static_cast<double>(skill));
}

double AutoPlay::WrongArrowChance() const {
    const double s = 1.0 - skill;
    return 0.2 * s * s;
}

double AutoPlay::SkipChance() const {
    return 0.3 * (1.0 - skill);
}

double AutoPlay::ArrowSeconds() const {
    return 0.12 + 0.25 * (1.0 - skill);
}

void AutoPlay::Install(App& app, float skill, std::function<void(const std::string&)> onResult) {
    app.afterStep = [skill, onResult = std::move(onResult),
                     before = std::move(app.afterStep)](Engine& engine) {
        if (before) before(engine);
        GameM* game = GameM::Instance;
        if (!game || game->node->IsDestroyed() || game->node->Get<AutoPlay>()) return;
        auto* bot = game->node->AddBehaviour<AutoPlay>();
        bot->skill = skill;
        bot->onResult = onResult;
    };
}

std::string AutoPlay::BuildResultLine(const GameM& g) {
    const ResultS* r = g.resultS;
    nlohmann::ordered_json counts{{"perfect", g.perfectCount}, {"great", g.greatCount},
                                  {"good", g.goodCount},       {"cool", g.coolCount},
                                  {"miss", g.missCount},       {"fail", g.failCount}};
    // The match's own level and experience, and what the result awarded, under names that cannot
    // be mixed up (the README describes the line).
    nlohmann::ordered_json j{{"counts", counts},
                             {"score", g.score},
                             {"matchLevel", g.lvl},
                             {"matchExp", g.exp},
                             {"missesLeft", g.miss},
                             {"won", g.miss > 0},
                             {"coinsGained", r ? r->coinGained : 0},
                             {"experienceGained", r ? r->expGained : 0},
                             {"ratingChange", r ? r->eloChange : 0}};
    return j.dump();
}

void AutoPlay::Update() {
    GameM* game = GameM::Instance;
    if (!game || reported) return;
    if (game->resultS && game->resultS->showCount > 0) {
        Report(*game);
        return;
    }
    if (game->isStart && !game->isFinish) Play(*game);
}

void AutoPlay::Report(const GameM& game) {
    reported = true;
    line = BuildResultLine(game);
    if (onResult) {
        onResult(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (App* app = App::Current()) app->Quit(0);
}

double AutoPlay::NextCrossing(double after) const {
    const GameM* game = GameM::Instance;
    const float target = game && game->uiS && game->uiS->ic ? game->uiS->ic->anchoredPosition.x : 0;
    const double speed = (UIS::sweepToX - UIS::sweepFromX) / UIS::sweepSeconds;
    const double offset = (target - UIS::sweepFromX) / speed;  // into each sweep
    double k = std::ceil((after - offset) / UIS::sweepSeconds);
    return k * UIS::sweepSeconds + offset;
}

void AutoPlay::Press(Button* button, double unscaledTime, const std::function<void()>& direct) {
    Engine& engine = GetEngine();
    InputSystem& input = InputSystem::Ensure(engine);
    if (button) {
        const Vec2 centre = RectLayout::Of(*button->node).CanvasCenter();
        if (input.TargetAt(centre) == button) {
            input.QueuePointerDown(centre.x, centre.y, unscaledTime);
            return;
        }
    }
    if (!warnedDirect) {
        warnedDirect = true;
        Log::Warn("autoplay: a touch cannot reach \"{}\"; clicking it directly, at the frame's time",
                  button ? button->node->name : std::string("?"));
    }
    direct();
}

void AutoPlay::Play(GameM& game) {
    UIS* ui = game.uiS;
    QuestionS* qs = game.qs;
    if (!ui || !qs) return;
    Engine& engine = GetEngine();
    Random& random = engine.random;
    const double now = ui->TrackTime();
    const double unscaledNow = engine.time.unscaledTime;

    if (!qs->IsCompleteNote()) {
        // A fresh sequence (after a beat, a miss or a Fail): enter its arrows one by one.
        planned = false;
        sent = false;
        if (now < nextArrowAt) return;
        const QItemS* cell = qs->Cell(qs->currNote);
        if (!cell) return;
        int code = cell->id;
        if (random.ValueDouble() < WrongArrowChance()) code = (code + random.Range(1, 3)) % 4;
        Button* buttons[4] = {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn};
        Press(buttons[code], unscaledNow, [ui, code] {
            if (code == 0) ui->ClickLeft();
            if (code == 1) ui->ClickUp();
            if (code == 2) ui->ClickRight();
            if (code == 3) ui->ClickDown();
        });
        nextArrowAt = now + ArrowSeconds() * random.Range(0.7f, 1.3f);
        return;
    }

    if (sent && now > pressAt + 0.5) planned = sent = false;  // the press went nowhere: plan again
    if (!planned) {
        // A positive offset moves the finger earlier than the beat it aims for.
        const double lead = std::max(0.0, ui->inputOffsetMs / 1000.0);
        double crossing = NextCrossing(now + reactionSeconds + lead);
        if (random.ValueDouble() < SkipChance()) crossing += UIS::sweepSeconds;
        pressAt = std::max(now, crossing + random.Normal(0, TimingSpreadSeconds()));
        planned = true;
        sent = false;
    }
    const double frame = engine.time.unscaledDeltaTime > 0 ? engine.time.unscaledDeltaTime : 1.0 / 60;
    // The HUD adds the input offset to every press, so the finger moves at pressAt less the
    // offset: earlier for a positive offset, later for a negative one. A press is sent once its
    // instant falls within the next frame, never ahead of it (a press stamped in the future
    // would be judged at the frame that handles it), and never before now.
    const double pressTrack = pressAt - ui->inputOffsetMs / 1000.0;
    if (sent || pressTrack > now + frame) return;
    const double trackToUnscaled = unscaledNow - now;
    const double when = std::max(pressTrack, now) + trackToUnscaled;
    Press(ui->beatBtn, when, [ui] { ui->ClickBeat(); });
    pressTimes.push_back(pressAt);
    sent = true;
}

}  // namespace bs
