/*
 * Puts the storage interface through the same tests on SQLite and on PostgreSQL, the latter only
 * where a test database is available. Work goes through Write and Read, which hand a transaction
 * to a callback; a callback that throws in Write must leave no trace. The tests cover migrations,
 * including several instances at once, as well as concurrent writers, constraint errors and the
 * values that come back. One migration test goes on to the account code, and the backup test at
 * the end is for SQLite alone.
 */
#include <thread>

#include "services/backend/ApiError.h"
#include "services/backend/Schema.h"
#include "services/common/StoreError.h"
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

// The storage interface itself, on both stores.
class StoreApi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The skip leaves store null, which is how TearDown knows that there is nothing to drop.
        if (GetParam() == "postgres" && !PostgresAvailable()) GTEST_SKIP() << "BS_TEST_POSTGRES is not set";
        settings = TestSettings(GetParam(), dir).storage;
        store = Store::Open(settings);
    }
    void TearDown() override {
        if (!store) return;
        // This store is closed before another one drops the schema it was working in.
        store.reset();
        if (GetParam() == "postgres") {
            auto s = settings;
            // The cleaning store is opened without the schema name, so that it doesn't work in the
            // very schema it drops.
            s.postgresSchema.clear();
            Store::Open(s)->Write(
                [&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + settings.postgresSchema + "\" CASCADE"); });
        }
    }
    // The table name is pasted into the statement because SQL can't bind a name as a parameter;
    // pass only fixed names.
    int64_t Count(const char* table) {
        int64_t n = 0;
        store->Read(
            [&](StoreTx& tx) { n = tx.QueryOne(std::string("SELECT COUNT(*) FROM ") + table)->Int(0); });
        return n;
    }
    TempDir dir;
    StoreSettings settings;
    std::unique_ptr<Store> store;
};
INSTANTIATE_TEST_SUITE_P(Stores, StoreApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(StoreApi, MigrationsRunOnceInOrder) {
    std::vector<Migration> v = {{1, "one", "CREATE TABLE a (x BIGINT)"},
                                {2, "two", "CREATE TABLE b (y BIGINT)"}};
    // Migrate returns the version the store has reached, not the number of migrations it ran, so
    // the repeated call gives 2 again.
    EXPECT_EQ(store->Migrate(v), 2);
    EXPECT_EQ(store->Migrate(v), 2);  // nothing runs twice
    v.push_back({3, "three", "ALTER TABLE a ADD COLUMN z BIGINT"});
    EXPECT_EQ(store->Migrate(v), 3);
    // Fills column z, which exists only if the third migration really ran and wasn't just
    // recorded.
    store->Write([](StoreTx& tx) { tx.Exec("INSERT INTO a (x, z) VALUES ($1, $2)", {1, 2}); });
    EXPECT_EQ(Count("a"), 1);
}

TEST_P(StoreApi, AFailingMigrationLeavesTheVersionWhereItWas) {
    EXPECT_EQ(store->Migrate({{1, "one", "CREATE TABLE a (x BIGINT)"}}), 1);
    // The second migration creates table a again and so fails. The version must stay at 1, or a
    // corrected migration 2 would later be passed over.
    EXPECT_ANY_THROW(
        store->Migrate({{1, "one", "CREATE TABLE a (x BIGINT)"}, {2, "bad", "CREATE TABLE a (x BIGINT)"}}));
    EXPECT_EQ(store->SchemaVersion(), 1);
}

TEST_P(StoreApi, AWriteThatThrowsLeavesNothingAndOthersBesideItAllCommit) {
    store->Write([](StoreTx& tx) { tx.Script("CREATE TABLE t (id BIGINT PRIMARY KEY, v TEXT NOT NULL)"); });
    // Many writers at once, so that the SQLite writer groups them; every third one throws
    // after its insert, and a few break a constraint.
    std::vector<std::thread> threads;
    std::atomic<int> thrown{0};
    for (int i = 0; i < 60; ++i)
        threads.emplace_back([&, i] {
            try {
                store->Write([&](StoreTx& tx) {
                    tx.Exec("INSERT INTO t (id, v) VALUES ($1, $2)", {i, "x"});
                    // Thrown after the insert, so the row is already in the transaction and has to
                    // be taken back.
                    if (i % 3 == 0) throw std::runtime_error("refused");
                    // The second insert repeats the id and breaks the primary key. The first
                    // insert of the same callback must vanish with it.
                    if (i % 10 == 1) tx.Exec("INSERT INTO t (id, v) VALUES ($1, $2)", {i, "duplicate"});
                });
            } catch (const std::runtime_error&) {
                // Counts both kinds of failure, so a constraint error has to be catchable as a
                // runtime_error for the totals to agree.
                ++thrown;
            }
        });
    for (auto& t : threads) t.join();
    int expectedCommitted = 0;
    // Of the 60 writers, 20 have a multiple of 3 and throw. Of 1, 11, 21, 31, 41 and 51, two are
    // multiples of 3 already, so four more fail. That leaves 36 rows and 24 failures.
    for (int i = 0; i < 60; ++i) expectedCommitted += !(i % 3 == 0 || i % 10 == 1);
    EXPECT_EQ(Count("t"), expectedCommitted);
    EXPECT_EQ(thrown, 60 - expectedCommitted);
    store->Read([&](StoreTx& tx) {
        // One row of each kind of failure: 3 threw by itself and 11 broke the constraint.
        EXPECT_TRUE(tx.Query("SELECT id FROM t WHERE id = 3 OR id = 11").empty());
        EXPECT_EQ(tx.QueryOne("SELECT v FROM t WHERE id = 2")->Text(0), "x");
    });
}

TEST_P(StoreApi, ConstraintViolationsAreReportedAsSuch) {
    store->Write(
        [](StoreTx& tx) { tx.Script("CREATE TABLE u (id BIGINT PRIMARY KEY, n BIGINT CHECK (n >= 0))"); });
    store->Write([](StoreTx& tx) { tx.Exec("INSERT INTO u (id, n) VALUES (1, 1)"); });
    // The first statement repeats a primary key and the second breaks the CHECK; both must be
    // reported as the same kind on either store.
    for (const char* sql : {"INSERT INTO u (id, n) VALUES (1, 5)", "UPDATE u SET n = -1 WHERE id = 1"}) {
        try {
            store->Write([&](StoreTx& tx) { tx.Exec(sql); });
            ADD_FAILURE() << sql;
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind, StoreError::Kind::Constraint) << sql << ": " << e.what();
        }
    }
    // The row keeps its first value, so neither the 5 nor the -1 got through.
    store->Read([&](StoreTx& tx) { EXPECT_EQ(tx.QueryOne("SELECT n FROM u WHERE id = 1")->Int(0), 1); });
}

