/*
 * Checks stored player data, the separation between players and the rules for display names
 * through the HTTP API. Most tests write with one player's ticket and read back with Info, so they
 * see what was kept and not only what was answered. Display names must also be unique across
 * players, compared in a folded form rather than as typed. One test races many renames and then
 * looks into the store to see that the name index and the profile agree.
 */
#include <thread>

#include "services/backend/DisplayName.h"
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class PlayerDataApi : public BackendTest {};
BS_BACKEND_TEST_SUITE(PlayerDataApi);

TEST_P(PlayerDataApi, CombinedInfoAnswersNameBalanceRequestedKeysAndStatistics) {
    Player p = NewPlayer();
    // The key extra is stored but not asked for below, while isDoneVote and expPlayerCurr are
    // asked for but never stored. The answer must leave out all three.
    ASSERT_EQ(Call("/v1/player/data", {{"data", {{"songID", "2"}, {"levelPlayer", "4"}, {"extra", "x"}}}}, p)
                  .status,
              200);
    ASSERT_EQ(Call("/v1/player/display-name", {{"displayName", "Dancer One"}}, p).status, 200);
    ASSERT_EQ(AddCoin(p, 75).status, 200);
    ASSERT_EQ(Function(p, "updateELORank", {{"Rank", 1234}}).status, 200);

    auto info = Info(p, {"isDoneVote", "songID", "levelPlayer", "expPlayerCurr"});
    ASSERT_EQ(info.status, 200) << info.body.dump();
    EXPECT_EQ(info.body["displayName"], "Dancer One");
    EXPECT_EQ(info.body["currencies"]["CO"], 75);
    EXPECT_EQ(info.body["data"],
              (json{{"songID", "2"}, {"levelPlayer", "4"}}));  // only keys asked for that exist
    ASSERT_EQ(info.body["statistics"].size(), 1u);
    EXPECT_EQ(info.body["statistics"][0]["name"], "ELO Ranking");
    EXPECT_EQ(info.body["statistics"][0]["value"], 1234);
}

TEST_P(PlayerDataApi, LaterWritesReplaceEarlierValues) {
    Player p = NewPlayer();
    Call("/v1/player/data", {{"data", {{"charaID", "0"}}}}, p);
    Call("/v1/player/data", {{"data", {{"charaID", "3"}}}}, p);
    // Data values are strings, so the number-like 3 comes back as text.
    EXPECT_EQ(Info(p, {"charaID"}).body["data"]["charaID"], "3");
}

TEST_P(PlayerDataApi, ATicketReachesOnlyItsOwnPlayersData) {
    Player alice = NewPlayer();
    Player bob = NewPlayer();
    Call("/v1/player/data", {{"data", {{"levelPlayer", "9"}}}}, alice);
    AddCoin(alice, 500);

    // Naming another player in the body is refused, not obeyed.
    auto peek = Call("/v1/player/info", {{"playerId", alice.id}, {"keys", {"levelPlayer"}}}, bob);
    EXPECT_EQ(peek.status, 403);
    EXPECT_EQ(peek.Code(), "Forbidden");
    // Bob's own view shows none of Alice's data.
    auto own = Info(bob, {"levelPlayer"});
    EXPECT_TRUE(own.body["data"].empty());
    EXPECT_EQ(own.body["currencies"]["CO"], 0);
    // Bob's writes, coins and purchases land on Bob; an extra playerId field changes nothing.
    Call("/v1/player/data", {{"playerId", alice.id}, {"data", {{"levelPlayer", "1"}}}}, bob);
    // The foreign playerId sits inside the function's parameters here, and the 7 coins still go to
    // the owner of the ticket.
    Call("/v1/functions/execute",
         {{"functionName", "addCoin"}, {"functionParameter", {{"val", 7}, {"playerId", alice.id}}}}, bob);
    EXPECT_EQ(Info(alice, {"levelPlayer"}).body["data"]["levelPlayer"], "9");
    EXPECT_EQ(Balance(alice), 500);
    EXPECT_EQ(Balance(bob), 7);
    EXPECT_EQ(Info(bob, {"levelPlayer"}).body["data"]["levelPlayer"], "1");
    // Alice's purchase is no item of Bob's: he can neither grant nor revoke it.
    ASSERT_EQ(Purchase(alice, "c", 100).status, 200);
    // Bob's attempt comes before Alice's own grant: hers succeeding afterwards shows that his
    // refusal did not use up her purchase.
    EXPECT_EQ(Grant(bob, "c", "Cy").Code(), "ItemNotInInventory");
    EXPECT_EQ(Grant(alice, "c", "Cy").status, 200);
    EXPECT_EQ(Function(bob, "revokeItemPlayer", {{"itemID", "c"}}).Code(), "CharacterNotGranted");
    // Bob's list stays at two characters, which he has without buying anything in this test.
    EXPECT_EQ(Call("/v1/characters/list", json::object(), bob).body["characters"].size(), 2u);
    // Alice's own id in her request is fine.
    EXPECT_EQ(Call("/v1/player/info", {{"playerId", alice.id}, {"keys", json::array()}}, alice).status, 200);
}

