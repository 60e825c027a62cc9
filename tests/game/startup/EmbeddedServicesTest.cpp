#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "online/HttpClient.h"
#include "services/common/Crypto.h"
#include "startup/EmbeddedServices.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// The backend's seed data: a game content directory without it falls back to the source tree's.
fs::path SeedDir() {
    return EmbeddedServices::SeedContentDir("/nonexistent-content");
}

// Sends one JSON request and returns the answer whatever its status, so callers check Ok() before
// parsing the body. An empty ticket leaves the Authorization header out, as the login calls need.
HttpResponse PostJson(const std::string& url, const nlohmann::json& body, const std::string& ticket = "") {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = body.dump();
    r.headers.push_back({"Content-Type", "application/json"});
    if (!ticket.empty()) r.headers.push_back({"Authorization", "Bearer " + ticket});
    return HttpClient::Perform(r);
}

class Embedded : public ::testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = fs::temp_directory_path() / ("bs-embedded-" + Crypto::RandomHex(6));
        // A runtime directory of this test's own: services another test (or a game) runs at the
        // same time must not be found and shared.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied into a string because the pointer from getenv may no longer hold
        // after setenv below. An empty optional records that the variable was not set at all,
        // which differs from being set to an empty text.
        savedRuntime = runtime ? std::optional<std::string>(runtime) : std::nullopt;
        fs::create_directories(dir / "own-run");
        // This must happen before a test calls Start, which is where services already running are
        // looked for.
        setenv("XDG_RUNTIME_DIR", (dir / "own-run").c_str(), 1);
    }
    void TearDown() override {
        // Puts the process environment back exactly, removing the variable if it was not there
        // before, because later tests in the same process would otherwise inherit a deleted
        // directory.
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // The overload taking an error code does not throw, so a failed removal cannot turn a
        // passed test into a failed one.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::optional<std::string> savedRuntime;
    fs::path dir;
};

TEST_F(Embedded, RunsBothServicesOnLoopbackAndKeepsTheStoreInTheDataDirAcrossStarts) {
    const std::string customId = "embedded-test-install-0001";
    std::string playerId;
    {
        EmbeddedServices services;
        std::string error;
        ASSERT_TRUE(services.Start(dir, SeedDir(), "beatstage-dev-app", error)) << error;
        EXPECT_EQ(services.BackendUrl().rfind("http://127.0.0.1:", 0), 0u) << services.BackendUrl();
        EXPECT_EQ(services.SocialUrl().rfind("http://127.0.0.1:", 0), 0u) << services.SocialUrl();
        EXPECT_NE(services.BackendUrl(), services.SocialUrl());
        EXPECT_TRUE(fs::exists(dir / "backend.sqlite"));

        HttpRequest health;
        health.url = services.BackendUrl() + "/healthz";
        EXPECT_TRUE(HttpClient::Perform(health).Ok());

        auto login = PostJson(services.BackendUrl() + "/v1/login/custom",
                              {{"customId", customId}, {"createAccount", true}});
        ASSERT_TRUE(login.Ok()) << login.body;
        auto answer = nlohmann::json::parse(login.body);
        EXPECT_TRUE(answer["newlyCreated"].get<bool>());
        playerId = answer["playerId"].get<std::string>();
        auto data = PostJson(services.BackendUrl() + "/v1/player/data", {{"data", {{"levelPlayer", "5"}}}},
                             answer["sessionTicket"].get<std::string>());
        ASSERT_TRUE(data.Ok()) << data.body;

        // The shop's store was seeded from the content on first start.
        auto store = PostJson(services.BackendUrl() + "/v1/store/items", {{"storeId", "charactershop"}},
                              answer["sessionTicket"].get<std::string>());
        ASSERT_TRUE(store.Ok()) << store.body;
        EXPECT_FALSE(nlohmann::json::parse(store.body)["items"].empty());
    }
    EmbeddedServices again;
    std::string error;
    ASSERT_TRUE(again.Start(dir, SeedDir(), "beatstage-dev-app", error)) << error;
    auto login =
        PostJson(again.BackendUrl() + "/v1/login/custom", {{"customId", customId}, {"createAccount", true}});
    ASSERT_TRUE(login.Ok()) << login.body;
    auto answer = nlohmann::json::parse(login.body);
    EXPECT_FALSE(answer["newlyCreated"].get<bool>());
    EXPECT_EQ(answer["playerId"].get<std::string>(), playerId);
    auto info = PostJson(again.BackendUrl() + "/v1/player/info", {{"keys", {"levelPlayer"}}},
                         answer["sessionTicket"].get<std::string>());
    ASSERT_TRUE(info.Ok()) << info.body;
    EXPECT_EQ(nlohmann::json::parse(info.body)["data"]["levelPlayer"], "5");
}

