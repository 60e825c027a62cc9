#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"
#include "match/MatchPause.h"
#include "match/MatchScore.h"
#include "match/MatchStart.h"
#include "match/PeerRefusals.h"
#include "online/RoomService.h"

namespace bs {

class CameraTargetGroup;
class CharaS;
class ContinueS;
class NetworkObject;
class PauseS;
class PrepareS;
class QuestionS;
class ResultS;
class UIS;

// The controller of the match scene. It sets the match up, takes the track's playback position
// as the match clock, judges every beat press from the pointer's distance to the target and the
// arrows entered, keeps the score, combo, counts, in-match level and experience and the miss
// allowance, and ends the match once: won when the track has played through, lost when the
// allowance runs out. Two seconds later the result screen shows.
//
// The tally and its rules are MatchScore's (the controller carries the numbers as its own fields,
// where the HUD, the result screen and the bot read them, and shows what each step changed); the
// pause is MatchPause's and the two-player start MatchStart's.
//
// Direction codes: 0 left, 1 up, 2 right, 3 down. Judgements (valID): 0 Perfect, 1 Great,
// 2 Good, 3 Cool, 4 Miss; a Fail (a beat before every shown arrow was entered) has none.
class GameM : public Behaviour, public RoomCallbacks, public MatchScore {
public:
    static inline GameM* Instance = nullptr;
    // How the match leaves for another scene; the scenes layer points it at the scene loader.
    // Unset (or when it declines by returning false), the engine loads the scene at once.
    static inline std::function<bool(const std::string& sceneName)> changeScene;
    // Takes the scene loader's loading screen down as the match starts (set by the scenes layer).
    static inline std::function<void()> stopLoading;

    UIS* uiS = nullptr;
    ResultS* resultS = nullptr;      // hidden until the match ends
    PrepareS* prepareS = nullptr;    // the pre-match screen of a two-player match; may be null
    PauseS* pauseS = nullptr;        // the pause panel, count-in and leave question; may be null
    ContinueS* continueS = nullptr;  // the continue offer of a solo match; may be null
    CharaS* charaS = nullptr;        // the local dancer, once created
    CameraTargetGroup* ctg = nullptr;
    float playTimeMax = 0;
    float playTimeCurr = 0;
    bool isInit = false;
    bool isFinish = false;
    bool isStart = false;
    QuestionS* qs = nullptr;
    Node* charaPos = nullptr;  // the dancer's spawn point

    static constexpr float resultDelay = 2;
    static constexpr const char* charaTemplatePrefix = "Chara/";
    // The catalog index of the match's track.
    static int SongID();

    // ---- set-up and play ----
    void Init();
    // The match set up, as a solo scene start and the end of the two-player countdown do it:
    // the HUD, then Init, then the arrows.
    void SetUpMatch();
    void initLimit();
    void StarGame();
    void ConfirmSeqNote(int val);
    void CheckBeat(float xTarget, float xPointer);
    void GetPerfect();
    void GetGreat();
    void GetGood();
    void GetCool();
    void GetMiss();
    void GetFail();
    void UpdateCountScore(int val);
    void IncreaseExp();
    void DecreaseExp();
    void ZeroCombo();
    void UpdateMissCount();
    void CheckIgnorePointer();
    void CountDownBGM();
    void DelayShowResult();
    void ShowResultS(bool v);
    void ShowPrepareS(bool val);
    void RestartGame();
    void BackToHome();

    // ---- pause (solo only) ----
    // Stops the track, and with it the clock and the pointer, and shows the pause panel. Only
    // while play is on; a two-player match never pauses.
    void Pause() { matchPause.Pause(); }
    // Hides the panel and counts in (3, 2, 1, each countInStepSeconds) with the pointer sweeping
    // up to where it stopped, in phase with the beat; then the track plays on.
    void Resume() { matchPause.Resume(); }
    bool IsPaused() const { return matchPause.IsPaused(); }
    bool IsCountingIn() const { return matchPause.IsCountingIn(); }
    // Where the pointer stands while paused: the paused track time, less the count-in still to go.
    double PausedPointerTime() const { return matchPause.PausedPointerTime(); }
    static constexpr double countInStepSeconds = MatchPause::countInStepSeconds;
    static constexpr int countInSteps = MatchPause::countInSteps;

    // ---- the continue offer (solo, once a match) ----
    // When a solo match's last allowed miss is counted the match is held (the track, the clock,
    // the pointer and the dancer stand) and the offer shows, once a match.
    bool IsOfferingContinue() const { return offeringContinue; }
    // A watched video: the offer's miss is forgiven (one miss is allowed again) and the match
    // counts in and plays on from where it stopped, as after a pause.
    void ContinueMatch();
    // No, the offer's countdown running out, a video that failed: the match ends lost.
    void DeclineContinue();

    // ---- the dancer and the camera ----
    void CreateChara();
    // Where the dancer of actor 1 (left) or 2 (right) stands in a two-player match.
    Vec3 StagePosition(int actor) const;
    // The framing group of a match has a member for each of the two players: i is 0 or 1, other
    // values are ignored.
    void SetTargetCam(int i, Node* trans);
    static constexpr int framingMembers = 2;
    // The node framing member i follows; null when none (or no such member).
    Node* FramedAt(int i) const;
    void SetRadCamDefault(int i);
    Node* GetUICanvas() const;
    std::string GetNameByActorID(int i) const;
    std::shared_ptr<Texture> GetPictByActorID(int i) const;
    int GetScore() const { return score; }

    // ---- two-player ----
    // Whether this match is played alone: the room service is in offline mode or not connected.
    bool IsSolo() const;
    // Decided at scene start: the room was live.
    bool IsTwoPlayer() const { return twoPlayer; }
    RoomService& Room() const;
    void InitPrepare() { matchStart.InitPrepare(); }
    // Remote calls of the networked start (the controller is a scene object of the room).
    void SendUserData(int i, const std::string& name, const std::string& fbID, int charaID) {
        matchStart.SendUserData(i, name, fbID, charaID);
    }
    void SendSong(int id) { matchStart.SendSong(id); }
    void ConfimSong(int ci) { matchStart.ConfimSong(ci); }
    Routine CountDownPrepare() { return matchStart.CountDownPrepare(); }
    // The match controller's network identity: a scene object, view id sceneViewID.
    static constexpr int sceneViewID = 1;
    NetworkObject* netView = nullptr;
    // What the other client sent and the match refused (its remote calls, its dancer's).
    PeerRefusals refusals;
    // How the match shows a message in the info popup; set where the start-up screens exist.
    static inline std::function<void(const std::string&)> showInfo;

    // ---- room notifications ----
    void OnPlayerEnteredRoom(const RoomPlayer& player) override;
    void OnPlayerLeftRoom(const RoomPlayer& player) override { matchStart.OnPlayerLeftRoom(player); }
    void OnMasterClientSwitched(const RoomPlayer& newMaster) override;
    void OnLeftRoom() override;
    void OnDisconnected() override { matchStart.OnDisconnected(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The end steps, shared by the win by time and the loss by misses; they run once.
    void EndMatch(bool won);
    // One hit (Perfect to Cool): its sound, the tally, experience.
    void Hit(Judgement j);
    void ChangeScene(const std::string& sceneName);
    // Holds the match and shows the continue offer; false when there is none to make.
    bool OfferContinue();

    bool roomCallbacks = false;
    bool twoPlayer = false;         // decided at scene start
    bool continueOffered = false;   // the offer shows once a match
    bool offeringContinue = false;  // it shows now; the match is held
    MatchPause matchPause{*this};
    MatchStart matchStart{*this};
};

}  // namespace bs
