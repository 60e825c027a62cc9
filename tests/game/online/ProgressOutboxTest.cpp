/*
 * Checks that a player's progress survives a dead connection and a restart, and reaches the
 * backend in order and without counting twice. A real service host runs in a temporary folder, and
 * the game is an engine that can be thrown away and rebuilt on the same outbox file. Writes enter
 * through Add or Submit and are delivered as frames are stepped for the signed-in player; pointing
 * the client at a dead address holds them back. Results are read with separate HTTP requests, so
 * the checks see the backend's state and not the game's.
 */
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"
#include "online/BackendClient.h"
#include "online/HttpClient.h"
#include "online/ProgressOutbox.h"
#include "protocol/ExecuteFunction.h"
#include "protocol/GetPlayerInfo.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"

using namespace bs;

namespace {

namespace fs = std::filesystem;

// The real backend on a free loopback port and a game that can be quit and started again on one
// outbox file. The player signs in with a custom id of their own.
class OutboxTest : public ::testing::Test {
protected:
    // Nothing listens here: a backend that is down.
    static constexpr const char* downUrl = "http://127.0.0.1:9";

    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        // The random part keeps runs apart, including the host's data and the outbox file below
        // this folder.
        dir = fs::temp_directory_path() / ("bs-outbox-" + Crypto::RandomHex(6));
        fs::create_directories(dir / "content" / "backend");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the host starts.
        std::ofstream(dir / "content" / "characters.json")
            << R"({"list":[{"name":"Ada","id":"a","isOwned":1}]})";
        std::ofstream(dir / "content" / "backend" / "store.json") << R"({"prices":{}})";
        host =
            std::make_unique<ServiceHost>(ServerSettings::LocalDev(dir.string(), (dir / "content").string()),
                                          ServiceHost::Roles{true, false});
        // Has to come before StartGame, which takes the backend's URL from the host.
        host->Start();
        customId = "outbox-test-player-" + Crypto::RandomHex(4);
        StartGame();
    }
    void TearDown() override {
        // The game goes before the host it talks to, and the folder last, when both are done with
        // their files. Passing an error code keeps remove_all from throwing over a leftover file.
        engine.reset();
        host->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A new game process, as far as the outbox can tell: a new engine on the same file.
    void StartGame() {
        // The old engine is destroyed before the new one exists, so two games never work on the
        // file at once.
        engine.reset();
        engine = std::make_unique<Engine>();
        // The URL belongs to the engine's client, so a restart also ends a test's use of downUrl.
        // The new game is not signed in, and a test that expects delivery must call SignIn again.
        client().SetBaseUrl(host->BackendUrl());
        std::string error;
        ASSERT_TRUE(outbox().Open(file(), error)) << error;
    }
    Engine& game() { return *engine; }
    // Looked up anew on each call, so it follows the current engine. Do not keep the reference
    // across StartGame, which destroys the engine behind it.
    BackendClient& client() { return BackendClient::Of(*engine); }
    ProgressOutbox& outbox() { return ProgressOutbox::Of(*engine); }
    fs::path file() const { return dir / "game" / "outbox.sqlite"; }

    template <class F>
    bool StepUntil(F done, int frames = 5000) {
        // The limit counts frames, not time; with a 1 ms pause the default 5000 frames last at
        // least 5 s.
        for (int i = 0; i < frames && !done(); ++i) {
            engine->Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void Steps(int frames) {
        // A condition that never holds makes StepUntil use up all the frames.
        StepUntil([] { return false; }, frames);
    }

    void SignIn() {
        bool done = false;
        client().LoginWithCustomId(
            customId, true, [&](const LoginAnswer&) { done = true; },
            [&](const ErrorReport& e) { FAIL() << e.Report(); });
        ASSERT_TRUE(StepUntil([&] { return done; }));
    }
    // Also true when nothing was ever added or when a write was refused, so add the writes first
    // and check the outcome separately.
    bool Delivered() { return outbox().Pending(client().PlayerId()).empty(); }

    // What the backend holds, read straight from it.
    GetPlayerInfo::Answer Stored() {
        // Signs in on its own, because the read needs a session ticket in its Authorization
        // header. The game's client is not involved, so this works even while that one points at
        // downUrl.
        HttpRequest login;
        login.method = "POST";
        login.url = host->BackendUrl() + CustomLogin::path;
        login.body = CustomLogin::Request{customId, false}.ToJson().dump();
        const auto ticket = LoginAnswer::FromJson(nlohmann::json::parse(HttpClient::Perform(login).body));
        HttpRequest read = login;
        read.url = host->BackendUrl() + GetPlayerInfo::path;
        read.headers = {{"Authorization", "Bearer " + ticket.sessionTicket}};
        GetPlayerInfo::Request q;
        q.currencies = true;
        q.statistics = true;
        q.keys = {"levelPlayer"};
        read.body = q.ToJson().dump();
        return GetPlayerInfo::Answer::FromJson(nlohmann::json::parse(HttpClient::Perform(read).body));
    }
    int64_t StoredCoins() { return Stored().currencies["CO"]; }
    // An empty result tells a rating never stored from a stored 0.
    std::optional<int64_t> StoredRating() {
        // The loop binds to a member of the temporary answer, which keeps the whole answer alive
        // until the loop ends.
        for (const auto& s : Stored().statistics)
            if (s.name == "ELO Ranking") return s.value;
        return std::nullopt;
    }

    fs::path dir;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<Engine> engine;
    std::string customId;
};

TEST_F(OutboxTest, WritesOfAGameThatQuitBeforeTheAnswerGoAtTheNextStartInOrderAndOnce) {
    SignIn();
    const std::string player = client().PlayerId();
    // Done after signing in, so the outbox knows whose writes to send but cannot get them through.
    client().SetBaseUrl(downUrl);
    const auto ids = outbox().Add(
        player, {ProgressOutbox::AddCoin(30),
                 ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", 77}}),
                 ProgressOutbox::PlayerData({{"levelPlayer", "4"}}), ProgressOutbox::AddCoin(12)});
    ASSERT_EQ(ids.size(), 4u);
    // Waits until delivery has been tried and has failed, so the four writes below are ones that
    // outlived an attempt.
    ASSERT_TRUE(StepUntil([&] { return outbox().Stalled(); }));
    const auto waiting = outbox().Pending(player);
    ASSERT_EQ(waiting.size(), 4u);
    EXPECT_FALSE(waiting[0].key.empty());
    // Two credits are two separate events. With a shared key the 12 would pass for a repeat of the
    // 30.
    EXPECT_NE(waiting[0].key, waiting[3].key);
    EXPECT_TRUE(waiting[2].key.empty()) << "player data sets values and goes without a key";

    // The first credit did reach the backend, whose answer the game never read: it is sent
    // again at the next start with the same key, and counts once.
    HttpRequest first;
    first.method = "POST";
    first.url = host->BackendUrl() + waiting[0].path;
    first.body = waiting[0].body;
    {
        HttpRequest login = first;
        login.url = host->BackendUrl() + CustomLogin::path;
        login.body = CustomLogin::Request{customId, false}.ToJson().dump();
        const auto ticket = LoginAnswer::FromJson(nlohmann::json::parse(HttpClient::Perform(login).body));
        first.headers = {{"Authorization", "Bearer " + ticket.sessionTicket},
                         {"Idempotency-Key", waiting[0].key}};
    }
    ASSERT_EQ(HttpClient::Perform(first).status, 200);
    EXPECT_EQ(StoredCoins(), 30);

    StartGame();
    // The credit the backend already holds still waits too, since the game never got its answer.
    EXPECT_EQ(outbox().Pending(player).size(), 4u);
    SignIn();
    ASSERT_TRUE(StepUntil([&] { return Delivered(); }));
    // 30 + 12 = 42. Had the resent credit counted again, the sum would be 72.
    EXPECT_EQ(StoredCoins(), 42);
    EXPECT_EQ(StoredRating(), std::optional<int64_t>(77));
    EXPECT_EQ(Stored().data.at("levelPlayer"), "4");
    EXPECT_FALSE(outbox().Stalled());
}

TEST_F(OutboxTest, ARefusedWriteIsRemovedAndTheNextOneGoes) {
    SignIn();
    // Empty until the callback runs, so a write never reported differs from one reported as
    // refused.
    std::optional<bool> firstTaken, secondTaken;
    nlohmann::json refusal;
    // The backend refuses a credit of nothing: sending it again would change nothing.
    const auto ids =
        outbox().Add(client().PlayerId(), {ProgressOutbox::AddCoin(0), ProgressOutbox::AddCoin(5)});
    ASSERT_EQ(ids.size(), 2u);
    // Registered before any frame is stepped, so the answer cannot arrive ahead of its listener.
    // The ids follow the order of the writes passed to Add.
    outbox().WhenDelivered(ids[0], [&](bool taken, const nlohmann::json& answer) {
        firstTaken = taken;
        refusal = answer;
    });
    outbox().WhenDelivered(ids[1], [&](bool taken, const nlohmann::json&) { secondTaken = taken; });
    ASSERT_TRUE(StepUntil([&] { return Delivered(); }));
    EXPECT_EQ(firstTaken, std::optional<bool>(false));
    EXPECT_EQ(secondTaken, std::optional<bool>(true));
    ErrorReport error;
    ASSERT_TRUE(ErrorReport::FromJson(refusal, error)) << refusal.dump();
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(StoredCoins(), 5);
}

TEST_F(OutboxTest, OnlyTheSignedInPlayersWritesGoAndTheMenuCountsWhatWaits) {
    SignIn();
    // If these went out in the signed-in player's session, the 500 would show up in that player's
    // coins.
    outbox().Add("someone-else", {ProgressOutbox::AddCoin(500),
                                  ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", 9}})});
    ASSERT_TRUE(StepUntil([&] { return outbox().Pending("someone-else").size() == 2u; }));
    // Nothing signals a write that is held back, so the outbox gets 50 frames in which it could
    // wrongly send it.
    Steps(50);
    EXPECT_EQ(outbox().Pending("someone-else").size(), 2u);
    EXPECT_EQ(StoredCoins(), 0);

    // What waits, as the numbers count it: the credits added up, the latest value of each data
    // key and the latest rating.
    const std::string p = "waiting-player";
    outbox().Add(p, {ProgressOutbox::PlayerData({{"levelPlayer", "3"}, {"expPlayerCurr", "40"}}),
                     ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", 40}}),
                     ProgressOutbox::AddCoin(75), ProgressOutbox::PlayerData({{"levelPlayer", "4"}}),
                     ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", -5}}),
                     ProgressOutbox::AddCoin(100)});
    // The count covers all six writes, while the values are merged: 75 + 100 gives 175 coins,
    // level 4 replaces 3, and the experience of 40 stays because the later data write does not
    // name it. The rating is the latest, -5, and not the higher 40.
    const ProgressOutbox::Owed owed = outbox().OwedTo(p);
    EXPECT_EQ(owed.writes, 6u);
    EXPECT_EQ(owed.coins, 175);
    EXPECT_EQ(owed.data.at("levelPlayer"), "4");
    EXPECT_EQ(owed.data.at("expPlayerCurr"), "40");
    EXPECT_EQ(owed.rank, std::optional<int64_t>(-5));
    EXPECT_EQ(outbox().OwedTo(client().PlayerId()).writes, 0u);
}

TEST_F(OutboxTest, WhatWaitedInMemoryMovesIntoTheFileWhenItOpens) {
    engine.reset();
    // Built by hand, because StartGame would open the file at once and leave no time in which a
    // write waits in memory.
    engine = std::make_unique<Engine>();
    EXPECT_FALSE(outbox().Durable());
    outbox().Add("early-player", {ProgressOutbox::AddCoin(7)});
    std::string error;
    ASSERT_TRUE(outbox().Open(file(), error)) << error;
    EXPECT_TRUE(outbox().Durable());
    // The engine that held the write in memory is gone after this, so what Pending returns next
    // must come from the file.
    StartGame();
    const auto kept = outbox().Pending("early-player");
    // Exactly one entry, so the move into the file did not double the write.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].body.find("\"val\":7"), std::string::npos) << kept[0].body;
    EXPECT_EQ(outbox().OwedTo("early-player").coins, 7);
}

TEST_F(OutboxTest, AnUnwritableFolderSaysWhichFileAndKeepsTheWritesInMemory) {
    engine.reset();
    engine = std::make_unique<Engine>();
    fs::create_directories(dir / "blocked");
    // A plain file in the folder's place makes creating the folder fail whatever rights the test
    // runs with, which permission bits would not ensure.
    std::ofstream(dir / "blocked" / "game") << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(outbox().Open(dir / "blocked" / "game" / "outbox.sqlite", error));
    EXPECT_NE(error.find((dir / "blocked" / "game" / "outbox.sqlite").string()), std::string::npos) << error;
    EXPECT_FALSE(outbox().Durable());
    // A failed Open leaves the outbox usable: the write still gets its id and counts in what is
    // owed.
    EXPECT_EQ(outbox().Add("p", {ProgressOutbox::AddCoin(3)}).size(), 1u);
    EXPECT_EQ(outbox().OwedTo("p").coins, 3);
}

// The outcome a waiting player sees of their write: taken, saved for later (then taken once the
// backend is back), or refused.
TEST_F(OutboxTest, ASubmittedWriteSettlesTakenSavedOrRefused) {
    SignIn();
    std::vector<ProgressOutbox::Outcome> outcomes;
    // One submission can report more than once, so outcomes are collected in a list: a write saved
    // first and taken later adds two entries.
    auto record = [&](ProgressOutbox::Outcome o, const nlohmann::json&) { outcomes.push_back(o); };

    outbox().Submit(client().PlayerId(), {ProgressOutbox::AddCoin(10)}, record);
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector{ProgressOutbox::Outcome::Accepted});

    outcomes.clear();
    client().SetBaseUrl(downUrl);
    outbox().Submit(client().PlayerId(), {ProgressOutbox::AddCoin(20)}, record);
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector{ProgressOutbox::Outcome::Saved});
    EXPECT_TRUE(outbox().Stalled());
    // Restoring the address is enough. The test submits nothing again, so the outbox must retry by
    // itself as frames pass.
    client().SetBaseUrl(host->BackendUrl());
    ASSERT_TRUE(StepUntil([&] { return outcomes.size() == 2u; }));
    EXPECT_EQ(outcomes[1], ProgressOutbox::Outcome::Accepted);
    // 10 from the first submission and 20 from the saved one, each counted once.
    EXPECT_EQ(StoredCoins(), 30);

    outcomes.clear();
    outbox().Submit(client().PlayerId(), {ProgressOutbox::AddCoin(-1)}, record);
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector{ProgressOutbox::Outcome::Refused});
    // A refusal is final, unlike Saved. These 30 frames would show a second outcome if the write
    // were tried again.
    Steps(30);
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(StoredCoins(), 30);
}

}  // namespace
