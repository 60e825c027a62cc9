#include <gtest/gtest.h>

#include "StartupFixture.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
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
    popup->DisplayInfo("second");
    EXPECT_TRUE(popup->frame->ActiveSelf());
    EXPECT_TRUE(popup->bg->ActiveSelf());
    EXPECT_EQ(popup->infoT->text, "second");
    engine.Step(1.0 / 60);
    ASSERT_TRUE(popup->frame->Find("OkBtn")->Get<Button>()->Press());
    EXPECT_FALSE(popup->frame->ActiveSelf());
    EXPECT_FALSE(popup->bg->ActiveSelf());

    popup->DisplayInfo("third");
    popup->HideInfo();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(popup->bg->ActiveSelf());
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
    EXPECT_EQ(popup->node->SiblingIndex(), static_cast<int>(engine.Root()->ChildCount()) - 1);
    EXPECT_EQ(InfoS::BuildNode(engine), popup);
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
        dialog->inputNameT->node->Get<InputFieldFocus>()->Clicked();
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

TEST_F(NameDialog, AnEmptyFieldSendsNothing) {
    EXPECT_FALSE(Confirm(""));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(hideCalls, 0);
}

TEST_F(NameDialog, AnAcceptedNameIsStoredAndTheDialogCloses) {
    ASSERT_TRUE(Confirm("Rin Dancer"));
    // A second press while the first is outstanding sends nothing more.
    EXPECT_TRUE(dialog->confirmBtn->Press());
    AwaitAnswer();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(global->userName, "Rin Dancer");
    EXPECT_EQ(hideCalls, 1);
    EXPECT_EQ(nameShownCalls, 1);
    EXPECT_FALSE(dialog->node->ActiveSelf());
    EXPECT_FALSE(popup->IsShown());
}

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
        popup->HideInfo();
        ASSERT_TRUE(Confirm(c.typed));
        AwaitAnswer();
        ASSERT_TRUE(popup->IsShown());
        const std::string& shown = popup->infoT->text;
        EXPECT_EQ(shown.rfind("Update display name failed", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.code), std::string::npos) << shown;
        EXPECT_TRUE(dialog->node->ActiveSelf());
        EXPECT_EQ(dialog->inputNameT->GetText(), c.typed);
        EXPECT_EQ(hideCalls, 0);
        EXPECT_EQ(global->userName, "");
    }
    // Corrected, it goes through.
    popup->HideInfo();
    ASSERT_TRUE(Confirm("Free Name"));
    AwaitAnswer();
    EXPECT_EQ(global->userName, "Free Name");
    EXPECT_EQ(hideCalls, 1);
}

}  // namespace
