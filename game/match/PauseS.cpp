/*
 * Routes the clicks of the pause panel and the leave question to GameM and shows the parts of one
 * shared layer. Init binds the buttons. A Show method changes its own part first and then calls
 * UpdateLayer, which works out the layer's visibility from the state of all three parts.
 */
#include "match/PauseS.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "match/GameM.h"
#include "sound/SoundS.h"
#include "ui/UiKit.h"

namespace bs {

namespace {

void ButtonSound() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
}

}  // namespace

void PauseS::Init() {
    UiKit::OnClick(resumeBtn, [this] { ClickResume(); });
    UiKit::OnClick(restartBtn, [this] { ClickRestart(); });
    UiKit::OnClick(homeBtn, [this] { ClickHome(); });
    UiKit::OnClick(leaveYesBtn, [this] { ClickLeaveYes(); });
    UiKit::OnClick(leaveNoBtn, [this] { ClickLeaveNo(); });
}

void PauseS::UpdateLayer() {
    // The layer stays up until the last part is gone, so hiding the panel during a count-in does
    // not hide the number.
    node->SetActive(IsPauseShown() || IsLeaveShown() || shownCount > 0);
}

void PauseS::ShowPause(bool val) {
    if (panel) panel->SetActive(val);
    UpdateLayer();
}

void PauseS::ShowCount(int n) {
    // Passing the same number again changes nothing, so repeated calls do not restart the pop.
    if (n == shownCount) return;
    shownCount = n;
    if (countCont) {
        countCont->SetActive(n > 0);
        if (n > 0) {
            countCont->scale = {0.2f, 0.2f, 0.2f};
            TweenScale(countCont, 1, 0.3f).SetEase(Ease::OutBack);
        }
    }
    if (n > 0)
        for (Text* t : countT)
            if (t) t->text = std::to_string(n);
    UpdateLayer();
}

void PauseS::ShowLeave(bool val) {
    if (leaveCont) leaveCont->SetActive(val);
    UpdateLayer();
}

bool PauseS::IsLeaveShown() const {
    return leaveCont && leaveCont->ActiveSelf();
}

bool PauseS::IsPauseShown() const {
    return panel && panel->ActiveSelf();
}

void PauseS::ClickResume() {
    ButtonSound();
    if (GameM::Instance) GameM::Instance->Resume();
}

void PauseS::ClickRestart() {
    ButtonSound();
    if (GameM::Instance) GameM::Instance->RestartGame();
}

void PauseS::ClickHome() {
    ButtonSound();
    if (GameM::Instance) GameM::Instance->BackToHome();
}

void PauseS::ClickLeaveYes() {
    ButtonSound();
    // Closed before the controller is asked to leave, so the question goes away even when there is
    // no GameM.
    ShowLeave(false);
    if (GameM::Instance) GameM::Instance->BackToHome();
}

void PauseS::ClickLeaveNo() {
    ButtonSound();
    ShowLeave(false);
}

}  // namespace bs