TEST_P(StoreApi, ValuesKeepTheirKinds) {
    store->Write([](StoreTx& tx) { tx.Script("CREATE TABLE k (a BIGINT, b TEXT, c TEXT)"); });
    store->Write([](StoreTx& tx) {
        // The number is -(2^53 + 1), which a double can't hold, so a detour through floating point
        // would show. The text has quotes and a $1 that must not be taken for SQL, and the empty
        // StoreValue must come back as null.
        tx.Exec("INSERT INTO k (a, b, c) VALUES ($1, $2, $3)",
                {int64_t(-9007199254740993LL), "ünï \"q\" $1", StoreValue()});
    });
    store->Read([&](StoreTx& tx) {
        auto row = tx.QueryOne("SELECT a, b, c FROM k");
        EXPECT_EQ(row->Int(0), -9007199254740993LL);
        EXPECT_EQ(row->Text(1), "ünï \"q\" $1");
        EXPECT_TRUE(row->IsNull(2));
    });
}

TEST_P(StoreApi, StoresMigratingAFreshStoreAtOnceTakeTurns) {
    // Instances of a rolling deploy start together on a store no one has made yet.
    StoreSettings fresh = settings;
    // The fixture's own store is already open, so the race needs a schema or a file that nothing
    // has touched.
    if (GetParam() == "postgres")
        fresh.postgresSchema = settings.postgresSchema + "_fresh";
    else
        fresh.sqlitePath = (dir.path / "fresh.sqlite").string();
    const auto migrations = Schema::Migrations(store->GetDialect());
    constexpr int instances = 4;
    // Each thread writes only its own element here and in errors, and the test reads them after
    // the joins, so no lock is needed.
    std::vector<int> versions(instances, 0);
    std::vector<std::string> errors(instances);
    // Holds the threads back until all have been created, so that their opens and migrations
    // overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            try {
                versions[i] = Store::Open(fresh)->Migrate(migrations);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    go = true;
    for (auto& t : threads) t.join();
    for (int i = 0; i < instances; ++i) {
        EXPECT_EQ(errors[i], "") << "instance " << i;
        EXPECT_EQ(versions[i], migrations.back().version) << "instance " << i;
    }
    auto check = Store::Open(fresh);
    check->Read([&](StoreTx& tx) {
        // One row for each migration: had two instances run the same one, or one been missed, the
        // count would differ.
        EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM schema_migrations")->Int(0),
                  static_cast<int64_t>(migrations.size()));
    });
    check.reset();
    // TearDown drops only the fixture's schema, so the extra one is dropped here, after the store
    // using it was closed.
    if (GetParam() == "postgres") {
        auto s = settings;
        s.postgresSchema.clear();
        Store::Open(s)->Write(
            [&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + fresh.postgresSchema + "\" CASCADE"); });
    }
}

