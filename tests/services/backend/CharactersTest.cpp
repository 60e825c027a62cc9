/*
 * Follows a dancer from shop item to owned character and checks the refusals along the way. A
 * purchase or another source puts the item in the inventory, a grant turns it into a character,
 * and revokeItemPlayer then takes the item back while the character stays. The order matters:
 * granting without the item and revoking before the grant are both refused. The client's own
 * ownership list, stored as player data, is checked against the same grants, so a player cannot
 * claim a dancer by writing it there.
 */
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class CharactersApi : public BackendTest {
protected:
    // Builds the list by hand: {{"a", "1"}, {"c", "0"}} becomes
    // {"list":[{"id":"a","isOwned":"1"},{"id":"c","isOwned":"0"}]}. Nothing is escaped, so ids and
    // flags must not contain quotes or backslashes.
    std::string OwnedList(std::initializer_list<std::pair<const char*, const char*>> entries) {
        std::string s = R"({"list":[)";
        bool first = true;
        for (auto [id, owned] : entries) {
            if (!first) s += ",";
            first = false;
            s += std::string(R"({"id":")") + id + R"(", "isOwned":")" + owned + R"("})";
        }
        return s + "]}";
    }
    // The list travels as a string value inside the request's JSON. A broken list therefore still
    // makes a well-formed request, and its refusal comes from the check of this key.
    Answer WriteOwned(const Player& p, const std::string& text) {
        return Call("/v1/player/data", {{"data", {{"ListOwnedChara", text}}}}, p);
    }
};
BS_BACKEND_TEST_SUITE(CharactersApi);

TEST_P(CharactersApi, AGrantNeedsTheItemInTheInventory) {
    Player p = NewPlayer();
    auto refused = Grant(p, "c", "Cy");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.Code(), "ItemNotInInventory");
    EXPECT_NE(refused.Report().find("Grant character failed"), std::string::npos);

    AddCoin(p, 100);
    // The price equals the coins just added, so the purchase succeeds and leaves a balance of 0.
    ASSERT_EQ(Purchase(p, "c", 100).status, 200);
    auto granted = Grant(p, "c", "Cy");
    ASSERT_EQ(granted.status, 200) << granted.body.dump();
    EXPECT_EQ(granted.body["characterId"], "c");
    EXPECT_EQ(granted.body["characterName"], "Cy");
    // Another dancer is still not grantable.
    EXPECT_EQ(Grant(p, "d", "Di").Code(), "ItemNotInInventory");
}

TEST_P(CharactersApi, GrantRefusals) {
    Player p = NewPlayer();
    AddCoin(p, 100);
    // With c in the inventory, the wrong catalog and the wrong name below cannot be refused for a
    // missing item.
    Purchase(p, "c", 100);
    EXPECT_EQ(Call("/v1/characters/grant",
                   {{"catalogVersion", "ver9"}, {"itemId", "c"}, {"characterName", "Cy"}}, p)
                  .Code(),
              "CatalogNotFound");
    EXPECT_EQ(Grant(p, "zz", "Zz").Code(), "ItemNotFound");
    // The name has to belong to the item: the same call with "Cy" is accepted in the other tests.
    EXPECT_EQ(Grant(p, "c", "Somebody Else").Code(), "CharacterNameMismatch");
}

TEST_P(CharactersApi, ListShowsTheStartingDancersAndTheGrantedOnes) {
    Player p = NewPlayer();
    auto before = Call("/v1/characters/list", json::object(), p);
    ASSERT_EQ(before.status, 200);
    // A new player already has two dancers without any grant, which is why a granted one appears
    // at index 2 below.
    ASSERT_EQ(before.body["characters"].size(), 2u);
    EXPECT_EQ(before.body["characters"][0]["characterName"], "Ada");
    EXPECT_EQ(before.body["characters"][1]["characterName"], "Bo");
    AddCoin(p, 250);
    Purchase(p, "d", 250);
    Grant(p, "d", "Di");
    auto after = Call("/v1/characters/list", json::object(), p);
    ASSERT_EQ(after.body["characters"].size(), 3u);
    EXPECT_EQ(after.body["characters"][2]["characterId"], "d");
    EXPECT_EQ(after.body["characters"][2]["characterName"], "Di");
    EXPECT_TRUE(after.body["characters"][2]["granted"].get<bool>());
    // Another player's list is untouched.
    EXPECT_EQ(Call("/v1/characters/list", json::object(), NewPlayer()).body["characters"].size(), 2u);
}

