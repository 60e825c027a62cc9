/*
 * Loads the real dancer and track catalogs through their BuildNode functions and checks the
 * entries a player would see. Each test then writes the player's data out as text, reads that text
 * back in and writes it again. Both build into an engine of their own, and a failed load prints
 * the error text that BuildNode filled in.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"

namespace bs {
namespace {

// The catalogs the game ships with load through the same path the first scene takes.
TEST(ShippedCatalog, DancersLoadWithAPortraitEachAndDistinctIds) {
    Engine engine;
    std::string error;
    ListCharacter* list = ListCharacter::BuildNode(engine, Paths::ContentDir(), error);
    ASSERT_NE(list, nullptr) << error;
    ASSERT_FALSE(list->DtCharacterList.empty());
    std::set<std::string> ids;
    for (const auto& c : list->DtCharacterList) {
        EXPECT_FALSE(c._id.empty());
        EXPECT_FALSE(c._Name.empty()) << c._id;
        ASSERT_NE(c._pictSprite, nullptr) << c._id;
        EXPECT_FALSE(c._pictSprite->Empty()) << c._id;
        // insert gives false in second when the id is already in the set, so a repeated id fails
        // on its second entry.
        EXPECT_TRUE(ids.insert(c._id).second) << "duplicate id " << c._id;
    }
    // What a new player's first upload holds must read back to the same flags.
    const std::string owned = list->GetListOwned();
    // Comparing the two texts is enough to catch a flag that is lost or moved on the way in.
    list->SetListOwned(owned);
    EXPECT_EQ(list->GetListOwned(), owned);
}

TEST(ShippedCatalog, TracksLoadWithTheirWordsAndTimes) {
    Engine engine;
    std::string error;
    ListTrack* list = ListTrack::BuildNode(engine, Paths::ContentDir(), error);
    ASSERT_NE(list, nullptr) << error;
    ASSERT_FALSE(list->DtTrackList.empty());
    for (const auto& t : list->DtTrackList) {
        EXPECT_FALSE(t._Title.empty());
        EXPECT_FALSE(t._Singer.empty()) << t._Title;
        EXPECT_FALSE(t._Time.empty()) << t._Title;
        // A bare quote would end a quoted title early and a backslash would begin an escape, so
        // neither may be in the catalog.
        EXPECT_EQ(t._Title.find('"'), std::string::npos) << "titles are written unescaped: " << t._Title;
        EXPECT_EQ(t._Title.find('\\'), std::string::npos) << t._Title;
    }
    const std::string scores = list->GetListScoresTrack();
    list->SetListScoreTrack(scores);
    EXPECT_EQ(list->GetListScoresTrack(), scores);
}

}  // namespace
}  // namespace bs
