#pragma once
#include <array>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Text;

// The pause panel over a solo match, the count-in that follows it, and the question a
// two-player match asks instead. It shows and binds; the controller (GameM) keeps the clock
// and decides when each shows.
//
// Layout: the behaviour's node is a full-screen layer that takes every touch while any part
// shows; panel holds resume, restart and menu; countCont the big 3-2-1; leaveCont the
// "Leave the match?" card with yes and no.
class PauseS : public Behaviour {
public:
    Node* panel = nullptr;
    Button* resumeBtn = nullptr;
    Button* restartBtn = nullptr;
    Button* homeBtn = nullptr;
    Node* countCont = nullptr;
    std::array<Text*, 2> countT{};  // face and shadow
    Node* leaveCont = nullptr;
    Button* leaveYesBtn = nullptr;
    Button* leaveNoBtn = nullptr;

    void Init();
    void ShowPause(bool val);
    // The count-in shows n (3, 2, 1), popping at each new number; 0 hides it.
    void ShowCount(int n);
    void ShowLeave(bool val);
    bool IsLeaveShown() const;
    bool IsPauseShown() const;

    void ClickResume();
    void ClickRestart();
    void ClickHome();
    void ClickLeaveYes();
    void ClickLeaveNo();

private:
    void UpdateLayer();
    int shownCount = 0;
};

}  // namespace bs
