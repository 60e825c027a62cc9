/*
 * Checks how a dancer's look is read from JSON, both from a single look object and from a catalog
 * searched by id. The literal cases pass short strings through the reader and compare the result
 * with known colours, or with a default-constructed DancerLook where nothing usable was given. The
 * last test reads characters.json from the content directory instead, so a change to that data
 * alone can make it fail.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/core/Json.h"
#include "engine/core/Paths.h"
#include "match/dancer/DancerLook.h"

using namespace bs;

namespace {

// Text that is not JSON takes the same route, so the malformed cases exercise the parser and the
// reader together.
DancerLook Parse(const std::string& text) {
    return DancerLook::FromJson(JsonNode::Parse(text));
}

TEST(DancerLook, ReadsEveryMember) {
    const DancerLook l = Parse(R"({"skin":"#102030","hair":"#FF3CAC","hairStyle":"afro","top":"#2BD2FF",
        "bottom":"#1E1B4B","shoes":"#ffffff","accent":"#FFD23F","accessory":"visor","build":1.08})");
    EXPECT_EQ(l.skin, Color::Hex(0x102030));
    EXPECT_EQ(l.hair, Color::Hex(0xFF3CAC));
    EXPECT_EQ(l.top, Color::Hex(0x2BD2FF));
    EXPECT_EQ(l.bottom, Color::Hex(0x1E1B4B));
    EXPECT_EQ(l.shoes, Color::Hex(0xFFFFFF));
    EXPECT_EQ(l.accent, Color::Hex(0xFFD23F));
    EXPECT_EQ(l.hairStyle, DancerLook::Hair::Afro);
    EXPECT_EQ(l.accessory, DancerLook::Accessory::Visor);
    EXPECT_FLOAT_EQ(l.build, 1.08f);
}

// Whatever is missing or malformed keeps its default; the rest is still read.
TEST(DancerLook, ToleratesMissingAndMalformedMembers) {
    const DancerLook d;
    struct Case {
        const char* json;
        bool topRead;
    };
    // A colour needs six hex digits: five digits, a G among them or a plain number leave the
    // default. The leading # may be missing and the digits may be lower case. The last row pairs a
    // good top with an unknown hair style and with an accessory and build of the wrong type.
    const Case cases[] = {
        {R"({})", false},
        {R"({"top":"#12345"})", false},
        {R"({"top":"#12345G"})", false},
        {R"({"top":12})", false},
        {R"({"top":"2BD2FF"})", true},
        {R"({"top":"#2bd2ff","hairStyle":"mohawk","accessory":7,"build":"wide"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DancerLook l = Parse(c.json);
        EXPECT_EQ(l.top, c.topRead ? Color::Hex(0x2BD2FF) : d.top);
        EXPECT_EQ(l.skin, d.skin);
        EXPECT_EQ(l.hairStyle, d.hairStyle);
        EXPECT_EQ(l.accessory, d.accessory);
        EXPECT_FLOAT_EQ(l.build, d.build);
    }
    // Not an object at all, or not JSON.
    EXPECT_EQ(Parse("[1,2]").top, d.top);
    EXPECT_EQ(Parse("not json").skin, d.skin);
}

// A build outside the range moves to the nearer limit instead of falling back to the default: 3
// gives maxBuild, 0.2 gives minBuild, and 0.95 passes unchanged.
TEST(DancerLook, BuildIsKeptInItsRange) {
    EXPECT_FLOAT_EQ(Parse(R"({"build":3})").build, DancerLook::maxBuild);
    EXPECT_FLOAT_EQ(Parse(R"({"build":0.2})").build, DancerLook::minBuild);
    EXPECT_FLOAT_EQ(Parse(R"({"build":0.95})").build, 0.95f);
}

TEST(DancerLook, FromCatalogFindsTheEntryById) {
    const std::string catalog = R"({"list":[{"id":"a","look":{"top":"#010203"}},
        {"id":"b","look":{"top":"#040506","hairStyle":"buzz"}},{"id":"c"}]})";
    EXPECT_EQ(DancerLook::FromCatalog(catalog, "b").top, Color::Hex(0x040506));
    EXPECT_EQ(DancerLook::FromCatalog(catalog, "b").hairStyle, DancerLook::Hair::Buzz);
    EXPECT_EQ(DancerLook::FromCatalog(catalog, "a").top, Color::Hex(0x010203));
    EXPECT_EQ(DancerLook::FromCatalog(catalog, "c").top, DancerLook{}.top);  // no look
    EXPECT_EQ(DancerLook::FromCatalog(catalog, "zz").top, DancerLook{}.top);
    EXPECT_EQ(DancerLook::FromCatalog("{", "a").top, DancerLook{}.top);
}

// The shipped dancers are told apart at a glance: each has its own outfit, hair and accessory.
TEST(DancerLook, ShippedDancersAreAllDifferent) {
    std::ifstream in(Paths::ContentFile("characters.json"));
    std::stringstream ss;
    ss << in.rdbuf();
    const JsonNode list = JsonNode::Parse(ss.str())["list"];
    // Stops here on a missing or short catalog, because an empty list would satisfy the loop and
    // the comparison of tops without checking a single dancer.
    ASSERT_GE(list.Count(), 6);
    std::set<std::tuple<float, float, float>> tops;
    std::set<DancerLook::Hair> hair;
    std::set<DancerLook::Accessory> accessories;
    for (int i = 0; i < list.Count(); ++i) {
        const JsonNode look = list[static_cast<size_t>(i)]["look"];
        ASSERT_TRUE(look.IsObject());
        const DancerLook l = DancerLook::FromJson(look);
        tops.insert({l.top.r, l.top.g, l.top.b});
        hair.insert(l.hairStyle);
        accessories.insert(l.accessory);
        EXPECT_NE(l.accessory, DancerLook::Accessory::None);
    }
    // A repeated top colour makes the set smaller than the list, so tops must be unique. Hair
    // styles and accessories need only six different values, so a longer list may repeat them.
    EXPECT_EQ(tops.size(), static_cast<size_t>(list.Count()));
    EXPECT_GE(hair.size(), 6u);
    EXPECT_GE(accessories.size(), 6u);
}

}  // namespace