TEST_P(PlayerDataApi, ARefusedWriteChangesNoKey) {
    Player p = NewPlayer();
    Call("/v1/player/data", {{"data", {{"levelPlayer", "2"}}}}, p);
    // The list claims character c, which this player never bought.
    std::string claim = R"({"list":[{"id":"a", "isOwned":"1"},{"id":"c", "isOwned":"1"}]})";
    // An allowed change travels with the refused one. The request is all or nothing, so
    // levelPlayer must stay at 2 and not become 50.
    auto a = Call("/v1/player/data", {{"data", {{"levelPlayer", "50"}, {"ListOwnedChara", claim}}}}, p);
    EXPECT_EQ(a.status, 403);
    auto info = Info(p, {"levelPlayer", "ListOwnedChara"});
    // Comparing the whole object also proves that ListOwnedChara was not stored.
    EXPECT_EQ(info.body["data"], (json{{"levelPlayer", "2"}}));
}

class DisplayNameApi : public BackendTest {};
BS_BACKEND_TEST_SUITE(DisplayNameApi);

TEST_P(DisplayNameApi, LengthAndContentRules) {
    // Accepted lengths run from 3 to 25, counted in characters and not bytes: 25 umlauts take 50
    // bytes and pass, while 26 characters fail. A name of spaces alone fails although its length
    // fits. Control, format and separator characters are refused wherever they stand.
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"ab", false},
        {"abc", true},
        {"Zoë", true},  // 3 characters, 4 bytes
        {std::string(25, 'x'), true},
        {std::string(26, 'x'), false},
        {"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜä", true},  // 25 two-byte characters
        {"ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäö", false},
        {"line\nbreak", false},
        {" padded ", true},    // sent as typed, kept as typed
        {"\u0085abc", false},  // C1 controls: next line, control sequence introducer
        {"ab\u009Bc", false},
        {"\u00A0\u00A0\u00A0", false},        // only no-break spaces
        {"\u3000\u3000\u3000\u3000", false},  // only ideographic spaces
        {"ab\u200Bcd", false},                // a zero-width space (a format character)
        {"Rin\u2028Tanaka", false},           // a line separator
        {"\u00A0Rin\u3000", true},            // spaces around a name are no name of their own
        {"日本語の名前", true},               // 6 characters, 18 bytes
    };
    for (const auto& c : cases) {
        // A new player for each case starts without a name, so a refused name must leave it empty.
        // Earlier players keep theirs, so accepted names in the table must differ from one another
        // even after folding, or a later case would fail as taken.
        Player p = NewPlayer();
        auto a = Call("/v1/player/display-name", {{"displayName", c.name}}, p);
        if (c.ok) {
            EXPECT_EQ(a.status, 200) << "[" << c.name << "] " << a.body.dump();
            EXPECT_EQ(a.body["displayName"], c.name);
            EXPECT_EQ(Info(p).body["displayName"], c.name);
        } else {
            EXPECT_EQ(a.status, 400) << "[" << c.name << "]";
            EXPECT_EQ(a.Code(), "NameInvalid") << "[" << c.name << "]";
            EXPECT_NE(a.Report().find("Update display name failed"), std::string::npos);
            EXPECT_EQ(Info(p).body["displayName"], "");
        }
    }
}

TEST_P(DisplayNameApi, TextThatIsNotUtf8IsRefusedAsUnreadable) {
    Player p = NewPlayer();
    // The bytes ff and fe never occur in UTF-8. The body is sent as raw text because the JSON
    // library throws when it serializes such a string. The request already fails at parsing, so
    // the code is MalformedRequest and not NameInvalid.
    auto a = api->PostRaw("/v1/player/display-name", "{\"displayName\":\"bad\xff\xfe\"}", p.ticket);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.Code(), "MalformedRequest");
    EXPECT_EQ(Info(p).body["displayName"], "");
}