TEST_P(StoreApi, StoredNamesKeepTheirTextAndTakeTheFoldedKeys) {
    const auto migrations = Schema::Migrations(store->GetDialect());
    // Applies only the first migration, so that rows can be written in the old form before the
    // later ones convert them.
    ASSERT_EQ(store->Migrate({migrations[0]}), 1);
    // As the first version stored them: the key was the name in ASCII lower case.
    struct Old {
        const char* id;
        const char* name;
        const char* key;
    } old[] = {{"P1", "Alice", "alice"},
               {"P2", "\uFF21\uFF4C\uFF49\uFF43\uFF45", "\uFF41\uFF4C\uFF49\uFF43\uFF45"},
               {"P3", "\uFF22\uFF25\uFF2E", "\uFF22\uFF25\uFF2E"}};
    store->Write([&](StoreTx& tx) {
        // Rising creation times make P1 the oldest, so Alice comes before the full-width name that
        // folds to the same key.
        int64_t at = 1;
        for (const auto& o : old) {
            tx.Exec("INSERT INTO players (id, created_at, display_name) VALUES ($1, $2, $3)",
                    {o.id, at++, o.name});
            tx.Exec("INSERT INTO display_names (name_key, player_id) VALUES ($1, $2)", {o.key, o.id});
        }
        // A player without a display name, used below to ask for names.
        tx.Exec("INSERT INTO players (id, created_at) VALUES ('P4', 9)");
    });
    EXPECT_EQ(store->Migrate(migrations), migrations.back().version);
    std::map<std::string, std::string> keys, names;
    store->Read([&](StoreTx& tx) {
        for (const auto& r : tx.Query("SELECT player_id, name_key FROM display_names"))
            keys[r.Text(0)] = r.Text(1);
        for (const auto& r : tx.Query("SELECT id, display_name FROM players")) names[r.Text(0)] = r.Text(1);
    });
    EXPECT_EQ(keys["P1"], "alice");
    EXPECT_EQ(keys["P2"], old[1].key);  // "alice" was Alice's first: the full-width one keeps its old key
    // The full-width capitals fold to "ben", which nobody held, so P3 gets the new key.
    EXPECT_EQ(keys["P3"], "ben");
    for (const auto& o : old) EXPECT_EQ(names[o.id], o.name);
    // New names meet the folded keys.
    ServerSettings serverSettings;
    BackendContext ctx{*store, serverSettings, SystemNowMs};
    // "Ben" meets the key of P3 and "ALICE" that of P1. The full-width spelling is refused as
    // well, whichever of the two Alice keys it meets.
    for (const char* taken : {"Ben", "ALICE", "\uFF41\uFF4C\uFF49\uFF43\uFF45"})
        EXPECT_THROW(Accounts::SetDisplayName(ctx, {"P4", std::nullopt}, taken), ApiError) << taken;
    // Only whole keys collide: "Benny" merely begins like "ben" and is accepted, with its spelling
    // kept.
    EXPECT_EQ(Accounts::SetDisplayName(ctx, {"P4", std::nullopt}, "Benny"), "Benny");
}

TEST(SqliteStore, BackupIsAConsistentCopyAndNeverOverwrites) {
    TempDir dir;
    StoreSettings s;
    s.sqlitePath = (dir.path / "live.sqlite").string();
    auto store = Store::Open(s);
    store->Write([](StoreTx& tx) { tx.Script("CREATE TABLE t (id BIGINT)"); });
    store->Write([](StoreTx& tx) { tx.Exec("INSERT INTO t (id) VALUES (1), (2)"); });
    auto copy = (dir.path / "copy.sqlite").string();
    store->Backup(copy);
    store->Write([](StoreTx& tx) { tx.Exec("INSERT INTO t (id) VALUES (3)"); });
    // A second backup to the same path must throw and not replace the first.
    EXPECT_THROW(store->Backup(copy), StoreError);
    StoreSettings c;
    c.sqlitePath = copy;
    // Still two rows: the third was inserted after the copy was made, and the refused second
    // backup didn't touch the file.
    Store::Open(c)->Read([](StoreTx& tx) { EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM t")->Int(0), 2); });
}

}  // namespace bs::test
