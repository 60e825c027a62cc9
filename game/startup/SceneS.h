#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneLoad.h"

namespace bs {

class Animator;
class CanvasGroup;
class Engine;
class Node;
class Text;

// The one scene loader. It covers the screen with the loading screen (a random quote and the
// load's percentage), loads the next scene in the background and leaves the screen up until
// the new scene's controller takes it down with StopLoading.
class SceneS : public SingletonBehaviour<SceneS> {
public:
    static constexpr float fadeInSeconds = 0.5f;
    static constexpr float fadeOutSeconds = 0.35f;

    CanvasGroup* cg = nullptr;
    Text* quoteT = nullptr;
    Text* loadingT = nullptr;
    Node* frame = nullptr;
    Animator* anim = nullptr;  // trigger "Play", resting state "Idle"
    std::shared_ptr<SceneLoad> asyncOperation;
    std::string nameScene;
    std::vector<std::string> qts;

    SceneS();

    void ChangeScene(std::string name);
    void StartLoading();
    void StopLoading();
    void RandomQuote();
    Routine LoadAsyncScene();

    // The number the label shows for a load progress of 0..0.9: progress/0.9 clamped to 0..1,
    // times 90, rounded half to even; 90 or more shows as 100.
    static int PercentShown(float progress);
    // "Loading 45%".
    static std::string LoadingText(float progress);
    // The fifteen quotes, each with its double quotes.
    static const std::vector<std::string>& DefaultQuotes();

    // The first scene's loader: a surviving root "SceneS" with the loading screen, hidden.
    static SceneS* BuildNode(Engine& engine);

protected:
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace bs
