/*
 * Runs the countdown as one coroutine that waits, shows each word through PopWord and finally
 * hands play to GameM.
 */
#include "match/ReadyGoS.h"

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Text.h"
#include "match/GameM.h"

namespace bs {

Routine ReadyGoS::PlayAnimReady() {
    // Zero scale keeps the container invisible until the first PopWord gives it a size.
    if (rectCont) rectCont->scale = {0, 0, 0};
    co_await WaitForSeconds(leadSeconds);
    PopWord(readyText);
    co_await WaitForSeconds(readySeconds);
    PopWord(goText);
    co_await WaitForSeconds(goSeconds);
    if (GameM::Instance) GameM::Instance->StarGame();
}

void ReadyGoS::PlayAnim() {
    StartRoutine(PlayAnimReady());
}

void ReadyGoS::SetTeks(const std::string& val) {
    for (Text* t : teks)
        if (t) t->text = val;
}

void ReadyGoS::PopWord(const char* word) {
    SetTeks(word);
    // Without a container the text still changes, only the bounce is skipped.
    if (!rectCont) return;
    rectCont->scale = {popFrom, popFrom, popFrom};
    TweenScale(rectCont, 1, popSeconds).SetEase(Ease::OutBounce);
}

}  // namespace bs
