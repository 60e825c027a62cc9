#include <gtest/gtest.h>

#include "StartupFixture.h"
#include "engine/core/Node.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "protocol/ErrorReport.h"
#include "startup/InputNameUserS.h"
#include "ui/InputFieldFocus.h"

using namespace bs;
using namespace bs::startuptest;

namespace {

TEST(InfoPopup, ShowsTheLastMessageAndOneCloseHidesIt) {
    Engine engine;
    InfoS* popup = InfoS::BuildNode(engine);
    ASSERT_EQ(InfoS::Instance, popup);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(popup->bg->ActiveSelf());
    // Hiding a hidden popup changes nothing.
    popup->HideInfo();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(popup->bg->ActiveSelf());

    popup->DisplayInfo("first");
    // The second message replaces the first instead of waiting behind it, so a single close is
    // enough and "first" never comes back.
    popup->DisplayInfo("second");
    EXPECT_TRUE(popup->frame->ActiveSelf());
    EXPECT_TRUE(popup->bg->ActiveSelf());
    EXPECT_EQ(popup->infoT->text, "second");
    engine.Step(1.0 / 60);
    // This closes through the button's own handler, while the later part calls HideInfo directly;
    // both must hide the frame and the background.
    ASSERT_TRUE(popup->frame->Find("OkBtn")->Get<Button>()->Press());
    EXPECT_FALSE(popup->frame->ActiveSelf());
    EXPECT_FALSE(popup->bg->ActiveSelf());

    popup->DisplayInfo("third");
    popup->HideInfo();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(popup->bg->ActiveSelf());
}

// Failures read as the game's: what happened and what to do, RETRY where sending again can
// help; the code and request id only in the small print.
TEST(InfoPopup, AFailureIsShownInTheGamesWordsWithARetryWhereOneHelps) {
    Engine engine;
    InfoS* popup = InfoS::BuildNode(engine);
    struct Case {
        const char* code;
        int status;
        const char* message;
        bool retry;
        const char* says;  // a part of the text shown
    } cases[] = {
        {"Unreachable", 0, "the game server could not be reached", true, "can't be reached"},
        {"ServerBusy", 503, "too many requests", true, "try again"},
        {"Internal", 500, "an internal error", true, "try again"},
        {"TicketExpired", 401, "the session ticket expired", false, "Restart the game"},
        {"InsufficientFunds", 409, "you have 90 CO, the item costs 100 CO", false, "You have 90 CO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ErrorReport e;
        e.code = c.code;
        e.status = c.status;
        e.message = c.message;
        e.operation = "Purchase item";
        e.requestId = "9a4e1b2c3d4e5f60";
        e.details["reason"] = "Couldn't connect to server 127.0.0.1:40513";
        int retries = 0;
        popup->DisplayError(e, [&] { ++retries; });
        engine.Step(1.0 / 60);
        const std::string& shown = popup->infoT->text;
        EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
        for (const char* internal : {c.code, "HTTP", "9a4e", "127.0.0.1", "Purchase item failed"})
            EXPECT_EQ(shown.find(internal), std::string::npos) << internal << " in " << shown;
        EXPECT_EQ(popup->detailsT->text, std::string(c.code) + " · request 9a4e1b2c");
        ASSERT_EQ(popup->retryBtn->node->ActiveSelf(), c.retry);
        if (c.retry) {
            ASSERT_TRUE(popup->retryBtn->Press());
            EXPECT_EQ(retries, 1);
            EXPECT_FALSE(popup->IsShown());
        } else {
            ASSERT_TRUE(popup->okBtn->Press());
            EXPECT_EQ(retries, 0);
        }
    }
    // A plain message after a retry offer offers none.
    popup->DisplayInfo("plain");
    EXPECT_FALSE(popup->retryBtn->node->ActiveSelf());
    EXPECT_EQ(popup->detailsT->text, "");
}

TEST(InfoPopup, SurvivesSceneLoadsAndStaysAboveTheNewScene) {
    Engine engine;
    InfoS* popup = InfoS::BuildNode(engine);
    engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("menu"); });
    popup->DisplayInfo("kept");
    engine.LoadScene("MenuS");
    engine.Step(1.0 / 60);
    EXPECT_EQ(InfoS::Instance, popup);
    EXPECT_EQ(popup->infoT->text, "kept");
    // Being the last child of the root places the popup after everything the new scene created,
    // which keeps it on top.
    EXPECT_EQ(popup->node->SiblingIndex(), static_cast<int>(engine.Root()->ChildCount()) - 1);
    EXPECT_EQ(InfoS::BuildNode(engine), popup);
}

