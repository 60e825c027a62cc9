#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "online/HttpClient.h"
#include "protocol/ProtocolError.h"
#include "protocol/RoomLink.h"
#include "protocol/RoomWire.h"
#include "protocol/StandInName.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/UdpFaultProxy.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kAppSecret = "two-player-e2e-app-secret-0123";

// A player's part: open the PvP panel, let the bot play the match, go home.
constexpr const char* kPlayToHome = R"(
wait-for Canvas/MenuS
press Canvas/MenuS/PvpBtn
wait-for Canvas/Result/Panel/Home 240
wait-for AdvertOverlay
wait-gone AdvertOverlay
press Canvas/Result/Panel/Home
wait-for Canvas/MenuS
quit
)";

// Two whole games against the real services: each signs in as its own player, opens the PvP
// panel, and they meet, see each other's cards, settle one song, count down together, dance on
// one stage (each its own bot) and upload their results.
class TwoPlayers : public ::testing::Test {
protected:
    struct Game {
        std::string name;
        std::string token;
        std::string ticket;       // the test's own session, to read what the backend holds
        std::string skill = "1";  // the bot's
        std::string playerId;     // the backend's
        fs::path home;
        FILE* pipe = nullptr;
        std::string out;
        int status = -1;
        std::vector<json> lines;
        std::string Log() const {
            std::ifstream in(home / "game.err");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    };

    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("bs-e2e-pvp-" + std::to_string(rd()));
        fs::create_directories(dir / "server");
        server = std::make_unique<bs::test::ServerProcess>(std::vector<std::string>{
            "all", "--dev", "--backend-port", "0", "--social-dev-port", "0", "--rooms-port", "0",
            "--rooms-http-port", "0", "--rooms-peer-timeout-ms", "2000", "--social-app-secret", kAppSecret,
            "--data-dir", (dir / "server").string()});
        const std::string line = server->ReadListeningLine();
        ASSERT_FALSE(line.empty()) << "the server did not start";
        backend = bs::test::ServerProcess::Address(line, "backend");
        social = bs::test::ServerProcess::Address(line, "social");
        rooms = bs::test::ServerProcess::Address(line, "rooms");
        ASSERT_FALSE(rooms.empty()) << line;
    }
    void TearDown() override {
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static json Call(const std::string& url, const json& body, const std::string& ticket = "") {
        bs::HttpRequest r;
        r.method = "POST";
        r.url = url;
        r.body = body.is_null() ? "" : body.dump();
        r.headers.push_back({"Content-Type", "application/json"});
        if (!ticket.empty()) r.headers.push_back({"Authorization", "Bearer " + ticket});
        const bs::HttpResponse a = bs::HttpClient::Perform(r);
        EXPECT_TRUE(a.Ok()) << url << ": " << a.status << " " << a.body << a.error;
        return json::parse(a.body, nullptr, false);
    }
    // A social-network test user with a backend account at level 3 (the PvP gate), named.
    // named false: the account has no display name (the social user is still called name).
    Game Player(const std::string& name, bool named = true) {
        Game g;
        g.name = name;
        g.home = dir / std::regex_replace(name, std::regex(" "), "-");
        fs::create_directories(g.home);
        const json user =
            Call(social + "/beatstage-dev-app/accounts/test-users?access_token=beatstage-dev-app%7C" +
                     kAppSecret + "&name=" + std::regex_replace(name, std::regex(" "), "%20"),
                 json());
        g.token = user.value("access_token", "");
        const json login =
            Call(backend + "/v1/login/social",
                 {{"titleId", "beatstage"}, {"accessToken", g.token}, {"createAccount", true}});
        g.ticket = login.value("sessionTicket", "");
        g.playerId = login.value("playerId", "");
        if (named) Call(backend + "/v1/player/display-name", {{"displayName", name}}, g.ticket);
        Call(backend + "/v1/player/data",
             {{"data",
               {{"levelPlayer", "3"}, {"expPlayerCurr", "0"}, {"expPlayerMax", "40"}, {"songID", "0"}}}},
             g.ticket);
        return g;
    }
    // roomsUrl: where this game finds the room service (a fault proxy in front of it, say).
    void Start(Game& g, const std::string& script, const std::string& roomsUrl = "") {
        const fs::path file = g.home / "script.txt";
        std::ofstream(file) << script;
        // Paced to four times real time: the two games exchange their state in real time.
        const std::string command =
            "env XDG_DATA_HOME=" + (g.home / "data").string() +
            " XDG_STATE_HOME=" + (g.home / "state").string() +
            " XDG_CONFIG_HOME=" + (g.home / "config").string() +
            " XDG_RUNTIME_DIR=" + (g.home / "run").string() + " BROWSER=/bin/false" + " timeout 200 " +
            BS_GAME_EXE + " --headless --pace 4 --seed 5 --autoplay --skill " + g.skill +
            " --rooms-timeout 2 --backend-url " + backend + " --graph-url " + social + " --rooms-url " +
            (roomsUrl.empty() ? rooms : roomsUrl) + " --social-token " + g.token + " --script " +
            file.string() + " 2>" + (g.home / "game.err").string();
        g.pipe = popen(command.c_str(), "r");
        ASSERT_NE(g.pipe, nullptr);
    }
    static void Finish(Game& g) {
        std::array<char, 4096> buffer{};
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), g.pipe)) > 0)
            g.out.append(buffer.data(), got);
        g.status = pclose(g.pipe);
        size_t from = 0;
        while (from < g.out.size()) {
            const size_t end = g.out.find('\n', from);
            auto j =
                json::parse(g.out.substr(from, end == std::string::npos ? std::string::npos : end - from),
                            nullptr, false);
            if (j.is_object()) g.lines.push_back(std::move(j));
            from = end == std::string::npos ? g.out.size() : end + 1;
        }
    }
    static const json* With(const Game& g, const std::string& key, const std::string& node = "") {
        for (const json& l : g.lines)
            if (l.contains(key) && (node.empty() || l.value("node", "") == node)) return &l;
        return nullptr;
    }
    // The last printed text of a node; empty when it was not printed.
    static std::string LastPrinted(const Game& g, const std::string& node) {
        std::string text;
        for (const json& l : g.lines)
            if (l.value("node", "") == node) text = l.value("text", "");
        return text;
    }
    // Milliseconds of the day of the first log line holding `what`; -1 when none does.
    static int64_t LoggedAt(const Game& g, const std::string& what) {
        std::istringstream in(g.Log());
        std::string line;
        std::smatch m;
        const std::regex stamp(R"(^\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d)\.(\d{3}))");
        while (std::getline(in, line))
            if (line.find(what) != std::string::npos && std::regex_search(line, m, stamp))
                return ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 +
                       std::stoll(m[4]);
        return -1;
    }
    // Waits (wall-clock) until the game's log holds `what`.
    static bool AwaitLog(const Game& g, const std::string& what, int seconds = 60) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (g.Log().find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Now as the log writes it, in milliseconds of the day.
    static int64_t NowOfDay() {
        const auto now = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&secs, &local);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
    }
    // The coins and the rating the backend holds for the player.
    json Held(const Game& g) {
        return Call(
            backend + "/v1/player/info",
            {{"profile", false}, {"currencies", true}, {"keys", {"levelPlayer"}}, {"statistics", true}},
            g.ticket);
    }
    static int RoomsPort(const std::string& address) {
        return std::stoi(address.substr(address.rfind(':') + 1));
    }
    static std::string Logged(const Game& g, const std::string& prefix) {
        const std::string log = g.Log();
        const size_t at = log.find(prefix);
        if (at == std::string::npos) return "";
        return log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
    }

    // A hostile opponent shares a real game's room and attacks it for 20 s: the game never
    // crashes, never restarts its match, never stops running its frames, and plays its match to
    // the end; a normal opponent afterwards plays a whole match with it. The hostile one is the
    // guest, or the master (who settles the song and leads the other game into the match).
    void AttackedByAHostileOpponent(bool hostileMaster);

    fs::path dir;
    std::unique_ptr<bs::test::ServerProcess> server;
    std::string backend, social, rooms;
};

