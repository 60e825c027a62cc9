/*
 * Drives one input field in a running engine with queued presses, text and keys, then checks its
 * text, who holds the focus and which listeners were called. Each helper queues one input and
 * steps one frame, so a test can look at the outcome straight after the call. The listeners append
 * to one shared log, which lets a test compare the order and the number of notifications as well
 * as their contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace bs;

namespace {

class InputFieldEditing : public ::testing::Test {
protected:
    std::vector<std::string> events;  // outlives the engine, whose end may still call listeners
    Engine engine;
    // Initialised from the engine, so it has to stay declared after it.
    InputSystem& input = InputSystem::Ensure(engine);
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* hint = nullptr;

    void SetUp() override {
        Node* n = engine.CreateNode("nameField");
        // Both anchors sit in the canvas's top-left corner and the pivot is the centre, so the
        // field covers x 200 to 800 and y 260 to 340, and a press at (500, 300) lands in its
        // middle.
        n->anchorMin = n->anchorMax = {0, 0};
        n->anchoredPosition = {500, 300};
        n->size = {600, 80};
        field = n->AddBehaviour<InputField>();
        shown = n->CreateChild("Text")->AddBehaviour<Text>();
        hint = n->CreateChild("Placeholder")->AddBehaviour<Text>();
        hint->text = "Your name";
        field->textComponent = shown;
        field->placeholder = hint;
        field->onSelect.AddListener([this] { events.push_back("select"); });
        field->onValueChanged.AddListener([this](const std::string& v) { events.push_back("value:" + v); });
        field->onEndEdit.AddListener([this](const std::string& v) { events.push_back("end:" + v); });
        engine.Step(1.0 / 60);
    }
    void Press(float x, float y) {
        input.QueuePointerDown(x, y, 0);
        engine.Step(1.0 / 60);
    }
    void Type(const std::string& s) {
        input.QueueTextInput(s, 0);
        engine.Step(1.0 / 60);
    }
    void Key(const std::string& k) {
        input.QueueKeyDown(k, 0);
        engine.Step(1.0 / 60);
    }
    using Log = std::vector<std::string>;
};

TEST_F(InputFieldEditing, TypingBackspaceAndEnter) {
    Type("x");  // not focused yet: ignored
    Press(500, 300);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(input.WantsTextInput());
    Type("Bo");
    Type("é");
    Key("Backspace");  // removes the whole two-byte character
    Key("Backspace");
    Key("Return");
    // The "x" typed before the press leaves no entry. Each Backspace reports once, and the first
    // goes from "Boé" to "Bo" without passing through half a character.
    EXPECT_EQ(events, (Log{"select", "value:Bo", "value:Boé", "value:Bo", "value:B", "end:B"}));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(input.WantsTextInput());
    EXPECT_EQ(field->GetText(), "B");
    EXPECT_EQ(shown->text, "B");
    EXPECT_FALSE(hint->node->ActiveSelf());
}

TEST_F(InputFieldEditing, PlaceholderShowsOnlyWhileEmpty) {
    EXPECT_TRUE(hint->node->ActiveSelf());
    field->SetText("Ann");
    // The shown text and the placeholder are compared after a frame, not directly after SetText.
    engine.Step(1.0 / 60);
    EXPECT_FALSE(hint->node->ActiveSelf());
    EXPECT_EQ(shown->text, "Ann");
    field->SetText("");
    engine.Step(1.0 / 60);
    EXPECT_TRUE(hint->node->ActiveSelf());
}

TEST_F(InputFieldEditing, TheCharacterLimitCutsTypedText) {
    // The limit counts characters, not bytes: "añb" is three characters in four bytes, so the "c"
    // of "cd" still fits and only the "d" is cut.
    field->characterLimit = 4;
    field->Select();
    Type("añb");
    Type("cd");
    EXPECT_EQ(field->GetText(), "añbc");
    EXPECT_EQ(InputField::CharacterCount(field->GetText()), 4u);
    Type("e");  // full: no change, no notification
    EXPECT_EQ(events.back(), "value:añbc");
}

TEST_F(InputFieldEditing, APressElsewhereEndsEditingAndStillReachesItsButton) {
    int pressed = 0;
    Node* b = engine.CreateNode("confirm");
    b->anchorMin = b->anchorMax = {0, 0};
    b->anchoredPosition = {500, 600};
    b->AddBehaviour<Button>()->AddListener([&] { ++pressed; });
    Press(500, 300);
    Type("Zed");
    Press(500, 600);
    // The press on the button ends the edit exactly once, with the typed text, and the same press
    // is counted by the button below.
    EXPECT_EQ(events, (Log{"select", "value:Zed", "end:Zed"}));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(InputFieldEditing, FocusMovesBetweenFieldsAndNotInteractableFieldsIgnorePresses) {
    Node* other = engine.CreateNode("other");
    other->anchorMin = other->anchorMax = {0, 0};
    other->anchoredPosition = {500, 700};
    other->size = {600, 80};
    auto* second = other->AddBehaviour<InputField>();
    field->Select();
    Press(500, 700);
    EXPECT_TRUE(second->IsFocused());
    EXPECT_FALSE(field->IsFocused());
    // Only the first field has listeners, so the log holds just its side of the move; the end is
    // reported even though nothing was typed.
    EXPECT_EQ(events, (Log{"select", "end:"}));

    // The second field still has the focus here, so the next press has to do two things: leave
    // this field unselected and end the other's edit.
    field->interactable = false;
    Press(500, 300);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(second->IsFocused());  // the press went elsewhere
    EXPECT_EQ(input.Focused(), nullptr);

    // Hiding a field while it is edited ends the edit.
    second->Select();
    // No frame is stepped before the check, so the focus must be released within SetActive itself.
    other->SetActive(false);
    EXPECT_EQ(input.Focused(), nullptr);
}

}  // namespace