// On a desktop (no keyboard on the screen) the dialog does not move when its field is clicked:
// CONFIRM stays where the player saw it, and the first click there after typing confirms.
TEST(NameDialogLift, WithoutAScreenKeyboardConfirmStaysWhereItWasShown) {
    Engine engine;
    InputNameUserS* dialog = InputNameUserS::BuildPanel(engine.CreateNode("Canvas"));
    engine.Advance(1.0, 60);
    const Rect before = RectLayout::Of(*dialog->confirmBtn->node).CanvasBounds();
    dialog->inputNameT->node->Get<InputFieldFocus>()->Clicked();
    engine.Advance(1.0, 60);
    const Rect after = RectLayout::Of(*dialog->confirmBtn->node).CanvasBounds();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

// The name dialog lifted for its field: up, and whole on the screen, at every window size.
TEST(NameDialogLift, TheFocusedDialogMovesUpAndStaysOnScreen) {
    const int savedW = Screen::Width(), savedH = Screen::Height();
    const std::pair<int, int> windows[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (auto [w, h] : windows) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::SetWindowSize(w, h);
        Engine engine;
        InputNameUserS* dialog = InputNameUserS::BuildPanel(engine.CreateNode("Canvas"));
        engine.Advance(1.0, 60);
        Node* box = dialog->node->Find("Box");
        const Rect before = RectLayout::Of(*box).CanvasBounds();
        auto* focus = dialog->inputNameT->node->Get<InputFieldFocus>();
        focus->screenKeyboard = true;
        focus->Clicked();
        engine.Advance(1.0, 60);
        const Rect lifted = RectLayout::Of(*box).CanvasBounds();
        EXPECT_LT(lifted.y, before.y);
        const Rect confirm = RectLayout::Of(*dialog->confirmBtn->node).CanvasBounds();
        for (const Rect& r : {lifted, confirm}) {
            // In window pixels too: the canvas is fitted into the window.
            const Vec2 topLeft = Screen::CanvasToWindow({r.x, r.y});
            const Vec2 bottomRight = Screen::CanvasToWindow({r.x + r.w, r.y + r.h});
            EXPECT_GE(topLeft.y, 0);
            EXPECT_LE(bottomRight.y, static_cast<float>(h));
            EXPECT_GE(topLeft.x, 0);
            EXPECT_LE(bottomRight.x, static_cast<float>(w));
        }
    }
    Screen::SetWindowSize(savedW, savedH);
}

// The dialog against the real backend, for a signed-in player with a new account.
class NameDialog : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        bool signedIn = false;
        BackendClient::Of(*engine).LoginWithCustomId(
            "name-dialog-test-install-01", true, [&](const LoginAnswer&) { signedIn = true; },
            [](const ErrorReport& e) { ADD_FAILURE() << e.Report(); });
        ASSERT_TRUE(StepUntil([&] { return signedIn; }));
        Node* canvas = engine->CreateNode("Canvas");
        dialog = InputNameUserS::BuildPanel(canvas);
        dialog->showInputNameS = [this](bool show) {
            ++hideCalls;
            dialog->node->SetActive(show);
        };
        dialog->getPlayerData = [this] { ++nameShownCalls; };
        Frame();
    }
    // Types the text and presses confirm; true when a request went out.
    bool Confirm(const std::string& typed) {
        dialog->inputNameT->SetText(typed);
        bool pressed = dialog->confirmBtn->Press();
        EXPECT_TRUE(pressed);
        return global->isProgress;
    }
    void AwaitAnswer() {
        ASSERT_TRUE(StepUntil([&] { return !global->isProgress; }));
    }

    InputNameUserS* dialog = nullptr;
    int hideCalls = 0;
    int nameShownCalls = 0;
};

TEST_F(NameDialog, AnEmptyFieldSendsNothingAndSaysWhy) {
    EXPECT_FALSE(Confirm(""));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(hideCalls, 0);
    EXPECT_TRUE(dialog->errorT->node->ActiveSelf());
    EXPECT_EQ(dialog->errorT->text, InputNameUserS::emptyText);
    // Typing again clears the reason.
    dialog->inputNameT->SetText("R");
    EXPECT_FALSE(dialog->errorT->node->ActiveSelf());
}