TEST_F(TwoPlayers, MeetCountDownTogetherSeeEachOtherAndBothUploadTheirResults) {
    const std::string script = R"(
wait-for Canvas/MenuS
press Canvas/MenuS/PvpBtn
wait-for Canvas/HUD/PlayerUI 90
wait 30
print Canvas/HUD/PlayerUI/Name
print Canvas/Prepare/Cards/Card1/Name
print Canvas/Prepare/Cards/Card2/Name
wait-for Canvas/Result/Panel/Home 240
print Canvas/HUD/PlayerUI/Name
wait-for AdvertOverlay
wait-gone AdvertOverlay
wait {}
press Canvas/Result/Panel/Home
wait-for Canvas/MenuS
report player
quit
)";
    // Two bots of different skill, so that the two scores differ and a label showing the local
    // score instead of the opponent's is seen. Bo, the weaker, may lose by misses early; he stays
    // at his result screen until Ann's match is over, so her label still has his dancer.
    const auto waitingAtTheEnd = [&](int seconds) {
        std::string s = script;
        return s.replace(s.find("{}"), 2, std::to_string(seconds));
    };
    Game ann = Player("Ann Dancer");
    Game bo = Player("Bo Dancer");
    bo.skill = "0.5";
    Start(ann, waitingAtTheEnd(0));
    // The second player searches once the first waits in its room, as two people would; two
    // searches in the same instant could each make a room of their own.
    ASSERT_TRUE(AwaitLog(ann, "OnJoinedRoom()"));
    Start(bo, waitingAtTheEnd(90));
    Finish(ann);
    Finish(bo);
    for (const Game* g : {&ann, &bo}) {
        SCOPED_TRACE(g->name);
        ASSERT_EQ(g->status, 0) << g->Log();
        // Each card holds its own player: card 1 the master's, card 2 the guest's.
        const json* c1 = With(*g, "node", "Canvas/Prepare/Cards/Card1/Name");
        const json* c2 = With(*g, "node", "Canvas/Prepare/Cards/Card2/Name");
        ASSERT_TRUE(c1 && c2);
        EXPECT_NE((*c1)["text"], (*c2)["text"]);
        for (const json* c : {c1, c2})
            EXPECT_TRUE((*c)["text"] == "Ann Dancer" || (*c)["text"] == "Bo Dancer");
        // Both cards' pictures came from the social network.
        const std::string log = g->Log();
        size_t pictures = 0;
        for (size_t at = log.find("card picture of "); at != std::string::npos;
             at = log.find("card picture of ", at + 1))
            if (log.find(": 100x100", at) < log.find('\n', at)) ++pictures;
        EXPECT_EQ(pictures, 2u);
        // The label over the other dancer: the other's name, during play and at the end.
        const json* label = With(*g, "node", "Canvas/HUD/PlayerUI/Name");
        ASSERT_NE(label, nullptr);
        const std::string other = g == &ann ? "Bo Dancer" : "Ann Dancer";
        const std::string text = (*label)["text"];
        ASSERT_EQ(text.rfind(other + "\n", 0), 0u) << text;
        const std::string atEnd = LastPrinted(*g, "Canvas/HUD/PlayerUI/Name");
        ASSERT_EQ(atEnd.rfind(other + "\n", 0), 0u) << atEnd;
        // The match was played and its progress uploaded.
        const json* result = With(*g, "counts");
        ASSERT_NE(result, nullptr);
        EXPECT_GT((*result)["score"].get<int>(), 0);
        // At the end of one's own match the label does not show one's own final score.
        EXPECT_NE(std::stoi(atEnd.substr(other.size() + 1)), (*result)["score"].get<int>()) << atEnd;
        const json* report = With(*g, "player");
        ASSERT_NE(report, nullptr);
        EXPECT_EQ((*report)["player"]["totCoin"], (*result)["coinsGained"]);
        EXPECT_EQ((*report)["player"]["EloRank"], (*result)["ratingChange"]);
        // And the backend holds it: the level, the coins and the rating.
        const json info =
            Call(backend + "/v1/player/info",
                 {{"profile", true}, {"currencies", true}, {"keys", {"levelPlayer"}}, {"statistics", true}},
                 g->ticket);
        EXPECT_EQ(info["data"].value("levelPlayer", ""),
                  std::to_string((*report)["player"]["levelPlayer"].get<int>()));
        EXPECT_EQ(info["currencies"].value("CO", -1), (*result)["coinsGained"].get<int>()) << info.dump();
        ASSERT_FALSE(info["statistics"].empty()) << info.dump();
        EXPECT_EQ(info["statistics"][0]["value"], (*result)["ratingChange"]) << info.dump();
    }
    // The scores differ, and Ann, who finished last, sees Bo's final score over his dancer.
    const json* annResult = With(ann, "counts");
    const json* boResult = With(bo, "counts");
    ASSERT_TRUE(annResult && boResult);
    EXPECT_NE((*annResult)["score"], (*boResult)["score"]);
    EXPECT_EQ(LastPrinted(ann, "Canvas/HUD/PlayerUI/Name"),
              "Bo Dancer\n" + std::to_string((*boResult)["score"].get<int>()));
    // One song for both, and play began on both within 100 ms.
    EXPECT_EQ(Logged(ann, "confirmSong: "), Logged(bo, "confirmSong: "));
    EXPECT_FALSE(Logged(ann, "confirmSong: ").empty());
    const int64_t a = LoggedAt(ann, "two-player play starts"), b = LoggedAt(bo, "two-player play starts");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_LE(std::abs(a - b), 100) << a << " " << b;
}

