/*
 * Parses short JSON texts and checks what JsonNode gives back for good, mistyped, missing and
 * broken input. The rule behind most cases is that reading does not fail: a wrong step yields an
 * invalid node that can be indexed further and reads as empty text, 0 or a count of 0. Conversions
 * to text and to int are tables of cases, each run as its own test; parse errors, lifetime and
 * output have tests of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Json.h"

namespace bs {
namespace {

// The entries differ in shape: id is text in one and a number in the next, isOwned is a number and
// then a string, and the third has no name. The tests address them by position, so a new entry
// belongs at the end, and even there it changes the count and the past-the-end case.
const char* const kCatalog = R"({
  "list": [
    {"name": "Ayu", "id": "ayu", "isOwned": 1, "score": "1200"},
    {"name": "Bima", "id": 7, "isOwned": "0", "tags": ["a", "b"]},
    {"title": "Rain"}
  ],
  "version": 3,
  "ratio": 2.75,
  "flag": true,
  "nothing": null
})";

class JsonTest : public testing::Test {
protected:
    // Parsed afresh for each test, as googletest builds a new fixture object every time.
    JsonNode doc = JsonNode::Parse(kCatalog);
};

TEST_F(JsonTest, ParsesAnObjectAndWalksIt) {
    ASSERT_TRUE(doc.IsValid()) << doc.Error();
    EXPECT_TRUE(doc.Error().empty());
    EXPECT_TRUE(doc.IsObject());
    EXPECT_FALSE(doc.IsArray());
    EXPECT_TRUE(doc["list"].IsArray());
    EXPECT_EQ(doc["list"].Count(), 3);
    EXPECT_EQ(doc["list"][0]["name"].AsText(), "Ayu");
    // Member and Element walk the same way as the two forms of operator[].
    EXPECT_EQ(doc.Member("list").Element(1).Member("name").AsText(), "Bima");
    EXPECT_EQ(doc["list"][1]["tags"][1].AsText(), "b");
}

struct TextCase {
    const char* what;
    // A function rather than a node, because the table is built before any fixture, and so any
    // doc, exists. Lambdas without captures convert to it.
    JsonNode (*pick)(const JsonNode&);
    std::string text;
};

class JsonTextTest : public JsonTest, public testing::WithParamInterface<TextCase> {};

TEST_P(JsonTextTest, AsText) {
    EXPECT_EQ(GetParam().pick(doc).AsText(), GetParam().text) << GetParam().what;
}

// Only strings and numbers have text. Booleans, null, arrays and objects give "" just as missing
// nodes do, so an empty result does not tell whether the member exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonTextTest,
    testing::Values(
        TextCase{"string", [](const JsonNode& d) { return d["list"][0]["id"]; }, "ayu"},
        TextCase{"integer where text is expected", [](const JsonNode& d) { return d["list"][1]["id"]; }, "7"},
        TextCase{"real number", [](const JsonNode& d) { return d["ratio"]; }, "2.75"},
        TextCase{"missing member", [](const JsonNode& d) { return d["list"][2]["name"]; }, ""},
        TextCase{"member of a missing member", [](const JsonNode& d) { return d["absent"]["deeper"]; }, ""},
        TextCase{"index past the end", [](const JsonNode& d) { return d["list"][3]["name"]; }, ""},
        TextCase{"boolean", [](const JsonNode& d) { return d["flag"]; }, ""},
        TextCase{"null", [](const JsonNode& d) { return d["nothing"]; }, ""},
        TextCase{"array", [](const JsonNode& d) { return d["list"]; }, ""},
        TextCase{"object", [](const JsonNode& d) { return d["list"][0]; }, ""},
        TextCase{"member of an array", [](const JsonNode& d) { return d["list"]["name"]; }, ""},
        TextCase{"element of an object", [](const JsonNode& d) { return d[0]; }, ""}));

struct IntCase {
    // Pasted into the document as it stands, so a string case carries its own quotes: "\"12\""
    // becomes {"v": "12"}, while "12" becomes {"v": 12}.
    std::string json;  // the value of member "v"
    int expected;
};

class JsonIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(JsonIntTest, AsInt) {
    const JsonNode doc = JsonNode::Parse("{\"v\": " + GetParam().json + "}");
    ASSERT_TRUE(doc.IsValid()) << doc.Error();
    EXPECT_EQ(doc["v"].AsInt(), GetParam().expected) << GetParam().json;
}

// A string counts only if all of it is one integer, with surrounding spaces and a single sign
// allowed: " 42 " gives 42, but "12abc" and "1.5" give 0. Real numbers are cut toward zero, so
// -3.9 gives -3. Values outside the int range give 0 and are not clamped or wrapped. The lowest
// int is written as a subtraction because 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonIntTest,
    testing::Values(IntCase{"12", 12}, IntCase{"-3", -3}, IntCase{"0", 0}, IntCase{"\"12\"", 12},
                    IntCase{"\"-3\"", -3}, IntCase{"\"1\"", 1}, IntCase{"\" 42 \"", 42}, IntCase{"\"+7\"", 7},
                    IntCase{"\"2147483647\"", 2147483647}, IntCase{"\"-2147483648\"", -2147483647 - 1},
                    IntCase{"\"abc\"", 0}, IntCase{"\"12abc\"", 0}, IntCase{"\"\"", 0}, IntCase{"\"1.5\"", 0},
                    IntCase{"\"+-1\"", 0}, IntCase{"\"-\"", 0}, IntCase{"\"99999999999\"", 0},
                    IntCase{"99999999999", 0}, IntCase{"18446744073709551615", 0}, IntCase{"3.9", 3},
                    IntCase{"-3.9", -3}, IntCase{"1e300", 0}, IntCase{"true", 0}, IntCase{"null", 0},
                    IntCase{"[1]", 0}, IntCase{"{\"a\": 1}", 0}));

TEST_F(JsonTest, MissingNodesAreInvalidAndReadAsNothing) {
    // Both steps miss: the list has three elements, and the member is then asked of the invalid
    // node.
    const JsonNode missing = doc["list"][5]["id"];
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.IsObject());
    EXPECT_FALSE(missing.IsArray());
    EXPECT_EQ(missing.AsText(), "");
    EXPECT_EQ(missing.AsInt(), 0);
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_EQ(missing.Dump(), "");
    // A null member exists, unlike a missing one.
    EXPECT_TRUE(doc["nothing"].IsValid());
    EXPECT_TRUE(doc["nothing"].IsNull());
}

TEST_F(JsonTest, CountIsZeroForAnythingButAnArray) {
    EXPECT_EQ(doc.Count(), 0);  // an object with members
    EXPECT_EQ(doc["version"].Count(), 0);
    EXPECT_EQ(doc["list"][0]["name"].Count(), 0);
    EXPECT_EQ(doc["absent"].Count(), 0);
    EXPECT_EQ(doc["list"][1]["tags"].Count(), 2);
    // An empty array counts 0 as well; IsArray is what tells it from the other cases.
    EXPECT_EQ(JsonNode::Parse("[]").Count(), 0);
}

TEST(JsonParseTest, FailureGivesAnInvalidNodeAndAReason) {
    // Covers empty and truncated text, a trailing comma, and a valid value followed by more text,
    // which must not pass as a success.
    const char* const broken[] = {"", "{", "{\"list\": [1, 2}", "not json", "{\"a\": 1,}", "[1] trailing"};
    for (const char* text : broken) {
        const JsonNode node = JsonNode::Parse(text);
        EXPECT_FALSE(node.IsValid()) << text;
        EXPECT_FALSE(node.Error().empty()) << text;
        EXPECT_EQ(node["list"].Count(), 0) << text;
        EXPECT_EQ(node["list"][0]["id"].AsText(), "") << text;
    }
    // The stray comma follows the newline, so the reason must count lines from 1 and name the
    // second.
    EXPECT_NE(JsonNode::Parse("{\n\"a\": ,}").Error().find("line 2"), std::string::npos)
        << JsonNode::Parse("{\n\"a\": ,}").Error();
}

TEST(JsonParseTest, TopLevelValuesOtherThanObjects) {
    const JsonNode array = JsonNode::Parse("[\"x\", 5]");
    EXPECT_TRUE(array.IsArray());
    EXPECT_EQ(array[0].AsText(), "x");
    EXPECT_EQ(array[1].AsInt(), 5);
    EXPECT_FALSE(array["list"].IsValid());
    const JsonNode text = JsonNode::Parse("\"17\"");
    EXPECT_TRUE(text.IsString());
    EXPECT_EQ(text.AsInt(), 17);
}

TEST(JsonParseTest, Utf8TextAndEscapesSurvive) {
    const JsonNode doc = JsonNode::Parse(R"({"name": "Dewi \u00e9 \"Ratu\"", "raw": "ü"})");
    EXPECT_EQ(doc["name"].AsText(), "Dewi \xC3\xA9 \"Ratu\"");
    EXPECT_EQ(doc["raw"].AsText(), "\xC3\xBC");
}

TEST(JsonParseTest, NodesOutliveTheirRoot) {
    JsonNode id;
    {
        const JsonNode doc = JsonNode::Parse(R"({"list": [{"id": "keep"}]})");
        id = doc["list"][0]["id"];
    }
    // The root is gone here, so a node must keep its own hold on the data it reads.
    EXPECT_EQ(id.AsText(), "keep");
}

TEST(JsonParseTest, DumpWritesCompactJson) {
    // The spaces go, but "1" keeps its quotes: a string that looks like a number is still written
    // as a string.
    EXPECT_EQ(JsonNode::Parse(R"({ "list" : [ {"id":"a", "isOwned":"1"} ] })")["list"].Dump(),
              R"([{"id":"a","isOwned":"1"}])");
}

}  // namespace
}  // namespace bs