// A data folder the game cannot write in: the services run on a store of this run in a temporary
// folder (a guest can sign in and play), the player is told which folder and why, and the
// temporary store goes when the services stop. With no temporary folder either, they cannot run.
TEST_F(Embedded, AnUnwritableDataFolderRunsOnAStoreOfThisRunAndSaysWhy) {
    fs::create_directories(dir);
    const fs::path notAFolder = dir / "data";
    std::ofstream(notAFolder) << "a file where the folder should be";
    const fs::path dataDir = notAFolder / "beatstage";
    std::string error;
    {
        EmbeddedServices services;
        ASSERT_TRUE(services.Start(dataDir, SeedDir(), "beatstage-dev-app", error)) << error;
        EXPECT_NE(services.DataProblem().find(dataDir.string() + " (Not a directory)"), std::string::npos)
            << services.DataProblem();
        EXPECT_NE(services.DataProblem().find("lost when you quit"), std::string::npos);
        auto login = PostJson(services.BackendUrl() + "/v1/login/custom",
                              {{"customId", "embedded-test-install-0002"}, {"createAccount", true}});
        EXPECT_TRUE(login.Ok()) << login.body;
    }
    size_t leftOver = 0;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().starts_with("beatstage-") &&
            fs::exists(entry.path() / "backend.sqlite"))
            ++leftOver;
    EXPECT_EQ(leftOver, 0u);

    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> savedTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    setenv("TMPDIR", notAFolder.c_str(), 1);
    EmbeddedServices none;
    EXPECT_FALSE(none.Start(dataDir, SeedDir(), "beatstage-dev-app", error));
    if (savedTmp)
        setenv("TMPDIR", savedTmp->c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_NE(error.find(dataDir.string()), std::string::npos) << error;
    EXPECT_NE(none.DataProblem().find("cannot save anything"), std::string::npos) << none.DataProblem();
    EXPECT_FALSE(none.Running());
}

TEST_F(Embedded, AStoreThatCannotBeOpenedIsReportedNotThrown) {
    fs::create_directories(dir);
    // A directory where the database file should be.
    fs::create_directories(dir / "backend.sqlite");
    EmbeddedServices services;
    std::string error;
    // SQLite cannot open a directory as a database, so the start has to fail. It must return false
    // with a message in error, and leave nothing running.
    EXPECT_FALSE(services.Start(dir, SeedDir(), "beatstage-dev-app", error));
    EXPECT_NE(error.find("cannot start the embedded services"), std::string::npos) << error;
    EXPECT_FALSE(services.Running());
}

}  // namespace

// A second game started while the first runs uses the first one's services: one store, one room
// service, so two windows can meet. A file left by services that no longer answer is ignored.
TEST_F(Embedded, ASecondGameUsesTheRunningGamesServicesAndAStaleFileIsIgnored) {
    std::string error;
    {
        EmbeddedServices first;
        ASSERT_TRUE(first.Start(dir, SeedDir(), "beatstage-dev-app", error)) << error;
        EXPECT_FALSE(first.Shared());
        EXPECT_EQ(first.RoomsAddress().rfind("udp://127.0.0.1:", 0), 0u) << first.RoomsAddress();
        const fs::path file = EmbeddedServices::SharedFile();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        EmbeddedServices second;
        ASSERT_TRUE(second.Start(dir / "other", SeedDir(), "beatstage-dev-app", error)) << error;
        EXPECT_TRUE(second.Shared());
        EXPECT_EQ(second.BackendUrl(), first.BackendUrl());
        EXPECT_EQ(second.RoomsAddress(), first.RoomsAddress());
        EXPECT_FALSE(fs::exists(dir / "other" / "backend.sqlite"));

        // The file of services that have gone away (the port no longer answers).
        first.Stop();
        EXPECT_FALSE(fs::exists(file));
        std::ofstream(file) << nlohmann::json{
            {"pid", static_cast<int>(getpid())},
            {"backend", "http://127.0.0.1:1"},
            {"social", "http://127.0.0.1:1"},
            {"rooms",
             "udp://127.0.0.1:1"}}.dump();
        EmbeddedServices third;
        ASSERT_TRUE(third.Start(dir, SeedDir(), "beatstage-dev-app", error)) << error;
        EXPECT_FALSE(third.Shared());
        EXPECT_NE(third.BackendUrl(), "http://127.0.0.1:1");
    }
}
namespace {

// The menu's links by default: real pages of the embedded social network, one per link, each
// naming what it is; an address set by the player is kept.
TEST_F(Embedded, TheMenusLinksOpenPagesTheEmbeddedSocialNetworkServes) {
    EmbeddedServices services;
    std::string error;
    ASSERT_TRUE(services.Start(dir, SeedDir(), "beatstage-dev-app", error)) << error;
    EmbeddedServices::Links links;
    // Only this link is set beforehand, so the call below must fill the other three and leave this
    // one alone.
    links.promotedGame2 = "https://example.org/kept";
    services.FillEmptyLinks(links);
    EXPECT_EQ(links.promotedGame2, "https://example.org/kept");
    // LinkUrls gives the complete default set, untouched by the player's choice. It supplies the
    // second game's page below, whose place in links is already taken.
    const EmbeddedServices::Links own = services.LinkUrls();
    struct Case {
        const char* what;
        std::string url;
        const char* shows;
    };
    const Case cases[] = {
        {"studio page", links.studioPage, "Nightmoth Studio"},
        {"vote post", links.votePost, "Thank you for your vote"},
        {"first promoted game", links.promotedGame1, "Neon Drift"},
        {"second promoted game", own.promotedGame2, "Tile Tempo"},
    };
    // Each link is fetched over HTTP, so a well-formed address that the social service does not
    // serve fails here. The expected words differ from page to page, which catches links that are
    // swapped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.url.rfind(services.SocialUrl(), 0), 0u) << c.url;
        HttpRequest r;
        r.url = c.url;
        HttpResponse page = HttpClient::Perform(r);
        ASSERT_TRUE(page.Ok()) << page.status << page.error;
        EXPECT_NE(page.body.find(c.shows), std::string::npos);
        EXPECT_NE(page.body.find("<html"), std::string::npos);
    }
    // Four different pages.
    EXPECT_NE(own.studioPage, own.votePost);
    EXPECT_NE(own.promotedGame1, own.promotedGame2);
}

}  // namespace
