/*
 * Checks the script that drives a UI by steps such as press, type, wait and quit. Parse errors are
 * tested on a bare script; the other tests run script text against a small node tree. The
 * fixture's hooks record screenshots, printed lines and the quit status, and the buttons add their
 * node names to the same log as the screenshots, so one list shows the order of both. A test
 * builds nodes, loads the text, then steps engine and script in turn until its frames are used up
 * or the script quits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/UiScript.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace bs;

namespace {

// Binds its button's listener in Start, as the game's controllers do.
class BindsInStart : public Behaviour {
public:
    // Must be set before the first press, because the listener dereferences it without a check.
    std::vector<std::string>* log = nullptr;

protected:
    void Start() override {
        // Log and name are read when the button is pressed, not here, so MakeButton may set the
        // log after adding the behaviour.
        node->Get<Button>()->AddListener([this] { log->push_back(node->name); });
    }
};

class UiScriptRun : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so this stays above the engine, whose
    // buttons point to it.
    std::vector<std::string> log;  // outlives the engine
    std::vector<std::string> output;
    // Negative means that the script has not quit yet; Frames stops on a status of 0 or more.
    int quitCode = -1;
    Engine engine;
    UiScript script;

    void SetUp() override {
        InputSystem::Ensure(engine).SetDefaultBindings();
        script.SetHooks({[this](const Engine&, const std::string& path) {
                             log.push_back("shot " + path);
                             return true;
                         },
                         [this](int code) { quitCode = code; },
                         [this](const std::string& line) { output.push_back(line); }});
    }
    // BindsInStart looks up the Button on its own node, so both behaviours must be in place by the
    // time Start runs.
    Node* MakeButton(const std::string& name, Vec2 centre, Node* parent = nullptr) {
        Node* n = parent ? parent->CreateChild(name) : engine.CreateNode(name);
        n->anchorMin = n->anchorMax = {0, 0};
        n->anchoredPosition = centre;
        n->size = {200, 100};
        n->AddBehaviour<Button>();
        n->AddBehaviour<BindsInStart>()->log = &log;
        return n;
    }
    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    void Load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(script.Parse(text, error)) << error;
    }
    // Frames as the app runs them: the engine's step, then the script's.
    void Frames(int n) {
        // The count is an upper limit: once the quit hook has run, the remaining frames are
        // skipped.
        for (int i = 0; i < n && quitCode < 0; ++i) {
            engine.Step(1.0 / 60);
            script.Step(engine);
        }
    }
};

TEST(UiScriptParse, ReportsTheLineOfAStepItCannotRead) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"press A\nfly away\n", "line 2: 'fly' is not a step"},
             {"# comment\n\nwait soon\n", "line 3: wait needs a number of seconds"},
             {"wait -1\n", "line 1: wait needs a number of seconds"},
             {"press\n", "line 1: press needs a node path"},
             {"print\n", "line 1: print needs an argument"},
             {"quit now\n", "line 1: quit takes no argument"},
         }) {
        UiScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    UiScript s;
    std::string error;
    EXPECT_FALSE(s.Load("/nonexistent/steps.txt", error));
    EXPECT_NE(error.find("/nonexistent/steps.txt"), std::string::npos);
}

TEST_F(UiScriptRun, APressWaitsForAButtonBuiltThisFrameToStart) {
    Load("press Panel/Ok\nscreenshot after.png\nquit\n");
    Frames(3);
    EXPECT_TRUE(log.empty());  // no such node yet: the script waits
    // Built during a frame, as a scene is: the script looks before the button's Start ran.
    Node* panel = engine.CreateNode("Panel");
    panel->anchorMin = {0, 0};
    panel->anchorMax = {1, 1};
    panel->size = {0, 0};
    MakeButton("Ok", {500, 500}, panel);
    // A press sent now would find no listener, and "Ok" would be missing from the log below.
    script.Step(engine);
    Frames(10);
    // The press reached the listener bound in Start, then the next steps ran.
    EXPECT_EQ(log, (std::vector<std::string>{"Ok", "shot after.png"}));
    EXPECT_EQ(quitCode, 0);
}

TEST_F(UiScriptRun, APressWaitsWhileALayerOverTheButtonTakesTheTouch) {
    MakeButton("Ok", {500, 500});
    // Shares the button's position and is larger, 400 by 400 against 200 by 100, so it covers the
    // whole button.
    Node* cover = engine.CreateNode("Cover");
    cover->anchorMin = cover->anchorMax = {0, 0};
    cover->anchoredPosition = {500, 500};
    cover->size = {400, 400};
    auto* shade = cover->AddBehaviour<Image>();
    shade->color = Color::Hex(0x000000, 0.5f);
    shade->raycastTarget = true;
    Load("press Ok\nquit\n");
    Frames(5);
    EXPECT_TRUE(log.empty());
    // With the cover gone the waiting press can land, and the quit step behind it gets its turn.
    cover->Destroy();
    Frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(quitCode, 0);
}

TEST_F(UiScriptRun, AnIndexPicksOneOfSeveralChildrenOfTheSameName) {
    Node* rows = engine.CreateNode("Rows");
    rows->anchorMin = {0, 0};
    rows->anchorMax = {1, 1};
    rows->size = {0, 0};
    // The rows sit 300 apart and are 200 wide, which leaves a gap of 100, so a press lands on a
    // single row.
    for (int i = 0; i < 3; ++i) MakeButton("Row", {300.0f + 300 * i, 500}, rows);
    rows->Child(1)->AddBehaviour<Text>()->text = "second";
    // Indices count from 0: Row[1] is the second child, the one that was given the text.
    Load("print Rows/Row[1]\npress Rows/Row[2]\npress Rows/Row\nquit\n");
    Frames(10);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], R"({"node":"Rows/Row[1]","text":"second"})");
    EXPECT_EQ(log, (std::vector<std::string>{"Row", "Row"}));
    EXPECT_EQ(quitCode, 0);
}

TEST_F(UiScriptRun, TypingGoesToTheFieldThePressFocused) {
    Node* n = engine.CreateNode("Name");
    n->anchorMin = n->anchorMax = {0, 0};
    n->anchoredPosition = {800, 400};
    n->size = {400, 80};
    auto* field = n->AddBehaviour<InputField>();
    // The type step names no node, so its text depends on the press before it; the space inside
    // the text is kept.
    Load("press Name\ntype Mira Vale\nquit\n");
    Frames(10);
    EXPECT_EQ(field->GetText(), "Mira Vale");
    EXPECT_EQ(quitCode, 0);
}

TEST_F(UiScriptRun, AStepThatNeverComesTrueEndsTheRunWithStatus3) {
    Node* hidden = MakeButton("Hidden", {500, 500});
    hidden->SetActive(false);
    // With 0 after the path, the press on the inactive button gives up within the five frames, and
    // the quit step, which would report 0, is not reached.
    Load("press Hidden 0\nquit\n");
    Frames(5);
    EXPECT_EQ(quitCode, 3);
    EXPECT_TRUE(script.Failed());
    EXPECT_TRUE(log.empty());
}

TEST_F(UiScriptRun, AReportNamesAReporterTheGameRegistered) {
    script.AddReporter("player", [] { return std::string(R"({"player":{"level":4}})"); });
    Load("wait 0.5\nreport player\nreport nobody\n");
    // 20 frames of 1/60 s make 0.33 s, short of the 0.5 s wait; the next 20 bring it to 0.67 s.
    Frames(20);
    EXPECT_EQ(output.size(), 0u);  // half a second of game time has not passed yet
    Frames(20);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], R"({"player":{"level":4}})");
    EXPECT_EQ(quitCode, 3);  // no reporter "nobody"
}

}  // namespace
