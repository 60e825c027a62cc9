#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"

using namespace bs;

namespace {

// Notes, in its Update, what the input system says about this frame.
struct FrameProbe : Behaviour {
    // One entry per Update, empty for a frame without any of the three actions, so the length also
    // tells how many frames ran.
    std::vector<std::string> seen;
    void Update() override {
        std::string s;
        if (InputSystem::BackPressed()) s += "back ";
        if (InputSystem::KeyPressedThisFrame("beat")) s += "beat ";
        if (InputSystem::KeyPressedThisFrame("left")) s += "left ";
        seen.push_back(s);
    }
};

class InputKeys : public ::testing::Test {
protected:
    // Two actions of the program's own, as it binds them before its loop starts.
    InputKeys() {
        input.Bind("beat", {"Space"});
        input.Bind("left", {"Left", "A"});
    }

    std::vector<std::string> clicks;  // outlives the engine, whose end may still call listeners
    // Must be declared before the input system and the probe, whose initialisers use it; members
    // are built in this order.
    Engine engine;
    InputSystem& input = InputSystem::Ensure(engine);
    FrameProbe* probe = engine.CreateNode("probe")->AddBehaviour<FrameProbe>();

    // A null parent puts the button on a root node. The listener copies the name, since it runs
    // long after this call has returned.
    Button* MakeButton(Node* parent, const std::string& name, const std::string& action) {
        Node* n = parent ? parent->CreateChild(name) : engine.CreateNode(name);
        auto* b = n->AddBehaviour<Button>();
        b->keyAction = action;
        b->AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // One key and one frame, so every call adds exactly one entry to the probe.
    void Key(const std::string& name) {
        input.QueueKeyDown(name, engine.time.unscaledTime);
        engine.Step(1.0 / 60);
    }
    using Log = std::vector<std::string>;
};

TEST_F(InputKeys, BoundKeysPressTheButtonsOfTheirAction) {
    MakeButton(nullptr, "beatBtn", "beat");
    MakeButton(nullptr, "lBtn", "left");
    Key("Space");
    Key("a");  // names match whatever their case
    Key("Left");
    // The same key by its SDL code instead of its name.
    input.QueueKeyDown(int32_t{SDLK_SPACE}, 0);
    engine.Step(1.0 / 60);
    Key("Q");  // bound to nothing
    // Both A and Left are bound to the left action, hence the two clicks of one button; Q adds a
    // frame to the probe but no click.
    EXPECT_EQ(clicks, (Log{"beatBtn", "lBtn", "lBtn", "beatBtn"}));
    EXPECT_EQ(probe->seen, (Log{"beat ", "left ", "left ", "beat ", ""}));
}

TEST_F(InputKeys, TheTopmostPressableButtonOfAnActionIsPressedAndGroupsCoverKeysToo) {
    MakeButton(nullptr, "menuBack", "back");
    Node* dialog = engine.CreateNode("dialog");
    // Both buttons carry the back action; this one belongs to the later dialog and lies on top, so
    // it alone is pressed.
    Button* close = MakeButton(dialog, "dialogClose", "back");
    Key("Escape");
    EXPECT_EQ(clicks, Log{"dialogClose"});

    dialog->SetActive(false);
    Key("Escape");
    EXPECT_EQ(clicks, (Log{"dialogClose", "menuBack"}));

    // A touch-taking group with no such button of its own: nothing is pressed, yet the frame
    // still knows the key went down.
    dialog->SetActive(true);
    // Hides the button but leaves its dialog active, so it is the group that keeps the key from
    // the menu's button.
    close->node->SetActive(false);
    dialog->AddBehaviour<CanvasGroup>()->blocksRaycasts = true;
    clicks.clear();
    Key("Escape");
    EXPECT_EQ(clicks, Log{});
    EXPECT_EQ(probe->seen.back(), "back ");
}

TEST_F(InputKeys, EscapeIsTheBackKeyForThatFrameOnly) {
    Key("Escape");
    // A second frame without a key: the press must not carry over into it.
    engine.Step(1.0 / 60);
    EXPECT_EQ(probe->seen, (Log{"back ", ""}));
    EXPECT_FALSE(input.IsBackPressed());
}

TEST_F(InputKeys, BindingsComeFromSettingsAndReplaceTheDefaults) {
    MakeButton(nullptr, "lBtn", "left");
    input.Bind("left", {"J", "Keypad 4"});
    // Left and A are the default keys, and binding replaces the list rather than adding to it.
    Key("Left");
    Key("A");
    EXPECT_EQ(clicks, Log{});
    Key("J");
    Key("Keypad 4");
    EXPECT_EQ(clicks, (Log{"lBtn", "lBtn"}));
    EXPECT_EQ(input.KeysFor("left"), (std::vector<std::string>{"J", "Keypad 4"}));
    // Rebinding one action leaves the others with their defaults, and an unknown action has an
    // empty list.
    EXPECT_EQ(input.KeysFor("beat"), (std::vector<std::string>{"Space"}));
    EXPECT_TRUE(input.KeysFor("nothing").empty());
}

TEST_F(InputKeys, AFocusedFieldTakesTheKeyboard) {
    MakeButton(nullptr, "lBtn", "left");
    MakeButton(nullptr, "menuBack", "back");
    auto* field = engine.CreateNode("field")->AddBehaviour<InputField>();
    field->Select();
    Key("A");
    Key("Escape");  // ends the edit instead of going back
    EXPECT_EQ(clicks, Log{});
    EXPECT_FALSE(field->IsFocused());
    // The field used up Escape entirely: not only was no button pressed, the probe did not see a
    // back key either.
    EXPECT_EQ(probe->seen.back(), "");
    // The edit is over, so the same key now reaches the button again.
    Key("A");
    EXPECT_EQ(clicks, Log{"lBtn"});
}

// Enter in a field ends the edit and submits; Escape only ends it. Neither reaches a button.
TEST_F(InputKeys, EnterInAFieldSubmitsAndEscapeOnlyEndsTheEdit) {
    input.Bind("confirm", {"Return", "Keypad Enter"});
    MakeButton(nullptr, "ok", "confirm");
    auto* field = engine.CreateNode("field")->AddBehaviour<InputField>();
    Log events;
    field->onEndEdit.AddListener([&](const std::string&) { events.push_back("end"); });
    field->onSubmit.AddListener([&](const std::string& t) { events.push_back("submit " + t); });
    const struct {
        const char* key;
        Log expected;
    } cases[] = {
        {"Return", {"end", "submit Rin"}}, {"Keypad Enter", {"end", "submit Rin"}}, {"Escape", {"end"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        events.clear();
        field->SetText("Rin");
        field->Select();
        Key(c.key);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(field->IsFocused());
        EXPECT_EQ(clicks, Log{});
    }
    // Outside the field, Enter is the confirm key again.
    Key("Return");
    EXPECT_EQ(clicks, Log{"ok"});
}

}  // namespace