// A match played to its end through a link that loses one packet in twenty, both ways.
// A player who has not chosen a name yet (LATER in the name dialog) is shown to the other by the
// stand-in, on the pre-match card and on the label over the dancer; the account id never.
TEST_F(TwoPlayers, APlayerWithoutANameIsShownByTheStandInNeverById) {
    const std::string steps = R"(
press Canvas/MenuS/PvpBtn
wait-for Canvas/HUD/PlayerUI 90
wait 3
print Canvas/HUD/PlayerUI/Name
print Canvas/Prepare/Cards/Card1/Name
print Canvas/Prepare/Cards/Card2/Name
)";
    Game ann = Player("Ann Dancer");
    Game bo = Player("Bo Dancer", false);
    ASSERT_FALSE(bo.playerId.empty());
    // Each stays a while after reading, so the other's label over their dancer is still there
    // when the other reads it (Bo reaches the match later than Ann, who made the room).
    Start(ann, "wait-for Canvas/MenuS\n" + steps + "wait 20\nquit\n");
    ASSERT_TRUE(AwaitLog(ann, "OnJoinedRoom()"));
    Start(bo,
          "wait-for Canvas/InputNameUserS/Box/LaterBtn\npress Canvas/InputNameUserS/Box/LaterBtn\n"
          "wait-gone Canvas/InputNameUserS\n" +
              steps + "wait 20\nquit\n");
    Finish(ann);
    Finish(bo);
    const std::string standIn = bs::StandInName::For(bo.playerId);
    for (const Game* g : {&ann, &bo}) {
        SCOPED_TRACE(g->name);
        ASSERT_EQ(g->status, 0) << g->Log();
        // Ann made the room: card 1 is hers, card 2 Bo's.
        const json* c1 = With(*g, "node", "Canvas/Prepare/Cards/Card1/Name");
        const json* c2 = With(*g, "node", "Canvas/Prepare/Cards/Card2/Name");
        ASSERT_TRUE(c1 && c2);
        EXPECT_EQ((*c1)["text"], "Ann Dancer");
        EXPECT_EQ((*c2)["text"], standIn);
        for (const json& l : g->lines) EXPECT_EQ(l.dump().find(bo.playerId), std::string::npos) << l.dump();
    }
    const json* label = With(ann, "node", "Canvas/HUD/PlayerUI/Name");
    ASSERT_NE(label, nullptr);
    const std::string text = (*label)["text"];
    EXPECT_EQ(text.rfind(standIn + "\n", 0), 0u) << text;
}

