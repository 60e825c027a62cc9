/*
 * Checks the name shown for a player who has none: it is derived from the account id alone, so it
 * stays the same between calls without giving the id away.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "protocol/StandInName.h"

namespace bs::test {

TEST(StandInName, IsStableReadableAndNeverTheId) {
    const std::string id = "B3693399D008F227";
    const std::string shown = StandInName::For(id);
    EXPECT_TRUE(std::regex_match(shown, std::regex("Player [1-9][0-9]{3}"))) << shown;
    EXPECT_EQ(shown, StandInName::For(id));
    EXPECT_EQ(shown.find(id), std::string::npos);
    EXPECT_EQ(StandInName::For(""), "Player");
    // Different accounts mostly get different numbers.
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.insert(StandInName::For("ID" + std::to_string(i)));
    // Four digits without a leading zero give 9000 numbers. A hundred ids spread evenly over them
    // share a number in about half a pair on average (4950 pairs / 9000), so 90 leaves ample room.
    EXPECT_GT(seen.size(), 90u);
}

TEST(StandInName, ShownKeepsARealNameAndReplacesABlankOne) {
    struct Case {
        const char* name;
        bool kept;
    } cases[] = {{"Mira", true}, {"  Rin ", true}, {"", false}, {"   ", false}, {"\t", false}};
    // A name counts as blank when it holds nothing but whitespace. One that is kept stays
    // untouched, including the spaces around "  Rin ".
    for (const Case& c : cases)
        EXPECT_EQ(StandInName::Shown(c.name, "ABC"), c.kept ? std::string(c.name) : StandInName::For("ABC"))
            << '"' << c.name << '"';
}

}  // namespace bs::test
