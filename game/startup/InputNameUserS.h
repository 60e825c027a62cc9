#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
struct ErrorReport;
class InputField;
class Node;
class Text;

// The menu's dialog in which a player without a name chooses one, and from the profile card
// changes it. It checks only that something was typed; every other rule is the backend's, whose
// refusal of the name is shown under the field with the dialog left open. A click on CONFIRM
// and Enter in the field both confirm. LATER closes it (the player keeps a stand-in name and is
// asked again at the next start).
class InputNameUserS : public Behaviour {
public:
    Button* confirmBtn = nullptr;
    InputField* inputNameT = nullptr;
    Button* laterBtn = nullptr;
    Text* titleT = nullptr;
    Text* errorT = nullptr;  // why the name was not taken, under the field
    Text* laterCaptionT = nullptr;

    static constexpr const char* emptyText = "Type a name first: 3 to 25 characters.";

    // The menu controller's ShowInputNameS and GetPlayerData; set by the menu scene. Without
    // them the dialog hides its own node.
    std::function<void(bool)> showInputNameS;
    std::function<void()> getPlayerData;

    // Before showing: the first choice (empty field, LATER) or a rename (the current name in
    // the field, CANCEL).
    void Prepare(bool rename, const std::string& currentName);
    void ClickConfirm();
    void ClickLater();
    void CallApiInputUserName();

    // The dialog's look under parent (hidden until the menu shows it).
    static InputNameUserS* BuildPanel(Node* parent);

protected:
    void Awake() override;

private:
    void OnInputUserNameSuccess(const std::string& displayName);
    void OnInputUserNameFailure(const ErrorReport& error);
    void ShowError(std::string why);
    void Close();
};

}  // namespace bs
