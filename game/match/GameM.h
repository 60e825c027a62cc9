#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"
#include "online/RoomService.h"

namespace bs {

class CameraTargetGroup;
class CharaS;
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
// Direction codes: 0 left, 1 up, 2 right, 3 down. Judgements (valID): 0 Perfect, 1 Great,
// 2 Good, 3 Cool, 4 Miss; a Fail (a beat before every shown arrow was entered) has none.
class GameM : public Behaviour, public RoomCallbacks {
public:
    static inline GameM* Instance = nullptr;
    // How the match leaves for another scene; the scenes layer points it at the scene loader.
    // Unset (or when it declines by returning false), the engine loads the scene at once.
    static inline std::function<bool(const std::string& sceneName)> changeScene;
    // Takes the scene loader's loading screen down as the match starts (set by the scenes layer).
    static inline std::function<void()> stopLoading;

    UIS* uiS = nullptr;
    ResultS* resultS = nullptr;    // hidden until the match ends
    PrepareS* prepareS = nullptr;  // the pre-match screen of a two-player match; may be null
    PauseS* pauseS = nullptr;      // the pause panel, count-in and leave question; may be null
    CharaS* charaS = nullptr;      // the local dancer, once created
    CameraTargetGroup* ctg = nullptr;
    int score = 0;
    int combo = 0;
    int miss = 5;         // misses still allowed
    int missAllowed = 5;  // the match's whole allowance (initLimit), for the HUD's pips
    int ignoreCount = 3;  // sweeps still allowed without a beat; also a score factor
    int ignoreCountLimit = 3;
    int perfectCount = 0;
    int greatCount = 0;
    int goodCount = 0;
    int coolCount = 0;
    int missCount = 0;
    int failCount = 0;
    float playTimeMax = 0;
    float playTimeCurr = 0;
    bool isInit = false;
    bool isFinish = false;
    bool isStart = false;
    QuestionS* qs = nullptr;
    int lvl = 1;
    int exp = 0;
    Node* charaPos = nullptr;  // the dancer's spawn point
    int valID = 0;

    // Distance limits of the judgements, in HUD units.
    static constexpr float perfectDist = 15;
    static constexpr float greatDist = 30;
    static constexpr float goodDist = 50;
    static constexpr float coolDist = 60;
    // The judgement of a beat at distance d: all arrows right, or any wrong (then at best Cool).
    static int Judge(float d, bool allCorrect);

    static constexpr float resultDelay = 2;
    static constexpr const char* charaTemplatePrefix = "Chara/";

    // ---- set-up and play ----
    void Init();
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
    void Pause();
    // Hides the panel and counts in (3, 2, 1, each countInStepSeconds) with the pointer sweeping
    // up to where it stopped, in phase with the beat; then the track plays on.
    void Resume();
    bool IsPaused() const { return isPaused; }
    bool IsCountingIn() const { return countInLeft > 0; }
    // Where the pointer stands while paused: the paused track time, less the count-in still to go.
    double PausedPointerTime() const;
    static constexpr double countInStepSeconds = 0.75;  // two beats at 160 BPM
    static constexpr int countInSteps = 3;

    // ---- the dancer and the camera ----
    void CreateChara();
    void SetTargetCam(int i, Node* trans);
    void SetRadCamDefault(int i);
    Node* GetUICanvas() const;
    std::string GetNameByActorID(int i) const;
    std::shared_ptr<Texture> GetPictByActorID(int i) const;
    int GetScore() const { return score; }

    // ---- two-player ----
    // Whether this match is played alone: the room service is in offline mode or not connected.
    bool IsSolo() const;
    void InitPrepare();
    // Remote calls of the networked start (the controller is a scene object of the room).
    void SendUserData(int i, const std::string& name, const std::string& fbID, int charaID);
    void SendSong(int id);
    void ConfimSong(int ci);
    Routine CountDownPrepare();
    // The match controller's network identity: a scene object, view id sceneViewID.
    static constexpr int sceneViewID = 1;
    NetworkObject* netView = nullptr;
    // How the match shows a message in the info popup; set where the start-up screens exist.
    static inline std::function<void(const std::string&)> showInfo;

    // ---- room notifications ----
    void OnPlayerEnteredRoom(const RoomPlayer& player) override;
    void OnPlayerLeftRoom(const RoomPlayer& player) override;
    void OnMasterClientSwitched(const RoomPlayer& newMaster) override;
    void OnLeftRoom() override;
    void OnDisconnected() override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The end steps, shared by the win by time and the loss by misses; they run once.
    void EndMatch(bool won);
    // Adds to the score, never below 0.
    void AddScore(int delta);
    // One hit: its count, the combo, the score c x combo x ignoreCount x factor, experience.
    void Hit(const char* name, int id, int& count, int factor);
    void ChangeScene(const std::string& sceneName);
    RoomService& Room() const;
    // The back key and a window that loses the focus: pause a solo match, ask a two-player one.
    void HandlePauseKeys();
    void StepCountIn();

    bool roomCallbacks = false;
    bool twoPlayer = false;  // decided at scene start
    bool isPaused = false;
    double pausedAt = 0;     // the track time the pause holds
    double countInLeft = 0;  // seconds of the count-in still to go
};

}  // namespace bs