TEST_P(DisplayNameApi, ANameTakenByAnotherPlayerIsRefusedRegardlessOfCase) {
    Player a = NewPlayer();
    Player b = NewPlayer();
    ASSERT_EQ(Call("/v1/player/display-name", {{"displayName", "Groove"}}, a).status, 200);
    auto taken = Call("/v1/player/display-name", {{"displayName", "gROOVE"}}, b);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.Code(), "NameTaken");
    // The report quotes the name as this player typed it, not as the holder spelled it.
    EXPECT_NE(taken.Report().find("gROOVE"), std::string::npos);
    // The holder may set it again or change its case; a renamed player frees the old name.
    EXPECT_EQ(Call("/v1/player/display-name", {{"displayName", "GROOVE"}}, a).status, 200);
    // This rename has to come before the next call: as long as the first player holds any spelling
    // of groove, the second would get a 409.
    EXPECT_EQ(Call("/v1/player/display-name", {{"displayName", "Other"}}, a).status, 200);
    EXPECT_EQ(Call("/v1/player/display-name", {{"displayName", "Groove"}}, b).status, 200);
}

// Names are compared after width, case and outer spaces are evened out, so the spellings below all
// collide with alice. Each attempt comes from a new player, since the holder may respell the name
// freely.
TEST_P(DisplayNameApi, NamesThatReadTheSameAreOneName) {
    Player holder = NewPlayer();
    ASSERT_EQ(Call("/v1/player/display-name", {{"displayName", "alice"}}, holder).status, 200);
    for (const char* same : {"\uFF21\uFF4C\uFF49\uFF43\uFF45",  // full-width Ａｌｉｃｅ
                             "ALICE", " alice\u00A0"}) {
        auto a = Call("/v1/player/display-name", {{"displayName", same}}, NewPlayer());
        EXPECT_EQ(a.status, 409) << same;
        EXPECT_EQ(a.Code(), "NameTaken") << same;
    }
    // The ligature ﬁ is the two letters f and i.
    Player fish = NewPlayer();
    // The ligature name folds to fish, and so does FISH, which is therefore taken.
    ASSERT_EQ(Call("/v1/player/display-name", {{"displayName", "\uFB01sh"}}, fish).status, 200);
    EXPECT_EQ(Call("/v1/player/display-name", {{"displayName", "FISH"}}, NewPlayer()).Code(), "NameTaken");
}

TEST_P(DisplayNameApi, OnePlayerSettingManyNamesAtOnceEndsWithOneOfThem) {
    Player p = NewPlayer();
    std::vector<std::thread> threads;
    // One slot for each thread, allocated up front, lets them write without a lock.
    std::vector<int> statuses(50, 0);
    std::atomic<bool> go{false};
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&, i] {
            Api client(host->BackendUrl());
            while (!go) std::this_thread::yield();
            // The names differ from thread to thread, so no call can fail because of another's
            // name. They compete only for this player's single entry.
            statuses[i] =
                client
                    .Post("/v1/player/display-name", {{"displayName", "Name" + std::to_string(i)}}, p.ticket)
                    .status;
        });
    go = true;
    for (auto& t : threads) t.join();
    // Every rename must succeed; which one is applied last is left open, so the test asks for the
    // shown name instead of expecting a certain one.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(statuses[i], 200) << "Name" << i;
    std::string shown = Info(p).body["displayName"];
    // The 49 names that lost must have been released, leaving one row. Its key must belong to the
    // shown name: otherwise the profile would show one name while the index reserved another.
    host->GetStore()->Read([&](StoreTx& tx) {
        auto rows = tx.Query("SELECT name_key FROM display_names WHERE player_id = $1", {p.id});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(0), DisplayName::Key(shown));
    });
}

TEST_P(DisplayNameApi, TheCustomIdsMinimumCountsCharacters) {
    // 16 bytes but 8 characters: shorter than the 16 characters a credential needs.
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "\u00FC";
    auto a = api->Post("/v1/login/custom", {{"customId", eight}, {"createAccount", true}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.Code(), "InvalidField");
    // Sixteen characters in 32 bytes meet the minimum exactly and are accepted.
    std::string sixteen = eight + eight;
    EXPECT_EQ(api->Post("/v1/login/custom", {{"customId", sixteen}, {"createAccount", true}}).status, 200);
}

}  // namespace bs::test
