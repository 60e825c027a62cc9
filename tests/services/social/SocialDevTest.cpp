/*
 * Drives a SocialDevService over real HTTP on its own URL and checks the login dialog, the
 * profile, picture, token inspection and test-user endpoints. A test typically submits the dialog,
 * cuts the access token out of the Location header and then spends it on /me or /debug_token. Both
 * fixtures hand the service a clock that reads nowMs, so tokens expire when a test moves that
 * value and not by waiting. The first fixture starts one service per test, while the second can
 * replace the service during a test to see what survives in the data directory.
 */
#include "services/social/SocialDevService.h"
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

// GoogleTest builds a fresh fixture object for each test, so users, tokens and allowed origins
// made in one test are not seen by the next.
class SocialDev : public ::testing::Test {
protected:
    void SetUp() override {
        SocialDevOptions o;
        o.appId = "app-1";
        o.appSecret = "app-1-secret-0123456789";
        o.tokenTtlSeconds = 600;
        // The callback captures this and reads nowMs while the service handles requests. The
        // blocking client occupies the test thread, so the answer comes from another thread, which
        // is why the clock is atomic.
        service = std::make_unique<SocialDevService>(o, [this] { return nowMs.load(); });
        service->Start();
        client = std::make_unique<httplib::Client>(service->Url());
    }
    // The app credential is the id and the secret joined by '|'. It is encoded here because it
    // goes straight into a query string, where '|' becomes %7C.
    std::string AppToken() { return UrlText::Encode("app-1|app-1-secret-0123456789"); }
    json TestUser(const std::string& name) {
        auto res = client->Post(
            ("/app-1/accounts/test-users?name=" + UrlText::Encode(name) + "&access_token=" + AppToken())
                .c_str());
        EXPECT_TRUE(res && res->status == 200);
        return json::parse(res->body);
    }
    // Declared before service, so it is destroyed after it and the clock callback has a live value
    // to read until the service is gone.
    std::atomic<int64_t> nowMs{1'800'000'000'000};
    std::unique_ptr<SocialDevService> service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(SocialDev, TheDialogRedirectsToTheLoopbackAddressWithATokenAndTheState) {
    auto page = client->Get(
        "/dialog/oauth?client_id=app-1&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcb&state=xyz");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The form has to ask for a name and carry the state along in a value, since the POST below
    // sends both back.
    EXPECT_NE(page->body.find("name=\"name\""), std::string::npos);
    EXPECT_NE(page->body.find("value=\"xyz\""), std::string::npos);

    auto res = client->Post(
        "/dialog/oauth",
        "name=Rin%20Tanaka&client_id=app-1&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcb&state=xyz",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    std::string location = res->get_header_value("Location");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(location.rfind("http://127.0.0.1:5555/cb?access_token=", 0), 0u) << location;
    EXPECT_NE(location.find("&state=xyz"), std::string::npos) << location;
    // Takes what lies between the first '=' and the first '&'. That works because this
    // redirect_uri has no query of its own: in "...cb?access_token=T&state=xyz" those two
    // characters enclose exactly T.
    std::string token = location.substr(location.find('=') + 1, location.find('&') - location.find('=') - 1);

    auto me = client->Get(("/me?fields=id,last_name,first_name&access_token=" + token).c_str());
    ASSERT_TRUE(me);
    ASSERT_EQ(me->status, 200) << me->body;
    auto profile = json::parse(me->body);
    // The single name typed into the dialog comes back split at the space, "Rin Tanaka" giving
    // first name and last name.
    EXPECT_EQ(profile["first_name"], "Rin");
    EXPECT_EQ(profile["last_name"], "Tanaka");
    EXPECT_FALSE(profile["id"].get<std::string>().empty());
}

TEST_F(SocialDev, OnlyLoopbackRedirectsAndThisAppAreServed) {
    for (const char* uri :
         {"https://example.invalid/cb", "http://127.0.0.1.evil.invalid/cb", "http://localhostx/",
          "javascript:alert(1)", "http://127.0.0.1:80@evil.invalid/cb", "http://localhost@evil.invalid/",
          "http://127.0.0.1\\@evil.invalid/", "https://127.0.0.1:4000/cb", "http://127.0.0.1:4000/cb#x"}) {
        EXPECT_FALSE(SocialDevService::IsLoopbackRedirect(uri)) << uri;
        // The same address goes through the dialog as well, so the static check and the endpoint
        // have to agree.
        auto res =
            client->Get(("/dialog/oauth?client_id=app-1&redirect_uri=" + UrlText::Encode(uri)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << uri;
    }
    for (const char* uri : {"http://127.0.0.1:4000/cb", "http://localhost:1/", "http://[::1]:80/x"})
        EXPECT_TRUE(SocialDevService::IsLoopbackRedirect(uri)) << uri;
    // The redirect target is an acceptable loopback address, so the refusal has to come from the
    // unknown client_id.
    auto other = client->Get("/dialog/oauth?client_id=app-2&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2F");
    EXPECT_EQ(other->status, 400);
}

// The dialog's answer to the browser game's page (ORIGIN/play/): the token in the fragment.
TEST_F(SocialDev, TheBrowserGameOfAnAllowedOriginGetsItsTokenInTheFragment) {
    // Called after Start(), so an origin can be added while the service is already running.
    service->AllowWebOrigin("https://game.example.com");
    // These differ in ways that leave the origin the same: the default port 443 written out, a
    // query, upper case in the host. The loopback entry was not allowed by name, and its /play/
    // path gets the fragment answer, whereas /cb on loopback gets the token in the query.
    for (const std::string page :
         {"https://game.example.com/play/", "https://game.example.com/play/index.html",
          "https://game.example.com:443/play/?lang=ja", "https://GAME.example.com/play/",
          "http://127.0.0.1:8470/play/"}) {
        auto dialog = client->Get(
            ("/dialog/oauth?client_id=app-1&state=s-1_x&redirect_uri=" + UrlText::Encode(page)).c_str());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->status, 200) << page << dialog->body;
        auto res = client->Post("/dialog/oauth",
                                "name=Rin&client_id=app-1&state=s-1_x&redirect_uri=" + UrlText::Encode(page),
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 302) << page << res->body;
        const std::string location = res->get_header_value("Location");
        // The redirect must begin with the page exactly as it was sent, including ":443", the
        // upper-case host or "?lang=ja", and the fragment follows directly after it.
        ASSERT_EQ(location.rfind(page + "#access_token=", 0), 0u) << location;
        // The fragment has the same key=value&key=value form as a posted body, so the form parser
        // can read it once the '#' is cut off.
        const auto answer = UrlText::ParseForm(location.substr(location.find('#') + 1));
        EXPECT_EQ(answer.at("state"), "s-1_x") << location;
        // Equals tokenTtlSeconds from SetUp, in seconds and as text.
        EXPECT_EQ(answer.at("expires_in"), "600");
        auto me = client->Get(("/me?fields=first_name&access_token=" + answer.at("access_token")).c_str());
        ASSERT_TRUE(me);
        EXPECT_EQ(me->status, 200) << page;
    }
}

// Any other target would hand the token to whoever wrote the link.
TEST_F(SocialDev, NoOtherPageMayReceiveAToken) {
    // With the origin allowed, the entries below still fail on one part each or more: the path
    // ("/play" lacks the slash, "/Play/" differs in case), the scheme, the port 8443, the real
    // host behind '@', or a fragment. Path case therefore counts although host case does not.
    service->AllowWebOrigin("https://game.example.com");
    for (const char* page : {"https://evil.example.com/play/",
                             "https://game.example.com/",
                             "https://game.example.com/other/",
                             "https://game.example.com/play",
                             "https://game.example.com/play/steal.html",
                             "https://game.example.com/play/../steal",
                             "https://game.example.com/play/%2e%2e/steal",
                             "https://game.example.com/Play/",
                             "http://game.example.com/play/",
                             "https://game.example.com:8443/play/",
                             "https://game.example.com.evil.example/play/",
                             "https://game.example.com@evil.example/play/",
                             "https://evil.example/play/?https://game.example.com/play/",
                             "https://game.example.com/play/#frag",
                             "https://game.example.com\\@evil.example/play/",
                             "//game.example.com/play/",
                             "/play/",
                             "javascript:alert(1)//https://game.example.com/play/",
                             "https://game.example.com /play/",
                             ""}) {
        EXPECT_FALSE(service->RedirectAllowed(page)) << page;
        auto dialog = client->Get(
            ("/dialog/oauth?client_id=app-1&state=s&redirect_uri=" + UrlText::Encode(page)).c_str());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->status, 400) << page;
        // The POST is tried separately because a caller can submit the form without having loaded
        // the page, so the check on GET alone would not be enough.
        auto res = client->Post("/dialog/oauth",
                                "name=Rin&client_id=app-1&state=s&redirect_uri=" + UrlText::Encode(page),
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << page;
        // A refusal must not leak a token by either route, neither as a redirect nor in the error
        // text. Tokens start with "EAA", so searching for that prefix covers whichever token might
        // have been issued.
        EXPECT_FALSE(res->has_header("Location")) << page;
        EXPECT_EQ(res->body.find("EAA"), std::string::npos) << page;
    }
    // Before its origin is allowed, the game's page on another server is one of them.
    EXPECT_FALSE(service->RedirectAllowed("https://later.example.com/play/"));
    service->AllowWebOrigin("https://later.example.com");
    EXPECT_TRUE(service->RedirectAllowed("https://later.example.com/play/"));
}

TEST_F(SocialDev, TokenInspectionNeedsTheAppCredentialsAndReportsExpiry) {
    auto user = TestUser("Test Person");
    std::string token = user["access_token"];
    auto inspect = [&](const std::string& appToken) {
        return client->Get(("/debug_token?input_token=" + token + "&access_token=" + appToken).c_str());
    };
    // The app id is right and only the secret is wrong, so this shows that the secret itself is
    // compared.
    auto bad = inspect(UrlText::Encode("app-1|wrong-secret"));
    EXPECT_EQ(bad->status, 400);
    auto ok = inspect(AppToken());
    ASSERT_EQ(ok->status, 200);
    auto data = json::parse(ok->body)["data"];
    EXPECT_TRUE(data["is_valid"].get<bool>());
    EXPECT_EQ(data["app_id"], "app-1");
    EXPECT_EQ(data["user_id"], user["id"]);
    // The lifetime is 600 s, or 600,000 ms, so this moves the clock one second past expiry.
    nowMs += 601'000;
    // Inspection still answers with a data object for an expired token and reports it through
    // is_valid, while /me refuses the same token with 401.
    EXPECT_FALSE(json::parse(inspect(AppToken())->body)["data"]["is_valid"].get<bool>());
    EXPECT_EQ(client->Get(("/me?access_token=" + token).c_str())->status, 401);
}

TEST_F(SocialDev, TestUsersNeedTheAppCredentials) {
    auto res = client->Post("/app-1/accounts/test-users?name=X&access_token=app-1%7Cnope");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // These credentials belong to app-1 but the path names app-2.
    auto wrongApp = client->Post(("/app-2/accounts/test-users?access_token=" + AppToken()).c_str());
    EXPECT_EQ(wrongApp->status, 400);
}

TEST_F(SocialDev, EachUserHasAPictureOfItsOwn) {
    std::string a = TestUser("A Person")["id"];
    std::string b = TestUser("B Person")["id"];
    auto pa = client->Get(("/" + a + "/picture?type=normal").c_str());
    auto pb = client->Get(("/" + b + "/picture?type=normal").c_str());
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(pa->status, 200);
    EXPECT_EQ(pa->get_header_value("Content-Type"), "image/png");
    // The eight signature bytes contain no zero byte, so the std::string built from the literal
    // keeps the full length.
    EXPECT_EQ(pa->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    // Width and height in the header chunk: 100 x 100 for "normal".
    EXPECT_EQ(static_cast<unsigned char>(pa->body[19]), 100);
    // A PNG has 8 signature bytes, then 4 of chunk length and 4 of chunk type. The width fills
    // bytes 16 to 19 and the height 20 to 23, high byte first, so 19 and 23 hold the low bytes,
    // and 100 fits in one byte.
    EXPECT_EQ(static_cast<unsigned char>(pa->body[23]), 100);
    EXPECT_NE(pa->body, pb->body);
    // Pictures differ between users but must be stable for one user, so a second fetch has to
    // return identical bytes.
    EXPECT_EQ(pa->body, client->Get(("/" + a + "/picture?type=normal").c_str())->body);
    EXPECT_EQ(client->Get("/12345/picture?type=normal")->status, 404);
}

// social-dev on a data dir, restarted as the game restarts it.
class SocialDevRestart : public ::testing::Test {
protected:
    void Restart(const std::string& dataDir) {
        // The old client and service are destroyed before the new ones are built. Plain assignment
        // to the pointer would construct the new service first, and two of them would then exist
        // on one data directory. The clock is left alone, so time carries over a restart.
        client.reset();
        service.reset();
        SocialDevOptions o;
        o.appId = "app-1";
        o.appSecret = "app-1-secret-0123456789";
        o.tokenTtlSeconds = 600;
        o.dataDir = dataDir;
        service = std::make_unique<SocialDevService>(o, [this] { return nowMs.load(); });
        service->Start();
        client = std::make_unique<httplib::Client>(service->Url());
    }
    // Uses the same directory each time, which is what lets state pass from one service to the
    // next. Restart("") runs without a data directory.
    void Restart() { Restart(dir.path.string()); }
    // Submits the login dialog; returns the token from the redirect.
    std::string SignIn(const std::string& name) {
        auto res =
            client->Post("/dialog/oauth",
                         "name=" + UrlText::Encode(name) +
                             "&client_id=app-1&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcb&state=s",
                         "application/x-www-form-urlencoded");
        EXPECT_TRUE(res && res->status == 302);
        if (!res) return "";
        std::string location = res->get_header_value("Location");
        // "access_token=" is 13 characters long, so start lands on the first character of the
        // token, which then runs up to the '&' before the state.
        size_t start = location.find("access_token=") + 13;
        return location.substr(start, location.find('&', start) - start);
    }
    // Returns 0 when no response arrived, which no HTTP status equals. The id is written only on a
    // 200, so otherwise the caller's string keeps its old value.
    int MeStatus(const std::string& token, std::string* id = nullptr) {
        auto res = client->Get(("/me?fields=id&access_token=" + token).c_str());
        if (!res) return 0;
        if (id && res->status == 200) *id = json::parse(res->body)["id"];
        return res->status;
    }
    json Inspect(const std::string& token) {
        auto res = client->Get(("/debug_token?input_token=" + token +
                                "&access_token=" + UrlText::Encode("app-1|app-1-secret-0123456789"))
                                   .c_str());
        // A 200 is expected for expired tokens too, since their state is reported inside data.
        EXPECT_TRUE(res && res->status == 200);
        return res ? json::parse(res->body)["data"] : json();
    }
    // Declared first and so destroyed last, after the service that may hold files in it has gone.
    TempDir dir;
    std::atomic<int64_t> nowMs{1'800'000'000'000};
    std::unique_ptr<SocialDevService> service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(SocialDevRestart, ATokenIssuedBeforeARestartIsValidAfterIt) {
    Restart();
    std::string dialogToken = SignIn("Rin Tanaka");
    std::string idBefore;
    ASSERT_EQ(MeStatus(dialogToken, &idBefore), 200);
    // A second kind of token, issued through the test-user endpoint, has to survive the restart
    // just like the one from the dialog.
    auto res = client->Post(
        "/app-1/accounts/test-users?name=Test%20Person&access_token=app-1%7Capp-1-secret-0123456789");
    ASSERT_TRUE(res && res->status == 200);
    json testUser = json::parse(res->body);

    Restart();
    std::string idAfter;
    EXPECT_EQ(MeStatus(dialogToken, &idAfter), 200);
    EXPECT_EQ(idAfter, idBefore);
    auto profile = client->Get(("/me?fields=first_name,last_name&access_token=" + dialogToken).c_str());
    ASSERT_TRUE(profile && profile->status == 200);
    // Compares the whole object, so a field that was not asked for, such as id, would fail the
    // test.
    EXPECT_EQ(json::parse(profile->body), (json{{"first_name", "Rin"}, {"last_name", "Tanaka"}}));
    auto data = Inspect(testUser["access_token"]);
    EXPECT_TRUE(data["is_valid"].get<bool>());
    EXPECT_EQ(data["user_id"], testUser["id"]);
    EXPECT_EQ(client->Get(("/" + idAfter + "/picture").c_str())->status, 200);
    // Has the shape of a real token, 3 + 64 = 67 characters, but was not issued, so a matching
    // format alone must not be accepted.
    EXPECT_EQ(MeStatus("EAA" + std::string(64, '0')), 401);
}

TEST_F(SocialDevRestart, TokensAreKeptOnlyAsHashes) {
    Restart();
    std::string token = SignIn("Rin Tanaka");
    ASSERT_EQ(token.size(), 67u);
    // Restarting and using the token proves that it was really stored. Without this step the
    // search below could pass simply because nothing had been saved.
    Restart();
    ASSERT_EQ(MeStatus(token), 200);
    // Ends the service before its files are read, so that whatever it writes on shutdown is
    // searched as well.
    service.reset();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searches for the 64 characters after the "EAA" prefix, so a copy stored without the
        // prefix would be found too.
        EXPECT_EQ(bytes.find(token.substr(3)), std::string::npos) << entry.path();
        ++files;
    }
    // An empty directory would pass the loop without checking anything.
    EXPECT_GT(files, 0);
}

TEST_F(SocialDevRestart, TheSameNameGivesTheSameUserAcrossRestarts) {
    Restart();
    std::string first, again, other;
    ASSERT_EQ(MeStatus(SignIn("Rin Tanaka"), &first), 200);
    ASSERT_EQ(MeStatus(SignIn("Rin Tanaka"), &again), 200);
    // One letter shorter, so near-identical names must still give different ids.
    ASSERT_EQ(MeStatus(SignIn("Rin Tanak"), &other), 200);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // The id is computed from the name by a static function, without a service, which is why it
    // can stay the same with no stored data.
    EXPECT_EQ(first, SocialDevService::IdForName("Rin Tanaka"));
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << first;

    Restart();
    std::string afterRestart;
    ASSERT_EQ(MeStatus(SignIn("Rin Tanaka"), &afterRestart), 200);
    EXPECT_EQ(afterRestart, first);
    // Without a data dir, too: the id comes from the name.
    Restart("");
    std::string inMemory;
    ASSERT_EQ(MeStatus(SignIn("Rin Tanaka"), &inMemory), 200);
    EXPECT_EQ(inMemory, first);
}

TEST_F(SocialDevRestart, AnExpiredTokenStaysRefusedAfterARestart) {
    Restart();
    std::string token = SignIn("Rin Tanaka");
    std::string fresh;
    // The first token was issued at 0 s and ends at 600 s. The clock now stands at 601 s, so the
    // token issued next ends at 1201 s and is still good after the restart.
    nowMs += 601'000;
    fresh = SignIn("Rin Tanaka");
    ASSERT_EQ(MeStatus(token), 401);

    Restart();
    auto me = client->Get(("/me?access_token=" + token).c_str());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401);
    // The message must say expired, so the restarted service still recognises the token instead of
    // treating it as unknown.
    EXPECT_NE(me->body.find("expired"), std::string::npos) << me->body;
    EXPECT_FALSE(Inspect(token)["is_valid"].get<bool>());
    EXPECT_EQ(MeStatus(fresh), 200);
    // Brings the clock to 1202 s, past the second token's end at 1201 s, before the new service
    // starts. It therefore loads a token that has already run out.
    nowMs += 601'000;
    Restart();
    EXPECT_EQ(MeStatus(fresh), 401);
}

TEST_F(SocialDevRestart, WithoutADataDirNothingIsWrittenAndTokensEndWithTheService) {
    auto cwd = std::filesystem::current_path();
    // A file written under a relative path would land in this empty directory, where the last
    // check finds it. The working directory belongs to the whole process, so it is put back
    // afterwards.
    std::filesystem::current_path(dir.path);
    Restart("");
    std::string token = SignIn("Rin Tanaka");
    ASSERT_EQ(MeStatus(token), 200);
    Restart("");
    EXPECT_EQ(MeStatus(token), 401);
    // Stopped before the check, so files written during shutdown count too.
    service.reset();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace bs::test