// The dialog as a player drives it: a tap on the field, typing, then a tap on CONFIRM (the
// first tap counts, though it also ends the editing and drops the lifted dialog back), or Enter.
TEST_F(NameDialog, TheFirstTapOnConfirmAndEnterEachSendTheName) {
    InputSystem& input = InputSystem::Ensure(*engine);
    auto tap = [&](Node* n) {
        const Rect r = RectLayout::Of(*n).CanvasBounds();
        const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        input.QueuePointerDown(centre.x, centre.y, engine->time.unscaledTime);
        input.QueuePointerUp(centre.x, centre.y, engine->time.unscaledTime);
        Frame();
    };
    struct Way {
        const char* what;
        bool enter;
        const char* name;
    } ways[] = {{"tap on confirm", false, "Tap Dancer"}, {"enter in the field", true, "Key Dancer"}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        dialog->node->SetActive(true);
        hideCalls = 0;
        for (int i = 0; i < 40; ++i) Frame();
        tap(dialog->inputNameT->node);
        ASSERT_TRUE(dialog->inputNameT->IsFocused());
        input.QueueTextInput(w.name, engine->time.unscaledTime);
        for (int i = 0; i < 40; ++i) Frame();  // the dialog has lifted for the field
        if (w.enter) {
            input.QueueKeyDown("Return", engine->time.unscaledTime);
            Frame();
        } else {
            tap(dialog->confirmBtn->node);
        }
        EXPECT_TRUE(global->isProgress) << "the first " << w.what << " sent nothing";
        AwaitAnswer();
        EXPECT_EQ(global->userName, w.name);
        EXPECT_EQ(hideCalls, 1);
        dialog->inputNameT->SetText("");
    }
}

TEST_F(NameDialog, EnterOutsideTheFieldPressesConfirm) {
    dialog->inputNameT->SetText("Enter Dancer");
    InputSystem::Ensure(*engine).SetDefaultBindings();
    InputSystem::Ensure(*engine).QueueKeyDown("Return", engine->time.unscaledTime);
    Frame();
    EXPECT_TRUE(global->isProgress);
    AwaitAnswer();
    EXPECT_EQ(global->userName, "Enter Dancer");
}

TEST_F(NameDialog, AnAcceptedNameIsStoredAndTheDialogCloses) {
    ASSERT_TRUE(Confirm("Rin Dancer"));
    // A second press while the first is outstanding sends nothing more.
    EXPECT_TRUE(dialog->confirmBtn->Press());
    AwaitAnswer();
    // Frames go on after the first answer so that a second one, if it existed, would raise the
    // counters above 1.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(global->userName, "Rin Dancer");
    EXPECT_EQ(hideCalls, 1);
    EXPECT_EQ(nameShownCalls, 1);
    EXPECT_FALSE(dialog->node->ActiveSelf());
    EXPECT_FALSE(popup->IsShown());
}

// One name the backend must refuse, with the error code that has to appear in the popup's text.
struct Refusal {
    const char* what;
    std::string typed;
    const char* code;
};

TEST_F(NameDialog, TheBackendsRefusalsShowItsReportAndKeepTheDialogOpen) {
    // Another player holds this name already (names compare without regard to case).
    auto other =
        Post("/v1/login/custom", {{"customId", "name-dialog-other-player-01"}, {"createAccount", true}});
    Post("/v1/player/display-name", {{"displayName", "Taken Name"}},
         other["sessionTicket"].get<std::string>());

    const Refusal cases[] = {
        {"too short", "ab", "NameInvalid"},
        {"too long", std::string(26, 'x'), "NameInvalid"},
        {"only spaces, sent as typed", "     ", "NameInvalid"},
        {"taken", "taken name", "NameTaken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Confirm(c.typed));
        AwaitAnswer();
        // The backend's reason, as a sentence under the field; no popup, no code.
        EXPECT_FALSE(popup->IsShown());
        ASSERT_TRUE(dialog->errorT->node->ActiveSelf());
        const std::string& shown = dialog->errorT->text;
        EXPECT_EQ(shown.find(c.code), std::string::npos) << shown;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(shown[0]))) << shown;
        EXPECT_EQ(shown.back(), '.') << shown;
        EXPECT_TRUE(dialog->node->ActiveSelf());
        EXPECT_EQ(dialog->inputNameT->GetText(), c.typed);
        EXPECT_EQ(hideCalls, 0);
        EXPECT_EQ(global->userName, "");
    }
    // Corrected, it goes through.
    ASSERT_TRUE(Confirm("Free Name"));
    AwaitAnswer();
    EXPECT_EQ(global->userName, "Free Name");
    EXPECT_EQ(hideCalls, 1);
}

}  // namespace
