/*
 * Turns a finished match into rewards and a result card, then follows the delivery of what was
 * saved. Showing the panel runs a fixed chain in OnEnable: the early steps read the counts from
 * GameM and write new totals into GlobalVarS, and the last one hands those totals to a
 * RewardBackend. From then on LateUpdate polls that backend each frame for the sync mark and the
 * advert. The gains pass between steps through coinGained, expGained and eloChange, so a step must
 * run after the one that fills its field.
 */
#include "match/ResultS.h"

#include <fmt/format.h>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/GameM.h"
#include "match/RewardBackendOnline.h"
#include "online/BackendClient.h"
#include "online/ProgressOutbox.h"
#include "platform/Advert.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "sound/SoundS.h"
#include "startup/PlayerIdentity.h"

namespace bs {

namespace {

// Shared by every panel that has no backend to write to; it holds no state, so sharing mixes
// nothing up.
RewardBackendOffline offlineBackend;

int Difficulty() {
    return GlobalVarS::Instance ? GlobalVarS::Instance->difficulty : 0;
}

void PlaySfx(int id) {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(id);
}

}  // namespace

// Chosen anew on each call: a backend set from outside wins, then the signed-in client, then the
// offline one.
RewardBackend& ResultS::Backend() {
    if (backend) return *backend;
    // Only a client that exists already: a match played without one stays offline.
    BackendClient* client = GetEngine().GetSystem<BackendClient>();
    if (!client || !client->SignedIn()) return offlineBackend;
    // Kept for the panel's lifetime because it remembers the ids of the last saved writes; a fresh
    // one would have none and ProgressDelivered() would stay false.
    if (!online) online = std::make_unique<RewardBackendOnline>(*client, ProgressOutbox::Of(GetEngine()));
    return *online;
}

// Listeners are added here and not in OnEnable, which runs at every showing and would stack a
// further click handler each time.
void ResultS::Awake() {
    if (homeBtn) homeBtn->AddListener([this] { ClickHome(); });
    if (restartBtn) restartBtn->AddListener([this] { ClickRestart(); });
}

void ResultS::OnEnable() {
    // The panel is shown by the match; a panel that is merely built active waits for it.
    if (!GameM::Instance || !GameM::Instance->isInit || !GlobalVarS::Instance) return;
    // Past this point the steps use GlobalVarS::Instance without a null check, relying on the
    // guard above. The best score, the totals and the rating must be updated before
    // CallApiUpdatePlayerData, which sends them.
    ++showCount;
    CheckModeGame();
    CheckHighestScore();
    ShowStatusResult();
    ShowDifficulty();
    ShowScoreT();
    ShowResultCountT();
    ShowUserInfoT();
    GetELORank();
    ShowRewards();
    CallApiUpdatePlayerData();
}

// Reads miss, a different field from the missCount that Counts() reports. With no match present
// the answer is a loss.
bool ResultS::IsWin() const {
    return GameM::Instance && GameM::Instance->miss > 0;
}

MatchCounts ResultS::Counts() const {
    const GameM* g = GameM::Instance;
    if (!g) return {};
    return {g->perfectCount, g->greatCount, g->goodCount, g->coolCount, g->missCount, g->failCount};
}

int ResultS::GetCoin() const {
    return RewardRules::GetCoin(IsWin(), Difficulty(), Counts());
}

int ResultS::GetExpPlay() const {
    return RewardRules::GetExpPlay(IsWin(), Difficulty(), Counts());
}

std::string ResultS::GetDifficultyStr(int difficulty) {
    return ListTrack::DifficultyLabel(difficulty);
}

void ResultS::CheckModeGame() {
    if (GlobalVarS::Instance->modeGame == 1 && restartBtn) restartBtn->node->SetActive(false);
}

void ResultS::CheckHighestScore() {
    ListTrack* tracks = ListTrack::Instance;
    if (!tracks) return;
    const GlobalVarS& g = *GlobalVarS::Instance;
    // Strictly lower, so equalling the old best is no record. The comparison must come before
    // SetScoreTrackByID, which records the new one.
    beatBest = tracks->GetScoreTrackByID(g.songID) < g.scoreFinal;
    if (beatBest) tracks->SetScoreTrackByID(g.songID);
    if (newBestMark) {
        newBestMark->SetActive(beatBest);
        if (beatBest) {
            newBestMark->scale = Vec3::One() * statusFrom;
            // The delay equals the score's count-up, so the mark starts to grow only when the
            // final number stands.
            TweenScale(newBestMark, 1, 0.6f).SetEase(Ease::OutBack).SetDelay(scoreSeconds);
        }
    }
}

void ResultS::ShowStatusResult() {
    const bool won = IsWin();
    PlaySfx(won ? SoundS::sfxWin : SoundS::sfxLose);
    if (!statusT) return;
    statusT->text = won ? "Win" : "LOSE";
    statusT->color = won ? winColor : loseColor;
    statusT->node->scale = Vec3::One() * statusFrom;
    TweenScale(statusT->node, 1, statusSeconds).SetEase(Ease::OutElastic);
}

void ResultS::ShowDifficulty() {
    if (!diffImg) return;
    const int d = Difficulty();
    // Any difficulty other than 0 or 1 takes the third colour, as RewardRules treats it as hard,
    // so the index stays within the array.
    diffImg->color = diffColors[d == 0 ? 0 : d == 1 ? 1 : 2];
    Node* labelNode = diffImg->node->Child(0);
    if (Text* label = labelNode ? labelNode->Get<Text>() : nullptr) label->text = GetDifficultyStr(d);
}

void ResultS::ShowScoreT() {
    // Writes the value back to scoreFinTemp as well as to the labels, since the tween reads its
    // current value from there.
    auto write = [this](int v) {
        scoreFinTemp = v;
        for (Text* t : scoreT)
            if (t) t->text = std::to_string(scoreFinTemp);
    };
    write(scoreFinTemp);
    TweenValue(
        node, [this] { return scoreFinTemp; }, write, GlobalVarS::Instance->scoreFinal, scoreSeconds);
}

void ResultS::ShowResultCountT() {
    if (!resultTCont) return;
    const MatchCounts c = Counts();
    const std::array<std::pair<const char*, int>, 6> lines{{{"Perfect: ", c.perfect},
                                                            {"Great: ", c.great},
                                                            {"Good: ", c.good},
                                                            {"Cool: ", c.cool},
                                                            {"Miss: ", c.miss},
                                                            {"Fail: ", c.fail}}};
    // Rows are matched by position, so the children must keep the order of lines; a missing row or
    // label is skipped.
    for (size_t i = 0; i < lines.size(); ++i) {
        Node* row = resultTCont->Child(i);
        Text* t = row ? row->GetInChildren<Text>() : nullptr;
        if (t) t->text = lines[i].first + std::to_string(lines[i].second);
    }
}

void ResultS::ShowUserInfoT() {
    GlobalVarS& g = *GlobalVarS::Instance;
    coinGained = GetCoin();
    expGained = GetExpPlay();
    g.totCoin += coinGained;
    // CountExp works on a copy that is then written back. For example, level 1 with 0 of 25 and 30
    // points gained: the 25th point raises the level to 2 and the maximum to 25 + 25 x 2 = 75, and
    // the other 5 leave 5 of 75.
    PlayerProgress progress{g.levelPlayer, g.expPlayerCurr, g.expPlayerMax};
    RewardRules::CountExp(progress, expGained);
    g.levelPlayer = progress.levelPlayer;
    g.expPlayerCurr = progress.expPlayerCurr;
    g.expPlayerMax = progress.expPlayerMax;
    if (userT)
        userT->text = fmt::format("User: {}\nLv: {}\nExp: +{}\nCoin: +{}", PlayerIdentity::ShownName(g),
                                  g.levelPlayer, expGained, coinGained);
}

// The change can be negative: a win on hard with 10 good judgements and 12 misses gives 3 x (10 -
// 12) = -6.
void ResultS::GetELORank() {
    eloChange = RewardRules::GetELORankChange(IsWin(), Difficulty(), Counts());
    GlobalVarS::Instance->EloRank += eloChange;
}

void ResultS::ShowRewards() {
    // Whatever the HUD still shows (the in-match level, the combo) would read as part of the card.
    if (hudGroup) {
        hudGroup->interactable = false;
        TweenFade(hudGroup, 0, 0.25f);
    }
    // Same order as the badges in rewardT: experience, coins, rating.
    const std::array<int, 3> target{expGained, coinGained, eloChange};
    for (size_t i = 0; i < rewardT.size(); ++i) {
        rewardShown[i] = 0;
        Text* t = rewardT[i];
        if (!t) continue;
        // i and t are captured by value because the tween calls this long after the loop has
        // ended.
        auto write = [this, i, t](int v) {
            rewardShown[i] = v;
            // A negative number brings its own minus sign; zero shows as "+0".
            t->text = (v < 0 ? "" : "+") + std::to_string(v);
        };
        write(0);
        // The badges start one after another, at 0.5, 0.75 and 1 s, each showing +0 until its
        // turn.
        TweenValue(
            t->node, [this, i] { return rewardShown[i]; }, write, target[i], rewardSeconds)
            .SetDelay(rewardDelay + 0.25f * static_cast<float>(i));
    }
}

void ResultS::CallApiUpdatePlayerData() {
    // Cleared for each showing. With no backend saved stays false, which keeps LateUpdate idle: no
    // sync mark and no advert.
    advertShown = false;
    saved = false;
    if (syncMark) syncMark->SetActive(false);
    RewardBackend& b = Backend();
    if (!b.IsOnline()) {
        Log::Info("no backend: the progress of this match stays on this device");
        return;
    }
    GlobalVarS& g = *GlobalVarS::Instance;
    const RewardBackend::Entries entries{
        {"ListScoreTrack", ListTrack::Instance ? ListTrack::Instance->GetListScoresTrack() : std::string()},
        {"levelPlayer", std::to_string(g.levelPlayer)},
        {"expPlayerCurr", std::to_string(g.expPlayerCurr)},
        {"expPlayerMax", std::to_string(g.expPlayerMax)},
        {"songID", std::to_string(g.songID)},
    };
    // The rating goes out as the new total, the coins only as this match's gain.
    saved = b.Save(entries, g.EloRank, coinGained);
    if (!saved)
        DisplayInfo(
            "This match's rewards could not be saved on this device, so they may not reach your "
            "account. Check that the game's data folder can be written.");
}

void ResultS::randAds() {
    const int r = GetEngine().random.Range(0, 9);
    Log::Info("show ads {}", r);
    Advert& advert = Advert::Of(GetEngine());
    if (r == 9)
        advert.ShowVideoInterstitial();
    else
        advert.ShowInterstitial();
}

void ResultS::LateUpdate() {
    if (!saved) return;
    RewardBackend& b = Backend();
    const bool waiting = b.Waiting();
    // Acts only when the state changes; otherwise the pop-in would restart on every frame of
    // waiting.
    if (syncMark && waiting != syncMark->ActiveSelf()) {
        syncMark->SetActive(waiting);
        // It pops in, as everything on the card does.
        if (waiting) {
            syncMark->scale = Vec3::One() * statusFrom;
            TweenScale(syncMark, 1, 0.35f).SetEase(Ease::OutBack);
        }
    }
    if (!advertShown && b.ProgressDelivered()) {
        // Set before the advert is requested, so later frames, which still find the progress
        // delivered, do not ask again.
        advertShown = true;
        Log::Info("Success update PlayerData");
        Log::Info("success update rank");
        randAds();
    }
}

void ResultS::ClickHome() {
    // Clicks are ignored while isProgress is set.
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return;
    PlaySfx(SoundS::sfxButton);
    stateBtn = 0;
    Leave();
}

void ResultS::ClickRestart() {
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return;
    PlaySfx(SoundS::sfxButton);
    stateBtn = 1;
    Leave();
}

// stateBtn must be set before this call, as it alone decides between restart and home.
void ResultS::Leave() {
    GameM* game = GameM::Instance;
    if (!game) return;
    if (stateBtn == 1)
        game->RestartGame();
    else
        game->BackToHome();
}

// Logs the text even when a popup is attached, so the report is kept either way.
void ResultS::DisplayInfo(const std::string& text) {
    Log::Warn("{}", text);
    if (showInfo) showInfo(text);
}

}  // namespace bs
