/*
 * Runs the game's backend client against a real backend over loopback HTTP, with an engine stepped
 * by hand. A call only starts a request; its answer comes through one of two callbacks inside a
 * later engine frame, so a test starts a call, steps frames until a callback has run and then
 * checks what it brought. Most tests sign in first, since the backend ties coins, items and
 * characters to a player. Each test gets its own data directory, so accounts and balances start
 * afresh. For the lost answer, a small proxy sits between client and backend.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "online/BackendClient.h"
#include "services/backend/BackendService.h"
#include "services/backend/Coupons.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"

using namespace bs;

namespace {

// The real backend on a free loopback port, a test engine and the game's client pointed at it.
class BackendClientTest : public ::testing::Test {
protected:
    // Content is written before the host is given its directory, and the address is asked for
    // after Start, once the host has its port.
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = std::filesystem::temp_directory_path() / ("bs-client-" + Crypto::RandomHex(6));
        std::filesystem::create_directories(dir / "content" / "backend");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the host can read it.
        std::ofstream(dir / "content" / "characters.json")
            << R"({"list":[{"name":"Ada","id":"a","isOwned":1},{"name":"Cy","id":"c","isOwned":0}]})";
        std::ofstream(dir / "content" / "backend" / "store.json") << R"({"prices":{"c":100}})";
        ServerSettings s = ServerSettings::LocalDev(dir.string(), (dir / "content").string());
        host = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, true});
        host->Start();
        client = &BackendClient::Of(engine);
        client->SetBaseUrl(host->BackendUrl());
        // SetUp runs on the same thread as the test body, which is the one that steps the engine.
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        // The host stops before its directory is deleted from under it.
        host->Stop();
        // With an error_code, a failed deletion is reported there and does not throw out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Steps frames until done() holds; the frames take no game time worth speaking of.
    template <class F>
    void StepUntil(F done) {
        // Bounded, so an answer that never comes fails the test after 5000 rounds of at least 1 ms
        // each, about five seconds or more, and does not hang it.
        for (int i = 0; i < 5000 && !done(); ++i) {
            engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A fatal assertion leaves only this helper; the caller carries on, which is why Await
        // checks the count again itself.
        ASSERT_TRUE(done());
    }

    // One call, waited for: answers its success value or its failure report.
    template <class Op, class Start>
    std::pair<std::optional<typename Op::Answer>, std::optional<ErrorReport>> Await(Start start) {
        std::optional<typename Op::Answer> ok;
        std::optional<ErrorReport> failed;
        // A count and not a flag, so that a callback run twice, or both callbacks run, is noticed.
        int calls = 0;
        start(
            [&](const typename Op::Answer& a) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                // Answers must be delivered from within the engine's step, where game code may
                // touch nodes, and not straight from a network thread.
                EXPECT_TRUE(engine.InFrame());
                ok = a;
                ++calls;
            },
            [&](const ErrorReport& e) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                EXPECT_TRUE(engine.InFrame());
                failed = e;
                ++calls;
            });
        StepUntil([&] { return calls > 0; });
        // One more frame gives a surplus callback the chance to show itself before the count is
        // checked.
        engine.Step(1.0 / 60);
        EXPECT_EQ(calls, 1);
        return {ok, failed};
    }

    // Every test has a fresh backend, so the fixed id makes a new account each time. The balance
    // starts at 0.
    void SignIn() {
        auto [ok, failed] = Await<CustomLogin>(
            [&](auto s, auto f) { client->LoginWithCustomId("client-test-install-0001", true, s, f); });
        ASSERT_TRUE(ok);
    }

    std::filesystem::path dir;
    std::unique_ptr<ServiceHost> host;
    Engine engine;
    BackendClient* client = nullptr;
    std::thread::id mainThread;
};

TEST_F(BackendClientTest, LoginKeepsTheTicketForLaterCalls) {
    EXPECT_FALSE(client->SignedIn());
    auto [ok, failed] = Await<CustomLogin>(
        [&](auto s, auto f) { client->LoginWithCustomId("client-test-install-0001", true, s, f); });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->newlyCreated);
    EXPECT_TRUE(client->SignedIn());
    EXPECT_EQ(client->PlayerId(), ok->playerId);
    auto [info, infoFailed] = Await<GetPlayerInfo>([&](auto s, auto f) {
        GetPlayerInfo::Request q;
        q.keys = {"isDoneVote", "songID"};
        client->GetPlayerInfo(q, s, f);
    });
    // The streamed report is evaluated only when the assertion fails, so the empty infoFailed of a
    // good call is not touched.
    ASSERT_TRUE(info) << infoFailed->Report();
    EXPECT_EQ(info->playerId, ok->playerId);
    EXPECT_EQ(info->currencies.at("CO"), 0);
}

// The steps build on each other: the name appears on the leaderboard, the coins pay for the
// purchase, and the grant comes after the purchase.
TEST_F(BackendClientTest, EveryOperationOfTheShopAndProfileChains) {
    SignIn();
    auto name =
        Await<UpdateDisplayName>([&](auto s, auto f) { client->UpdateDisplayName("Client Tester", s, f); });
    ASSERT_TRUE(name.first);
    EXPECT_EQ(name.first->displayName, "Client Tester");
    // 150 coins cover the price of 100 set in store.json; without them the purchase below is
    // refused.
    auto coin = Await<ExecuteFunction>([&](auto s, auto f) {
        client->ExecuteFunction("addCoin", {{"val", 150}}, s, f);
    });
    ASSERT_TRUE(coin.first);
    EXPECT_EQ(coin.first->functionResult["balance"], 150);
    auto items = Await<GetStoreItems>([&](auto s, auto f) { client->GetStoreItems("charactershop", s, f); });
    ASSERT_TRUE(items.first);
    // Only "c" has a price in store.json, so it is the one item on sale.
    ASSERT_EQ(items.first->items.size(), 1u);
    EXPECT_EQ(items.first->items[0].prices.at("CO"), 100);
    auto bought = Await<PurchaseItem>(
        [&](auto s, auto f) { client->PurchaseItem("charactershop", "CO", "c", 100, s, f); });
    ASSERT_TRUE(bought.first);
    EXPECT_EQ(bought.first->items[0].itemId, "c");
    EXPECT_EQ(bought.first->items[0].unitPrice, 100);
    auto granted =
        Await<GrantCharacter>([&](auto s, auto f) { client->GrantCharacter("ver0", "c", "Cy", s, f); });
    ASSERT_TRUE(granted.first);
    // Taking back the bought item does not undo the grant: the character list read below still has
    // Cy.
    auto revoked = Await<ExecuteFunction>([&](auto s, auto f) {
        client->ExecuteFunction("revokeItemPlayer", {{"itemID", "c"}}, s, f);
    });
    ASSERT_TRUE(revoked.first);
    auto owned = Await<UpdatePlayerData>([&](auto s, auto f) {
        client->UpdatePlayerData(
            {{"ListOwnedChara", R"({"list":[{"id":"a", "isOwned":"1"},{"id":"c", "isOwned":"1"}]})"}}, s, f);
    });
    ASSERT_TRUE(owned.first) << owned.second->Report();
    auto list = Await<ListCharacters>([&](auto s, auto f) { client->ListCharacters(s, f); });
    ASSERT_TRUE(list.first);
    ASSERT_EQ(list.first->characters.size(), 2u);
    EXPECT_EQ(list.first->characters[1].characterName, "Cy");
    auto rank = Await<ExecuteFunction>([&](auto s, auto f) {
        client->ExecuteFunction("updateELORank", {{"Rank", 30}}, s, f);
    });
    ASSERT_TRUE(rank.first);
    // The entry combines two earlier steps, the display name set at the top and the value 30 sent
    // just before.
    auto board =
        Await<GetLeaderboard>([&](auto s, auto f) { client->GetLeaderboard("ELO Ranking", 0, 10, s, f); });
    ASSERT_TRUE(board.first);
    ASSERT_EQ(board.first->entries.size(), 1u);
    EXPECT_EQ(board.first->entries[0].displayName, "Client Tester");
    EXPECT_EQ(board.first->entries[0].value, 30);
    // The app id comes from the running host's own settings, so the request names the app this
    // server is set up for.
    auto token = Await<GetRealtimeToken>(
        [&](auto s, auto f) { client->GetRealtimeToken(host->Settings().realtimeAppId, s, f); });
    ASSERT_TRUE(token.first);
    EXPECT_FALSE(token.first->token.empty());
}

TEST_F(BackendClientTest, ACouponChainEndsWithTheCharacterGranted) {
    SignIn();
    // The coupon is made directly in the running host's store, without a request, so the client's
    // redeem finds it there.
    BackendContext ctx{*host->GetStore(), host->Settings(), SystemNowMs};
    auto code = Coupons::Create(ctx, "c", 1, 1).at(0);
    auto redeemed = Await<RedeemCoupon>([&](auto s, auto f) { client->RedeemCoupon(code, "ver0", s, f); });
    ASSERT_TRUE(redeemed.first);
    ASSERT_EQ(redeemed.first->itemIds.size(), 1u);
    EXPECT_EQ(redeemed.first->itemIds[0], "c");
    // Redeeming answers with item ids; the character itself takes this second call, just as after
    // a purchase.
    auto granted =
        Await<GrantCharacter>([&](auto s, auto f) { client->GrantCharacter("ver0", "c", "Cy", s, f); });
    EXPECT_TRUE(granted.first);
    // The same player sends the same code again, which has to come back as a failure with its own
    // error code.
    auto again = Await<RedeemCoupon>([&](auto s, auto f) { client->RedeemCoupon(code, "ver0", s, f); });
    ASSERT_TRUE(again.second);
    EXPECT_EQ(again.second->code, "CouponAlreadyRedeemed");
}

// A new player has 0 coins against a price of 100, so the purchase is refused with status 409. The
// metrics line is matched up to its line end, so a count of 10 or 12 would not pass for 1.
TEST_F(BackendClientTest, AFailureCarriesTheReportTextAndIsNotRetried) {
    SignIn();
    auto [ok, failed] = Await<PurchaseItem>(
        [&](auto s, auto f) { client->PurchaseItem("charactershop", "CO", "c", 100, s, f); });
    EXPECT_FALSE(ok);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, "InsufficientFunds");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the report may go on after it.
    EXPECT_EQ(failed->Report().rfind("Purchase item failed: you have 0 CO but this costs 100 CO", 0), 0u)
        << failed->Report();
    // One request reached the server, no more.
    EXPECT_NE(
        host->Backend()->GetMetrics().Text().find("operation=\"/v1/store/purchase\",status=\"409\"} 1\n"),
        std::string::npos);
}

// There is no SignIn here. The refusal still arrives through the failure callback, inside a frame,
// as Await checks.
TEST_F(BackendClientTest, CallsBeforeLoginAreRefusedByTheServer) {
    auto [ok, failed] = Await<ListCharacters>([&](auto s, auto f) { client->ListCharacters(s, f); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, "NotSignedIn");
    EXPECT_NE(failed->Report().find("List characters failed"), std::string::npos);
}

// Between the client and the backend: passes every request on, but the connection of the first
// coin credit breaks once the backend has done it, before its answer is back.
class LosingProxy {
public:
    explicit LosingProxy(std::string backendUrl) : backend(std::move(backendUrl)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads back which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Started last, when the listener is open and all members, including those declared after
        // the thread, are built.
        thread = std::thread([this] { Serve(); });
    }
    // Serve looks at the flag at least every 50 ms while idle. The join comes before the close, so
    // the thread never polls a descriptor that is already closed.
    ~LosingProxy() {
        stop = true;
        thread.join();
        ::close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::vector<std::string> Keys() {
        // Serve appends on its own thread, so the test gets a copy made under the lock.
        std::lock_guard lock(mutex);
        return keys;
    }

private:
    // Finds the header in a lower-case copy, as HTTP header names ignore case, but cuts the value
    // from the original so a key keeps its capitals. The line break in front of the name stops it
    // matching the tail of a longer name. A missing header gives an empty string.
    static std::string HeaderOf(const std::string& head, const std::string& name) {
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string key = "\r\n" + name + ":";
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto at = lower.find(key);
        if (at == std::string::npos) return "";
        auto start = head.find_first_not_of(' ', at + key.size());
        // The last header has no line break after it, since the head is cut before the blank line;
        // find then gives npos and substr takes all that is left.
        return head.substr(start, head.find("\r\n", start) - start);
    }
    // Handles one connection at a time and one request on each: read it whole, pass it on, send
    // the answer or withhold it, close.
    void Serve() {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            // A timeout leads back to the check of stop; a plain accept could block for good and
            // hang the destructor's join.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            std::string got;
            char buf[4096];
            ssize_t n;
            // One recv may bring part of the head or the head with some of the body. The search
            // comes first, so no read blocks once the head is complete.
            while (got.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                got.append(buf, static_cast<size_t>(n));
            const size_t headEnd = got.find("\r\n\r\n");
            const std::string head = got.substr(0, headEnd);
            // The leading zero turns a missing header into 0 where stoul would throw on an empty
            // string; "17" becomes "017", still 17 in base ten.
            const size_t length = std::stoul("0" + HeaderOf(head, "Content-Length"));
            // The 4 is the blank line's "\r\n\r\n": with the head ending at 200 and a length of
            // 17, reading goes on until 221 bytes are in.
            while (got.size() < headEnd + 4 + length && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                got.append(buf, static_cast<size_t>(n));
            const std::string body = got.substr(headEnd + 4, length);
            // Takes what lies between the first two spaces. In "POST /v1/store/purchase HTTP/1.1"
            // they are at 4 and 23, so 23 - 4 - 1 = 18 characters from position 5.
            const std::string path =
                head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);
            httplib::Headers headers;
            // The backend needs both: the first to know the player, the second to recognise a
            // repeated credit.
            for (const char* name : {"Authorization", "Idempotency-Key"})
                if (!HeaderOf(head, name).empty()) headers.emplace(name, HeaderOf(head, name));
            httplib::Client to(backend);
            // Waits for the backend's answer before deciding whether to lose it, so a lost credit
            // has already been carried out.
            auto answer = to.Post(path, headers, body, "application/json");
            bool lose = false;
            if (body.find("addCoin") != std::string::npos) {
                std::lock_guard lock(mutex);
                keys.push_back(HeaderOf(head, "Idempotency-Key"));
                // True only for the first credit; its repeat makes the size 2 and gets its answer.
                lose = keys.size() == 1;
            }
            if (!lose && answer) {
                // The answer is rebuilt with only the headers the client needs. Connection: close
                // matches the single request served per connection, and MSG_NOSIGNAL makes a
                // client that has hung up an error return, not a SIGPIPE that ends the process.
                std::string out =
                    "HTTP/1.1 " + std::to_string(answer->status) +
                    " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(answer->body.size()) + "\r\n\r\n" + answer->body;
                ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    std::string backend;
    int listener = -1;
    int port = 0;
    // Atomic because the destructor sets it on the test's thread while Serve reads it on its own.
    std::atomic<bool> stop{false};
    std::thread thread;
    // Guards keys, which Serve fills while the test reads.
    std::mutex mutex;
    std::vector<std::string> keys;
};

TEST_F(BackendClientTest, ACreditWhoseAnswerWasLostIsSentAgainWithItsKeyAndPaysOnce) {
    LosingProxy proxy(host->BackendUrl());
    client->SetBaseUrl(proxy.Url());
    // The login passes through the proxy too, but its body does not mention addCoin, so its answer
    // is not dropped.
    SignIn();
    auto coin = Await<ExecuteFunction>([&](auto s, auto f) {
        client->ExecuteFunction("addCoin", {{"val", 150}}, s, f);
    });
    ASSERT_TRUE(coin.first) << (coin.second ? coin.second->Report() : "");
    // 150 and not 300: the backend saw the credit twice under one key and paid it once.
    EXPECT_EQ(coin.first->functionResult["balance"], 150);
    auto keys = proxy.Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FALSE(keys[0].empty());
    EXPECT_EQ(keys[0], keys[1]);
    // The next credit is another call with a key of its own.
    auto next = Await<ExecuteFunction>([&](auto s, auto f) {
        client->ExecuteFunction("addCoin", {{"val", 10}}, s, f);
    });
    ASSERT_TRUE(next.first);
    EXPECT_EQ(next.first->functionResult["balance"], 160);
    keys = proxy.Keys();
    // The lost credit, its repeat and the new one.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_NE(keys[2], keys[0]);
    GetPlayerInfo::Request q;
    q.currencies = true;
    auto info = Await<GetPlayerInfo>([&](auto s, auto f) { client->GetPlayerInfo(q, s, f); });
    ASSERT_TRUE(info.first);
    // Read afresh from the backend: 150 + 10 = 160, where a double payment would leave 310.
    EXPECT_EQ(info.first->currencies.at("CO"), 160);
}

TEST_F(BackendClientTest, AnUnreachableServerIsAFailureWithAReport) {
    // Nothing is expected to listen on port 1, so the connection fails at once.
    client->SetBaseUrl("http://127.0.0.1:1");
    auto [ok, failed] = Await<CustomLogin>(
        [&](auto s, auto f) { client->LoginWithCustomId("client-test-install-0001", true, s, f); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, "Unreachable");
    EXPECT_EQ(failed->Report().rfind("Custom-id login failed: the game server could not be reached", 0), 0u)
        << failed->Report();
    EXPECT_FALSE(client->SignedIn());
}

TEST_F(BackendClientTest, AnswersForADestroyedOwnerAreDropped) {
    SignIn();
    Node* node = engine.CreateNode("Owner");
    auto* owner = node->AddBehaviour<Behaviour>();
    bool called = false;
    client->ListCharacters([&](const ListCharacters::Answer&) { called = true; },
                           [&](const ErrorReport&) { called = true; }, owner);
    // No frame has run since the call, and answers arrive only in frames, so the owner is gone
    // before its answer can be delivered.
    node->Destroy();
    engine.Step(1.0 / 60);
    // Another call made after it answers, so the first has surely come back by then.
    bool later = false;
    client->ListCharacters([&](const ListCharacters::Answer&) { later = true; },
                           [&](const ErrorReport&) { later = true; });
    StepUntil([&] { return later; });
    // Some 50 ms more, in case the first answer comes in after the second.
    for (int i = 0; i < 50; ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(called);
}

}  // namespace
