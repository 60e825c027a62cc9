#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Engine;
class Node;
class Text;
struct ErrorReport;

// The game's one modal message popup; it survives scene loads, so every scene shows its
// messages in the same box. A failure is shown in the game's words (ErrorWords) with a Retry
// where sending again can help; the full report goes to the log.
class InfoS : public SingletonBehaviour<InfoS> {
public:
    Node* bg = nullptr;     // the layer behind the box, shown with it
    Node* frame = nullptr;  // the box
    Text* infoT = nullptr;
    Text* detailsT = nullptr;    // small print under the message (an error's code), else empty
    Button* retryBtn = nullptr;  // shown only with a retry
    Button* okBtn = nullptr;

    void DisplayInfo(std::string msg);
    // With a retry the popup offers RETRY beside OK; RETRY closes it, then runs the retry.
    void DisplayInfo(std::string msg, std::function<void()> retry, std::string details = {});
    // A backend failure: logged whole, shown in the game's words; the retry is offered only
    // when the failure is one a retry can mend.
    void DisplayError(const ErrorReport& error, std::function<void()> retry = {});
    void SetActiveFrame(bool val);
    void Clickback();
    void HideInfo();
    bool IsShown() const;

    // The first scene's popup: a surviving root "InfoS" with the box hidden.
    static InfoS* BuildNode(Engine& engine);

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void ClickRetry();
    std::function<void()> onRetry;
};

}  // namespace bs