TEST_F(TwoPlayers, FivePercentLossStillEndsTheMatchNormallyOnBoth) {
    const std::string script = kPlayToHome;
    bs::test::UdpFaultProxy proxy("127.0.0.1", RoomsPort(rooms), 7);
    proxy.SetLoss(0.05, 0.05);
    Game ann = Player("Ann Dancer");
    Game bo = Player("Bo Dancer");
    Start(ann, script);
    ASSERT_TRUE(AwaitLog(ann, "OnJoinedRoom()"));
    Start(bo, script, proxy.Address());
    Finish(ann);
    Finish(bo);
    EXPECT_GT(proxy.Dropped(), 0u);
    for (const Game* g : {&ann, &bo}) {
        SCOPED_TRACE(g->name);
        ASSERT_EQ(g->status, 0) << g->Log();
        EXPECT_NE(g->Log().find("two-player play starts"), std::string::npos);
        const json* result = With(*g, "counts");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Held(*g)["currencies"].value("CO", -1), (*result)["coinsGained"].get<int>());
    }
    EXPECT_EQ(Logged(ann, "confirmSong: "), Logged(bo, "confirmSong: "));
}

// The guest's link is cut during play: within the timeout the master hears that the other player
// left and dances on alone; the guest's match goes on as well, and both upload their results.
TEST_F(TwoPlayers, ACutDuringPlayIsNoticedWithinTheTimeoutAndBothMatchesGoOn) {
    const std::string script = kPlayToHome;
    bs::test::UdpFaultProxy proxy("127.0.0.1", RoomsPort(rooms), 3);
    Game ann = Player("Ann Dancer");
    Game bo = Player("Bo Dancer");
    Start(ann, script);
    ASSERT_TRUE(AwaitLog(ann, "OnJoinedRoom()"));
    Start(bo, script, proxy.Address());
    ASSERT_TRUE(AwaitLog(bo, "two-player play starts"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int64_t cutAt = NowOfDay();
    proxy.Cut();
    Finish(ann);
    Finish(bo);
    for (const Game* g : {&ann, &bo}) {
        SCOPED_TRACE(g->name);
        ASSERT_EQ(g->status, 0) << g->Log();
        const json* result = With(*g, "counts");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Held(*g)["currencies"].value("CO", -1), (*result)["coinsGained"].get<int>());
    }
    const int64_t left = LoggedAt(ann, "OnPlayerLeftRoom() Bo Dancer");
    ASSERT_GE(left, 0) << ann.Log();
    EXPECT_LE(left - cutAt, 3000);
    const int64_t lost = LoggedAt(bo, "room service: ");
    EXPECT_GE(lost, cutAt);
    EXPECT_EQ(ann.Log().find("Your opponent left room before start"), std::string::npos);
}

// A player waiting alone whose link is cut learns it from the panel, and the room dies with the
// link: the next player does not join that ghost but opens a room of their own.
TEST_F(TwoPlayers, ACutWhileWaitingIsToldOnThePanelAndLeavesNoGhostRoom) {
    const std::string waiter = R"(
wait-for Canvas/MenuS
press Canvas/MenuS/PvpBtn
wait-for Canvas/PVPS
wait 48
print Canvas/PVPS/Box/Body/InfoT
press Canvas/PVPS/Box/Header/Close
wait-gone Canvas/PVPS
quit
)";
    const std::string searcher = R"(
wait-for Canvas/MenuS
press Canvas/MenuS/PvpBtn
wait 8
quit
)";
    bs::test::UdpFaultProxy proxy("127.0.0.1", RoomsPort(rooms), 5);
    Game bo = Player("Bo Dancer");
    Start(bo, waiter, proxy.Address());
    ASSERT_TRUE(AwaitLog(bo, "OnJoinedRoom()"));
    const int64_t cutAt = NowOfDay();
    proxy.Cut();
    ASSERT_TRUE(AwaitLog(bo, "matchmaking launcher was disconnected", 10));
    EXPECT_LE(LoggedAt(bo, "matchmaking launcher was disconnected") - cutAt, 3000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server's own timeout
    Game ann = Player("Ann Dancer");
    Start(ann, searcher);
    Finish(ann);
    Finish(bo);
    ASSERT_EQ(bo.status, 0) << bo.Log();
    ASSERT_EQ(ann.status, 0) << ann.Log();
    const json* info = With(bo, "node", "Canvas/PVPS/Box/Body/InfoT");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((*info)["text"],
              "The connection to the room service was lost.\nClose this panel and try again.");
    EXPECT_NE(ann.Log().find("no open room to join, made"), std::string::npos) << ann.Log();
    EXPECT_EQ(ann.Log().find("OnPlayerEnteredRoom"), std::string::npos);
}

