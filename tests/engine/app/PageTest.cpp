#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/Page.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/InputField.h"

using namespace bs;

namespace {

// The canvas's drawing buffer: its size on the page at the device's pixel ratio, no denser than
// three pixels to a point (sparser when zoomed out), never empty.
TEST(Page, TheDrawingBufferIsThePageSizeAtTheDevicesPixelsUpToThree) {
    struct Case {
        double cssWidth, cssHeight, ratio;
        int width, height;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c :
         {Case{1280, 720, 1, 1280, 720}, Case{844, 390, 3, 2532, 1170}, Case{390, 844, 3, 1170, 2532},
          Case{844, 390, 4, 2532, 1170}, Case{412.5, 915.2, 2.625, 1083, 2402},
          Case{1280, 720, 0.5, 640, 360}, Case{1280, 720, 0, 1280, 720}, Case{1280, 720, nan, 1280, 720},
          Case{0, 0, 2, 1, 1}}) {
        int w = 0, h = 0;
        Page::DrawingSize(c.cssWidth, c.cssHeight, c.ratio, w, h);
        EXPECT_EQ(w, c.width) << c.cssWidth << "x" << c.cssHeight << " at " << c.ratio;
        EXPECT_EQ(h, c.height) << c.cssWidth << "x" << c.cssHeight << " at " << c.ratio;
    }
}

// What the page's text box took, in its order: characters, Backspaces, an Enter that submits. The
// last case's "é" is two bytes and one character.
TEST(Page, TypingFromThePageReachesTheFieldInTheOrderTyped) {
    struct Case {
        const char* typed;
        const char* text;
        std::vector<std::string> submitted;
    };
    for (const Case& c :
         {Case{"Mia", "Mia", {}}, Case{"Mix\ba", "Mia", {}}, Case{"\b\bMia\r", "Mia", {"Mia"}},
          Case{"Ab\b\bMi\ra", "Mi", {"Mi"}}, Case{"Ren\xc3\xa9\b\be", "Ree", {}}}) {
        std::vector<std::string> submitted;
        Engine engine;
        InputSystem& input = InputSystem::Ensure(engine);
        auto* field = engine.CreateNode("field")->AddBehaviour<InputField>();
        field->onSubmit.AddListener([&](const std::string& text) { submitted.push_back(text); });
        field->Select();
        Page::Deliver(c.typed, input, 0);
        engine.Step(1.0 / 60);
        EXPECT_EQ(field->GetText(), c.text) << c.typed;
        EXPECT_EQ(submitted, c.submitted) << c.typed;
    }
}

}  // namespace
