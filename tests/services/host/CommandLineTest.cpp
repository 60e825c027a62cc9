/*
 * Runs the server program as a separate process and judges it by exit status, output and the
 * addresses it prints. Short commands go through RunServer, which waits for the end and returns
 * status and text. Long-running ones go through ServerProcess, where a test reads the listening
 * line first, takes the addresses from it, talks to the services over HTTP and stops the process
 * with SIGTERM. Each test that touches data has its own temporary directory, which the commands in
 * that test share.
 */
#include "tests/services/support/BackendFixture.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {

TEST(CommandLine, HelpListsTheSettings) {
    auto [status, out] = RunServer("backend --help");
    EXPECT_EQ(status, 0);
    // Only the presence of each flag is checked, so the wording and order of the help text may
    // change freely.
    for (const char* flag :
         {"--config", "--backend-port", "--storage-kind", "--social-app-secret", "--realtime-token-secret",
          "--backend-add-coin-cap", "--backend-ticket-ttl-seconds"})
        EXPECT_NE(out.find(flag), std::string::npos) << flag;
}

TEST(CommandLine, OutsideDevelopmentModeSecretsAreRequired) {
    TempDir dir;
    auto [status, out] = RunServer("backend --backend-port 0 --data-dir " + dir.path.string());
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("social.app_secret is not set"), std::string::npos) << out;
    // "short" has 5 characters, so this run gets past the check for a missing secret and fails on
    // the minimum length of 16.
    auto [status2, out2] =
        RunServer("backend --backend-port 0 --social-app-secret short --data-dir " + dir.path.string());
    EXPECT_NE(status2, 0);
    EXPECT_NE(out2.find("shorter than 16"), std::string::npos) << out2;
}

TEST(CommandLine, SettingsComeFromTheConfigFileAndFlagsWin) {
    TempDir dir;
    // The content is written first because its path goes into the config file below.
    std::string content = WriteTestContent(dir.path / "content");
    std::ofstream(dir.path / "server.toml") << "data_dir = \"" << dir.path.string() << "\"\n"
                                            << "content_dir = \"" << content << "\"\n"
                                            << "[backend]\nport = 1\nadd_coin_cap = 5\n"
                                            << "[social]\napp_secret = \"0123456789abcdef0123\"\n"
                                            << "[realtime]\ntoken_secret = \"0123456789abcdef0123\"\n";
    // The file says port 1 and the flag says 0. Port 0 lets the system choose a free port, so the
    // real address has to be read from the listening line.
    ServerProcess server({"backend", "--config", (dir.path / "server.toml").string(), "--backend-port", "0"});
    std::string url = ServerProcess::Address(server.ReadListeningLine(), "backend");
    ASSERT_FALSE(url.empty());
    Api api(url);
    auto login =
        api.Post("/v1/login/custom", {{"customId", "config-test-install-1"}, {"createAccount", true}});
    ASSERT_EQ(login.status, 200);
    // The value 6 is one above the add_coin_cap of 5 in the file, so a refusal shows that the
    // setting reached the backend even though the port was overridden by a flag.
    auto a =
        api.Post("/v1/functions/execute", {{"functionName", "addCoin"}, {"functionParameter", {{"val", 6}}}},
                 login.body["sessionTicket"]);
    EXPECT_EQ(a.Code(), "InvalidArgument");  // the file's cap of 5
    // An exit status of 0 means the server took the signal as a request to shut down and ended
    // normally.
    EXPECT_EQ(server.Kill(SIGTERM), 0);
}

TEST(CommandLine, AllServesBothAndAdminCommandsWorkOnItsStore) {
    TempDir dir;
    // The leading space matters, since this text is appended directly to the commands below.
    std::string common =
        " --data-dir " + dir.path.string() + " --content-dir " + WriteTestContent(dir.path / "content");
    // The coupons are made before a server runs, so redeeming one later proves that the command
    // and the server use the same store. Logging stays at warn because the non-empty lines of the
    // output are counted as codes, and an extra line would break the count of 3.
    auto [made, codes] =
        RunServer("admin coupon create --item c --uses 1 --count 3 --log-level warn" + common);
    ASSERT_EQ(made, 0) << codes;
    std::vector<std::string> list;
    std::istringstream lines(codes);
    for (std::string l; std::getline(lines, l);)
        if (!l.empty()) list.push_back(l);
    ASSERT_EQ(list.size(), 3u) << codes;

    {
        // The server lives only in this block and has ended before the backup is taken. All four
        // ports are 0, so test runs in parallel do not collide.
        ServerProcess server({"all", "--dev", "--backend-port", "0", "--social-dev-port", "0", "--rooms-port",
                              "0", "--rooms-http-port", "0", "--data-dir", dir.path.string(), "--log-level",
                              "warn"});
        std::string line = server.ReadListeningLine();
        std::string backend = ServerProcess::Address(line, "backend");
        std::string social = ServerProcess::Address(line, "social");
        ASSERT_FALSE(backend.empty()) << line;
        ASSERT_FALSE(social.empty()) << line;
        EXPECT_EQ(ServerProcess::Address(line, "rooms").rfind("udp://127.0.0.1:", 0), 0u) << line;
        Api api(backend);
        auto login =
            api.Post("/v1/login/custom", {{"customId", "admin-test-install-1"}, {"createAccount", true}});
        // One code of the three is redeemed, which gives the single redemption that the backup is
        // checked for below.
        auto redeem = api.Post("/v1/coupons/redeem", {{"couponCode", list[1]}, {"catalogVersion", "ver0"}},
                               login.body["sessionTicket"]);
        EXPECT_EQ(redeem.status, 200) << redeem.body.dump();
        // The login dialog is served by the same process at its own address.
        httplib::Client dialog(social);
        auto page = dialog.Get(
            "/dialog/oauth?client_id=beatstage-dev-app&redirect_uri=http://127.0.0.1:9/cb&state=s");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(server.Kill(SIGTERM), 0);
    }

    auto backupPath = (dir.path / "copy.sqlite").string();
    auto [backedUp, out] = RunServer("admin backup " + backupPath + " --log-level warn" + common);
    ASSERT_EQ(backedUp, 0) << out;
    // The copy is opened as a store of its own, so the counts come from the backup file and not
    // from the original. It must hold both the 3 coupons from the admin command and the 1
    // redemption the server recorded.
    StoreSettings copy;
    copy.sqlitePath = backupPath;
    auto store = Store::Open(copy);
    store->Read([&](StoreTx& tx) {
        // COUNT(*) yields a row even for an empty table, so the result can be dereferenced
        // directly.
        EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM coupons")->Int(0), 3);
        EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM coupon_redemptions")->Int(0), 1);
    });
    auto [again, refused] = RunServer("admin backup " + backupPath + " --log-level warn" + common);
    EXPECT_NE(again, 0);  // an existing file is never overwritten
    auto [loaded, summary] = RunServer("admin content load --log-level warn" + common);
    EXPECT_EQ(loaded, 0);
    EXPECT_NE(summary.find("loaded 4 characters and 2 store items"), std::string::npos) << summary;
}

