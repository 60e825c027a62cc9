#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
struct ErrorReport;
class InputField;
class Node;

// The menu's dialog in which a player with a new account chooses a display name. It checks
// only that something was typed; every other rule is the backend's, whose refusal is shown in
// the info popup with the dialog left open.
class InputNameUserS : public Behaviour {
public:
    Button* confirmBtn = nullptr;
    InputField* inputNameT = nullptr;

    // The menu controller's ShowInputNameS and GetPlayerData; set by the menu scene. Without
    // them the dialog hides its own node.
    std::function<void(bool)> showInputNameS;
    std::function<void()> getPlayerData;

    void ClickConfirm();
    void CallApiInputUserName();

    // The dialog's look under parent (hidden until the menu shows it).
    static InputNameUserS* BuildPanel(Node* parent);

protected:
    void Awake() override;

private:
    void OnInputUserNameSuccess(const std::string& displayName);
    void OnInputUserNameFailure(const ErrorReport& error);
};

}  // namespace bs