TEST_P(CharactersApi, RevokeRemovesTheItemOnlyAfterTheGrant) {
    Player p = NewPlayer();
    AddCoin(p, 100);
    Purchase(p, "c", 100);
    // The item is in the inventory at this point, so the refusal is about the missing grant.
    // Revoking now would cost the player the item without giving the character.
    auto early = Function(p, "revokeItemPlayer", {{"itemID", "c"}});
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.Code(), "CharacterNotGranted");
    Grant(p, "c", "Cy");
    auto revoked = Function(p, "revokeItemPlayer", {{"itemID", "c"}});
    ASSERT_EQ(revoked.status, 200) << revoked.body.dump();
    // One item was bought and one is taken, so 0 remain and the second revoke finds nothing to
    // take.
    EXPECT_EQ(revoked.body["functionResult"]["remaining"], 0);
    EXPECT_EQ(Function(p, "revokeItemPlayer", {{"itemID", "c"}}).Code(), "ItemNotInInventory");
    // The character stays owned.
    EXPECT_EQ(Call("/v1/characters/list", json::object(), p).body["characters"].size(), 3u);
}

TEST_P(CharactersApi, TheOwnedListMayClaimOnlyStartingAndGrantedDancers) {
    Player p = NewPlayer();
    // Both starting dancers may be claimed without a grant, and listing the others with "0" claims
    // nothing.
    EXPECT_EQ(WriteOwned(p, OwnedList({{"a", "1"}, {"b", "1"}, {"c", "0"}, {"d", "0"}})).status, 200);
    // Differs from the accepted list in one flag, c going from "0" to "1", so that claim alone
    // causes the refusal.
    auto refused = WriteOwned(p, OwnedList({{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "0"}}));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.Code(), "OwnershipRefused");
    EXPECT_NE(refused.Report().find("c"), std::string::npos);
    // An unknown id claimed as owned is refused the same way; as not owned it is harmless.
    EXPECT_EQ(WriteOwned(p, OwnedList({{"zz", "1"}})).Code(), "OwnershipRefused");
    EXPECT_EQ(WriteOwned(p, OwnedList({{"zz", "0"}})).status, 200);

    AddCoin(p, 100);
    Purchase(p, "c", 100);
    // Bought but not granted: still not the player's.
    EXPECT_EQ(WriteOwned(p, OwnedList({{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "0"}})).Code(),
              "OwnershipRefused");
    Grant(p, "c", "Cy");
    // The same text that was refused before the purchase and again before the grant is now
    // accepted.
    auto ok = WriteOwned(p, OwnedList({{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "0"}}));
    EXPECT_EQ(ok.status, 200) << ok.body.dump();
    // Granted to p is not granted to anyone else.
    EXPECT_EQ(WriteOwned(NewPlayer(), OwnedList({{"c", "1"}})).Code(), "OwnershipRefused");
}

TEST_P(CharactersApi, AnUnreadableOwnedListIsRefused) {
    Player p = NewPlayer();
    // The cases go one level deeper each time: not JSON, not an object, a list that is not an
    // array, an entry without an id, and a flag that is not a digit. They give 400 as unreadable
    // input, unlike the 403 for a readable but false claim.
    for (const char* text : {"not json", "[]", R"({"list":5})", R"({"list":[{"isOwned":"1"}]})",
                             R"({"list":[{"id":"a","isOwned":"yes"}]})"}) {
        auto a = WriteOwned(p, text);
        EXPECT_EQ(a.status, 400) << text;
        EXPECT_EQ(a.Code(), "InvalidField") << text;
    }
    // Integer flags read as the quoted digits do.
    EXPECT_EQ(WriteOwned(p, R"({"list":[{"id":"a","isOwned":1},{"id":"c","isOwned":0}]})").status, 200);
    // The refusal proves that an integer 1 is read as a claim; a flag that was skipped would have
    // let the list through.
    EXPECT_EQ(WriteOwned(p, R"({"list":[{"id":"c","isOwned":1}]})").Code(), "OwnershipRefused");
}

}  // namespace bs::test