// A client of its own making, signed in as a real player: it joins the open room and then, for
// a while, sends random and adversarial sequences of every message a client may send the room,
// calls on the match controller, on its own objects and on the other player's dancer, objects
// and state: wrong states, repeats, huge and negative values, wrong kinds, unknown names. Kept
// under the service's message rate, so the whole time is spent on the game.
class HostilePeer {
public:
    using W = bs::RoomWire;
    HostilePeer(const std::string& address, const std::string& playerId, const std::string& token,
                uint64_t seed)
        : random(seed) {
        link.Connect(address);
        link.SignIn(W::Hello{"1", playerId, token});
    }
    // Services the link until it is in a room (true) or gives up: the open room, or (create) a
    // room of its own, whose master it is.
    bool Join(std::chrono::seconds within, bool create = false) {
        const auto until = std::chrono::steady_clock::now() + within;
        bool askedToJoin = false;
        while (std::chrono::steady_clock::now() < until && !lost) {
            for (const W::Message& m : Service()) {
                if (std::holds_alternative<W::Welcome>(m) || std::holds_alternative<W::JoinRandomFailed>(m))
                    askedToJoin = false;
                if (std::holds_alternative<W::Joined>(m)) return true;
            }
            if (link.IsSignedIn() && !askedToJoin &&
                link.Send(create ? W::Message(W::CreateRoom{2, true, true}) : W::Message(W::JoinRandom{})))
                askedToJoin = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // As the master: waits for the other player, closes the room and, after loads of scenes a
    // game must not follow, takes the other game into the match.
    bool LeadIntoTheMatch(std::chrono::seconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until && !lost) {
            for (const W::Message& m : Service()) {
                if (!std::holds_alternative<W::PlayerEntered>(m)) continue;
                Send(W::SetRoomOpen{false});
                for (const char* scene : {"LoginS", "MenuS", "Nowhere"}) Send(W::LoadScene{scene});
                Send(W::LoadScene{"GameS"});
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // One message of the attack; the first valid song proposal goes out at `songAt` at the latest,
    // so that play begins and the calls of play are tried too.
    void Attack(bool proposeSong) {
        if (proposeSong) {
            // The guest proposes; the master settles.
            if (localActor == 1)
                Send(W::Rpc{0, 1, "ConfimSong", W::Target::AllViaServer, {int32_t{0}}});
            else
                Send(W::Rpc{0, 1, "SendSong", W::Target::MasterClient, {int32_t{0}}});
            return;
        }
        switch (Pick(9)) {
            case 0:
            case 1:
            case 2:
                Send(W::Rpc{0, Pick(4) == 0 ? static_cast<uint32_t>(Int()) : 1u, Method(controllerMethods),
                            Target(), Args()});
                break;
            case 3:
            case 4:
                if (!mine.empty())
                    Send(
                        W::Rpc{localActor, mine[Pick(mine.size())], Method(dancerMethods), Target(), Args()});
                break;
            case 5:
                if (annDancer)
                    Send(W::Rpc{3 - localActor, *annDancer, Method(dancerMethods), Target(), Args()});
                break;
            case 6: {
                W::Instantiate m;
                m.objectId = Pick(3) == 0 && !mine.empty() ? mine[0] : nextId++;
                m.templateName = Method(templates);
                m.position = {Float(), Float(), Float()};
                m.rotation = {Float(), Float(), Float()};
                m.group = static_cast<uint8_t>(Pick(256));
                if (Send(m)) mine.push_back(m.objectId);
                break;
            }
            case 7:
                if (!link.SendState(W::State{mine.empty() ? 1 : mine[Pick(mine.size())], Int()})) lost = true;
                break;
            default:
                switch (Pick(4)) {
                    case 0:
                        Send(W::LoadScene{Method({"GameS", "MenuS", "Nowhere", ""})});
                        break;
                    case 1:
                        Send(W::SetRoomOpen{Pick(2) == 0});
                        break;
                    case 2:
                        Send(W::CreateRoom{static_cast<uint8_t>(Pick(256)), true, true});
                        break;
                    default:
                        Send(W::JoinRandom{});
                        break;
                }
        }
    }
    // Reads what came; notes the other player's dancer and the states that show its game runs.
    std::vector<W::Message> Service() {
        bs::RoomLink::Events e = link.Service();
        if (e.disconnection) lost = true;
        for (const W::Message& m : e.messages) {
            if (const auto* j = std::get_if<W::Joined>(&m)) localActor = j->localActor;
            // The other game's actor: the room holds two.
            if (const auto* o = std::get_if<W::ObjectCreated>(&m); o && o->ownerActor == 3 - localActor)
                annDancer = o->object.objectId;
            if (const auto* st = std::get_if<W::StateUpdate>(&m); st && st->ownerActor == 3 - localActor)
                lastAnnState = std::chrono::steady_clock::now();
        }
        return std::move(e.messages);
    }
    void Leave() {
        link.Disconnect();
        for (int i = 0; i < 50 && !lost; ++i) {
            Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bs::RoomLink link;
    bool lost = false;
    int32_t localActor = 0;
    std::optional<uint32_t> annDancer;
    std::optional<std::chrono::steady_clock::time_point> lastAnnState;
    int sent = 0;

private:
    bool Send(const W::Message& m) {
        try {
            if (!link.Send(m)) lost = true;
            ++sent;
            return true;
        } catch (const bs::ProtocolError&) {
            return false;  // past the wire's limits: not sendable by any client
        }
    }
    uint32_t Pick(size_t n) {
        return static_cast<uint32_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
    }
    int32_t Int() {
        static constexpr int32_t edges[] = {0,  1,  2,       3,       -1,          15,
                                            16, 99, INT_MAX, INT_MIN, INT_MAX - 1, 1 << 20};
        if (Pick(2) == 0) return edges[Pick(std::size(edges))];
        return static_cast<int32_t>(random());
    }
    float Float() {
        static constexpr float edges[] = {0, 1.2f, -1.2f, 1e30f, -1e30f, 3.4e38f, 1e-30f};
        return Pick(2) == 0 ? edges[Pick(std::size(edges))]
                            : std::uniform_real_distribution<float>(-1000, 1000)(random);
    }
    std::string Text() {
        switch (Pick(4)) {
            case 0:
                return "";
            case 1:
                return Method({"Ann Dancer", "Hal Hostile", "Win", "Lose", "Wrong", "../../x", "%s%n"});
            default: {
                std::string t(Pick(W::maxTextBytes + 1), ' ');
                for (char& c : t) c = static_cast<char>(0x20 + Pick(0x5f));
                return t;
            }
        }
    }
    std::vector<W::Value> Args() {
        std::vector<W::Value> args(Pick(8) == 0 ? Pick(W::maxArgs + 1) : Pick(5));
        for (auto& a : args) a = Pick(3) == 0 ? W::Value(Text()) : W::Value(Int());
        return args;
    }
    W::Target Target() { return static_cast<W::Target>(Pick(3)); }
    std::string Method(const std::vector<std::string>& known) {
        return Pick(6) == 0 ? Text() : known[Pick(known.size())];
    }
    const std::vector<std::string> controllerMethods{"SendUserData",     "SendSong",    "ConfimSong",
                                                     "CountDownPrepare", "InitPrepare", "SetUpMatch",
                                                     "BackToHome"};
    const std::vector<std::string> dancerMethods{"SendTargetCam",  "PlayFXLvlUpRpc", "PlayFXComboRpc",
                                                 "StopFXComboRpc", "SyncDanceRpc",   "SyncTriggerRpc"};
    const std::vector<std::string> templates{"Chara/nova", "Chara/luna", "Chara/nope", "Chara/",
                                             "Chara/../x", "QItem",      "GameM"};
    std::mt19937_64 random;
    uint32_t nextId = 1;
    std::vector<uint32_t> mine;
};

void TwoPlayers::AttackedByAHostileOpponent(bool hostileMaster) {
    const std::string twoMatches =
        std::string(kPlayToHome).substr(0, std::string(kPlayToHome).rfind("quit")) +
        std::string(kPlayToHome).substr(std::string(kPlayToHome).find("press"));
    Game ann = Player("Ann Dancer");
    Game hal = Player("Hal Hostile");
    const json token =
        Call(backend + "/v1/realtime/token", {{"applicationId", "beatstage-rooms"}}, hal.ticket);
    ASSERT_TRUE(token.contains("token")) << token.dump();
    const uint64_t seed = std::random_device{}();
    SCOPED_TRACE("hostile seed " + std::to_string(seed));
    HostilePeer peer(rooms, hal.playerId, token.value("token", ""), seed);
    if (hostileMaster) {
        // Hal's room waits first; Ann joins it as the guest and Hal, its master, leads her in.
        ASSERT_TRUE(peer.Join(std::chrono::seconds(10), true));
        Start(ann, twoMatches);
        ASSERT_TRUE(peer.LeadIntoTheMatch(std::chrono::seconds(60)));
    } else {
        Start(ann, twoMatches);
        ASSERT_TRUE(AwaitLog(ann, "OnJoinedRoom()"));
        ASSERT_TRUE(peer.Join(std::chrono::seconds(10)));
        ASSERT_TRUE(AwaitLog(ann, "OnPlayerEnteredRoom() Hal Hostile"));
    }
    const auto start = std::chrono::steady_clock::now();
    bool songProposed = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20) && !peer.lost) {
        peer.Service();
        // The attack on the pre-match screen first; then a song, so that play begins.
        const bool propose =
            !songProposed && std::chrono::steady_clock::now() - start > std::chrono::seconds(6);
        songProposed = songProposed || propose;
        peer.Attack(propose);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_FALSE(peer.lost) << "the hostile client was dropped after " << peer.sent << " messages";
    EXPECT_GT(peer.sent, 500);
    // The game still runs its frames: its dancer's state kept coming to the end of the attack.
    ASSERT_TRUE(peer.lastAnnState.has_value())
        << ann.Log().substr(ann.Log().size() - std::min<size_t>(ann.Log().size(), 4000));
    EXPECT_LT(std::chrono::steady_clock::now() - *peer.lastAnnState, std::chrono::seconds(1));
    peer.Leave();

    // Back in the menu after the first match, Ann searches again and a normal opponent joins.
    for (int i = 0; i < 1200; ++i) {
        const std::string log = ann.Log();
        if (log.find("OnJoinedRoom()") != log.rfind("OnJoinedRoom()")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Game bo = Player("Bo Dancer");
    Start(bo, kPlayToHome);
    Finish(ann);
    Finish(bo);
    ASSERT_EQ(ann.status, 0) << ann.Log();
    ASSERT_EQ(bo.status, 0) << bo.Log();
    const auto count = [](const std::string& log, const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    const std::string log = ann.Log();
    // One start of play a match: the hostile one and the normal one.
    EXPECT_EQ(count(log, "two-player play starts"), 2u) << log;
    // The refusals name the sender.
    EXPECT_NE(log.find(hostileMaster ? "from actor 1" : "from actor 2"), std::string::npos);
    EXPECT_EQ(log.find("Your opponent left room before start"), std::string::npos);
    EXPECT_EQ(count(bo.Log(), "two-player play starts"), 1u);
    EXPECT_NE(log.find("OnPlayerEnteredRoom() Bo Dancer"), std::string::npos);
    // Both of Ann's matches were played to their results, and Bo's with her.
    size_t annResults = 0;
    for (const json& l : ann.lines) annResults += l.contains("counts") ? 1 : 0;
    EXPECT_EQ(annResults, 2u);
    EXPECT_NE(With(bo, "counts"), nullptr);
}

TEST_F(TwoPlayers, AHostileGuestBreaksNothingAndANormalOpponentThenPlaysAWholeMatch) {
    AttackedByAHostileOpponent(false);
}

TEST_F(TwoPlayers, AHostileMasterBreaksNothingAndANormalOpponentThenPlaysAWholeMatch) {
    AttackedByAHostileOpponent(true);
}

}  // namespace
