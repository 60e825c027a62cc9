#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/app/PageStamps.h"

using namespace bs;

namespace {

using Kind = PageStamps::Kind;

// Each SDL press takes the browser's stamp of its own press: its kind's next note whose listener
// ran when SDL queued the event. Instants in seconds; SDL queues within a millisecond of the
// page's listener.
TEST(PageStamps, EachPressTakesTheStampOfItsOwnEvent) {
    PageStamps stamps;
    stamps.Add(Kind::Touch, 10.000, 10.004);  // two fingers in one touchstart
    stamps.Add(Kind::Touch, 10.000, 10.004);
    stamps.Add(Kind::Key, 10.006, 10.009);
    stamps.Add(Kind::Mouse, 10.010, 10.012);
    double at = -1;
    // Kinds do not mix: the key takes the key's note though touches came first.
    ASSERT_TRUE(stamps.Take(Kind::Key, 10.009, at));
    EXPECT_DOUBLE_EQ(at, 10.006);
    ASSERT_TRUE(stamps.Take(Kind::Touch, 10.004, at));
    EXPECT_DOUBLE_EQ(at, 10.000);
    ASSERT_TRUE(stamps.Take(Kind::Touch, 10.005, at));
    EXPECT_DOUBLE_EQ(at, 10.000);
    ASSERT_TRUE(stamps.Take(Kind::Mouse, 10.011, at));
    EXPECT_DOUBLE_EQ(at, 10.010);
    EXPECT_EQ(stamps.Waiting(), 0u);
    // None left: the event keeps the time it had.
    at = 7;
    EXPECT_FALSE(stamps.Take(Kind::Key, 10.02, at));
    EXPECT_DOUBLE_EQ(at, 7);
}

// A key SDL has no code for leaves a note but no SDL event: the next key does not take that note.
TEST(PageStamps, ANoteWithoutItsSdlEventIsPassedOver) {
    PageStamps stamps;
    stamps.Add(Kind::Key, 5.000, 5.001);  // SDL never queued this one
    stamps.Add(Kind::Key, 5.030, 5.031);
    double at = -1;
    ASSERT_TRUE(stamps.Take(Kind::Key, 5.031, at));
    EXPECT_DOUBLE_EQ(at, 5.030);
    EXPECT_EQ(stamps.Waiting(), 0u);
    // An SDL event from before the next note (the page had none for it) takes nothing and leaves
    // the note to its own event.
    stamps.Add(Kind::Key, 6.000, 6.001);
    at = -1;
    EXPECT_FALSE(stamps.Take(Kind::Key, 5.500, at));
    EXPECT_DOUBLE_EQ(at, -1);
    ASSERT_TRUE(stamps.Take(Kind::Key, 6.001, at));
    EXPECT_DOUBLE_EQ(at, 6.000);
}

TEST(PageStamps, AStampTooOldOrFromTheFutureIsNotBelieved) {
    struct Case {
        double happened;
        double queued;
        bool taken;
        double at;
    };
    for (const Case c : {Case{1.0, 1.2, true, 1.0}, Case{1.0, 1.0 + PageStamps::maxAge + 0.01, false, -1},
                         Case{1.5, 1.2, true, 1.2}}) {
        PageStamps stamps;
        stamps.Add(Kind::Touch, c.happened, c.queued);
        double at = -1;
        EXPECT_EQ(stamps.Take(Kind::Touch, c.queued, at), c.taken) << c.happened << " " << c.queued;
        EXPECT_DOUBLE_EQ(at, c.at) << c.happened << " " << c.queued;
        EXPECT_EQ(stamps.Waiting(), 0u);
    }
    // Notes no event ever took go once they are too old to use.
    PageStamps stamps;
    stamps.Add(Kind::Key, 1.0, 1.0);
    stamps.Add(Kind::Key, 1.1, 1.1);
    stamps.Add(Kind::Mouse, 2.0, 2.0);
    EXPECT_EQ(stamps.Waiting(), 1u);
}

TEST(PageStamps, OnlyPressesTakeStamps) {
    struct Case {
        Uint32 type;
        Uint32 mouse;
        bool press;
        Kind kind;
    };
    for (const Case c :
         {Case{SDL_KEYDOWN, 0, true, Kind::Key}, Case{SDL_FINGERDOWN, 0, true, Kind::Touch},
          Case{SDL_MOUSEBUTTONDOWN, 0, true, Kind::Mouse},
          Case{SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, false, Kind::Mouse},
          Case{SDL_KEYUP, 0, false, Kind::Key}, Case{SDL_FINGERUP, 0, false, Kind::Key},
          Case{SDL_FINGERMOTION, 0, false, Kind::Key}, Case{SDL_TEXTINPUT, 0, false, Kind::Key}}) {
        SDL_Event e{};
        e.type = c.type;
        if (c.type == SDL_MOUSEBUTTONDOWN) e.button.which = c.mouse;
        Kind kind = Kind::Key;
        EXPECT_EQ(PageStamps::KindOf(e, kind), c.press) << c.type;
        if (c.press) {
            EXPECT_EQ(kind, c.kind) << c.type;
        }
    }
}

}  // namespace