TEST(CommandLine, AllServesTheBrowserGameAndItsLoginComesBackToIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "web");
    // The short page text is compared as a whole below, which shows that /play/ delivers this
    // index.html.
    std::ofstream(dir.path / "web" / "index.html") << "<!doctype html>game";
    ServerProcess server({"all",
                          "--dev",
                          "--backend-port",
                          "0",
                          "--social-dev-port",
                          "0",
                          "--rooms-port",
                          "0",
                          "--rooms-http-port",
                          "0",
                          "--data-dir",
                          dir.path.string(),
                          "--content-dir",
                          WriteTestContent(dir.path / "content"),
                          "--web-root",
                          (dir.path / "web").string(),
                          "--web-origin",
                          "https://game.example.com",
                          "--log-level",
                          "warn"});
    const std::string line = server.ReadListeningLine();
    const std::string backend = ServerProcess::Address(line, "backend");
    const std::string play = ServerProcess::Address(line, "play");
    ASSERT_FALSE(backend.empty()) << line;
    // The game is served by the backend itself, under /play/ at the same origin.
    ASSERT_EQ(play, backend + "/play/") << line;
    httplib::Client web(backend);
    auto page = web.Get("/play/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<!doctype html>game");

    // The page finds the login dialog and the game's application id through its own server.
    auto services = web.Get("/play/services.json");
    ASSERT_TRUE(services);
    EXPECT_EQ(services->status, 200);
    EXPECT_EQ(services->get_header_value("Cross-Origin-Resource-Policy"), "same-origin");
    const json found = json::parse(services->body, nullptr, false);
    EXPECT_EQ(found.value("socialUrl", ""), ServerProcess::Address(line, "social")) << services->body;
    EXPECT_EQ(found.value("socialAppId", ""), "beatstage-dev-app") << services->body;

    httplib::Client dialog(ServerProcess::Address(line, "social"));
    // The redirect address is encoded because it travels inside a form body, where a bare "&" or
    // "=" would split it into other fields.
    auto submit = [&](const std::string& redirect) {
        return dialog.Post("/dialog/oauth",
                           "name=Web%20Player&client_id=beatstage-dev-app&state=abc&redirect_uri=" +
                               UrlText::Encode(redirect),
                           "application/x-www-form-urlencoded");
    };
    // Accepted targets are the game's own address, a page beneath it, and /play/ on the origin
    // given with --web-origin.
    for (const std::string& target :
         {play, backend + "/play/index.html", std::string("https://game.example.com/play/")}) {
        auto res = submit(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 302) << target << res->body;
        // The Location must be the requested target followed at once by the fragment. Browsers do
        // not send fragments to servers, so the token stays with the page.
        EXPECT_EQ(res->get_header_value("Location").rfind(target + "#access_token=", 0), 0u)
            << res->get_header_value("Location");
    }
    // One target has a foreign origin. The other has the allowed origin but a path outside /play/,
    // so a matching origin alone is not enough.
    for (const std::string& target :
         {std::string("https://evil.example.com/play/"), std::string("https://game.example.com/")}) {
        auto res = submit(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << target;
    }
    // The first server has to be gone before the next process starts on the same data directory.
    EXPECT_EQ(server.Kill(SIGTERM), 0);

    // social-dev on its own takes the same setting.
    ServerProcess social({"social-dev", "--dev", "--social-dev-port", "0", "--data-dir", dir.path.string(),
                          "--web-origin", "https://game.example.com", "--log-level", "warn"});
    httplib::Client alone(ServerProcess::Address(social.ReadListeningLine(), "social"));
    // There is no backend in this process, so the redirect can only be accepted because of
    // --web-origin.
    auto res = alone.Post("/dialog/oauth",
                          "name=Web%20Player&client_id=beatstage-dev-app&state=abc&redirect_uri=" +
                              UrlText::Encode("https://game.example.com/play/"),
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302) << res->body;
    EXPECT_EQ(social.Kill(SIGTERM), 0);
}

}  // namespace bs::test
