/*
 * Drives the login scene end to end, from a press or a stored token to the menu or the error
 * popup. The fixture's host supplies the social network and the backend; a test prepares accounts
 * through Post or ReturningPlayer, sets LoginS::config and the browser opener, and then starts the
 * scene. From there StepUntil runs the engine until MenuS is active or the popup is up, and the
 * checks read the shared global state, the popup and the loading screen. The configuration and the
 * opener are process-wide, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "StartupFixture.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/ui/Button.h"
#include "online/ProgressOutbox.h"
#include "platform/Browser.h"
#include "platform/SocialLoginCache.h"
#include "platform/SocialLoginDesktop.h"
#include "protocol/CustomLogin.h"
#include "scenes/LoginScene.h"
#include "services/backend/BackendService.h"
#include "services/social/SocialDevService.h"
#include "startup/LoginS.h"
#include "tests/support/FailingForwarder.h"

using namespace bs;
using namespace bs::startuptest;
using bs::test::FailingForwarder;

namespace {

// Splits on '&' and at the first '=' of each piece, then decodes both halves, with '+' read as a
// space. A piece without '=' is dropped, a repeated key keeps its last value, and a URL without
// '?' gives an empty map.
std::map<std::string, std::string> QueryOf(const std::string& url) {
    std::map<std::string, std::string> out;
    auto q = url.find('?');
    if (q == std::string::npos) return out;
    std::string rest = url.substr(q + 1);
    size_t start = 0;
    // For "a=1&b=2", length 7, start goes 0, 4, 8 and the loop ends. The last piece has no '&'
    // after it, so end becomes the length and start passes it by one.
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(start, end - start);
        auto eq = pair.find('=');
        if (eq != std::string::npos)
            out[httplib::detail::decode_url(pair.substr(0, eq), true)] =
                httplib::detail::decode_url(pair.substr(eq + 1), true);
        start = end + 1;
    }
    return out;
}

HttpResponse Get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return HttpClient::Perform(r);
}

// The login scene with the desktop social login, against social-dev and the backend.
class Login : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        engine->RegisterScene("MenuS", [](Engine& e) { e.CreateNode("menuOnly"); });
        LoginScene::Register(*engine);
        LoginS::config = {"beatstage", ""};
        cacheFile = dir / "state" / "social-login.json";
    }
    void TearDown() override {
        // Some openers capture the fixture or a test's local variables, so none may stay installed
        // once the test is over.
        Browser::SetOpener(nullptr);
        LoginS::config = {"beatstage", ""};
        StartupFixture::TearDown();
    }

    void StartLoginScene(const std::string& presetToken = "", float timeoutSeconds = 30) {
        // The login system is added before LoadScene so that it exists when the scene starts.
        // LoginS::config is not set here, so a test that needs other values sets them before this
        // call. A failed ASSERT in here leaves only the helper, not the test that called it.
        SocialLoginDesktop::Options o;
        o.graphUrl = host->SocialUrl();
        o.appId = host->Settings().socialAppId;
        o.presetToken = presetToken;
        o.cacheFile = cacheFile;
        o.timeoutSeconds = timeoutSeconds;
        sdk = engine->AddSystem<SocialLoginDesktop>(*engine, o);
        engine->LoadScene("LoginS");
        ASSERT_NE(LoginS::Instance, nullptr);
    }
    LoginS* Controller() const { return LoginS::Instance; }
    bool ButtonShown() const { return Controller()->loginBtn->node->ActiveInHierarchy(); }
    bool InMenu() const { return engine->ActiveScene() == "MenuS"; }

    // A player of the social network who has played before: an account with the given data.
    std::string ReturningPlayer(const nlohmann::json& data, int coins, int rank, const std::string& name) {
        // Builds the account through the backend's own API before the login scene runs, and leaves
        // the social user's id in socialUserId for the checks. An empty data object, 0 coins, rank
        // 0 or an empty name sends no request for that part, so the account simply lacks it. The
        // returned token goes to StartLoginScene or into the cache file.
        auto [user, token] = host->Social()->CreateUser("Rin Returning", 3600);
        socialUserId = user.id;
        auto login = Post("/v1/login/social",
                          {{"titleId", "beatstage"}, {"accessToken", token}, {"createAccount", true}});
        std::string ticket = login["sessionTicket"].get<std::string>();
        if (!data.empty()) Post("/v1/player/data", {{"data", data}}, ticket);
        if (coins > 0)
            Post("/v1/functions/execute",
                 {{"functionName", "addCoin"}, {"functionParameter", {{"val", coins}}}}, ticket);
        if (rank != 0)
            Post("/v1/functions/execute",
                 {{"functionName", "updateELORank"}, {"functionParameter", {{"Rank", rank}}}}, ticket);
        if (!name.empty()) Post("/v1/player/display-name", {{"displayName", name}}, ticket);
        return token;
    }

    // The player in the system browser: opens the dialog, types a name and submits it; the
    // dialog then redirects the browser to the game's loopback address.
    void PlayerSignsInInBrowser(const std::string& name) {
        // The opener plays the browser in one go: it loads the dialog page, posts the name with
        // client_id, redirect_uri and state copied from the URL, and expects a 302. The client
        // doesn't follow redirects by itself, so the Location is fetched by hand, and the status
        // of the game's loopback answer is kept in redirectAnswer. A false return with error
        // filled in reports that the browser couldn't do its part.
        Browser::SetOpener([this, name](const std::string& url, std::string& error) {
            openedUrl = url;
            HttpResponse page = Get(url);
            if (!page.Ok()) {
                error = "dialog page: " + page.body;
                return false;
            }
            auto q = QueryOf(url);
            httplib::Client social(host->SocialUrl());
            auto res = social.Post("/dialog/oauth", httplib::Params{{"name", name},
                                                                    {"client_id", q["client_id"]},
                                                                    {"redirect_uri", q["redirect_uri"]},
                                                                    {"state", q["state"]}});
            if (!res || res->status != 302) {
                error = "the dialog did not redirect";
                return false;
            }
            redirectAnswer = Get(res->get_header_value("Location")).status;
            return true;
        });
    }

    fs::path cacheFile;
    SocialLoginDesktop* sdk = nullptr;
    std::string openedUrl;
    int redirectAnswer = 0;
    std::string socialUserId;
};

TEST_F(Login, ANewPlayerSignsInThroughTheBrowserAndGoesStraightToTheMenu) {
    global->userName = "untouched";
    PlayerSignsInInBrowser("Newcomer");
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized() && ButtonShown(); }, 200));
    Frame();
    EXPECT_FALSE(popup->IsShown());
    ASSERT_TRUE(Controller()->loginBtn->Press());
    EXPECT_TRUE(Controller()->IsProgress());
    // A second press while the attempt runs starts nothing.
    std::string firstUrl = openedUrl;
    Controller()->loginBtn->Press();
    EXPECT_EQ(openedUrl, firstUrl);

    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    auto q = QueryOf(openedUrl);
    EXPECT_EQ(q["client_id"], host->Settings().socialAppId);
    // rfind with position 0 can match only at the very start, so this is a starts-with test that
    // leaves the port open.
    EXPECT_EQ(q["redirect_uri"].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_GE(q["state"].size(), 32u);
    EXPECT_EQ(q["scope"], "public_profile");
    EXPECT_EQ(redirectAnswer, 200);

    EXPECT_EQ(global->isNewPlayer, 1);
    EXPECT_FALSE(global->backendID.empty());
    EXPECT_FALSE(global->fbID.empty());
    EXPECT_EQ(global->fbID, sdk->CurrentAccessToken()->userId);
    ASSERT_NE(global->pictSp, nullptr);
    EXPECT_EQ(global->pictSp->width, 100);
    EXPECT_EQ(global->pictSp->height, 100);
    // No player data was read for a new account.
    EXPECT_EQ(global->userName, "untouched");
    // Through the loading screen, which the menu takes down.
    EXPECT_TRUE(loader->frame->ActiveSelf());

    // The login is kept for the next start, readable by the user alone.
    struct stat st {};
    ASSERT_EQ(::stat(cacheFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto kept = SocialLoginCache::Load(cacheFile);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tokenString, sdk->CurrentAccessToken()->tokenString);
    EXPECT_EQ(kept->userId, global->fbID);
}

TEST_F(Login, AReturningPlayersDataFillsTheGlobalStateAndTheCatalogs) {
    // The two lists are JSON text inside a string value, so they need parsing of their own after
    // the answer itself. Song 1 leads to the name built from the second track, and the scores 1200
    // and 350 land in entries 0 and 1.
    std::string token = ReturningPlayer(
        {{"isDoneVote", "1"},
         {"songID", "1"},
         {"levelPlayer", "4"},
         {"expPlayerCurr", "12"},
         {"expPlayerMax", "40"},
         {"charaID", "1"},
         {"ListOwnedChara", R"({"list":[{"id":"a","isOwned":"1"},{"id":"c","isOwned":"0"}]})"},
         {"ListScoreTrack", R"({"list":[{"title":"T","score":"1200"},{"title":"U","score":"350"}]})"}},
        75, 40, "Rin");
    // Cleared first so that true at the end can come only from the saved list, where "a" is owned
    // and "c" is not.
    ListCharacter::Instance->DtCharacterList[0]._isOwned = false;
    StartLoginScene(token);
    // Signed in without a press: the button goes as soon as the login is initialised.
    ASSERT_TRUE(StepUntil([&] { return Controller()->IsProgress(); }, 500));
    EXPECT_FALSE(ButtonShown());
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;

    EXPECT_EQ(global->isNewPlayer, 0);
    EXPECT_EQ(global->fbID, socialUserId);
    EXPECT_EQ(global->userName, "Rin");
    EXPECT_EQ(global->totCoin, 75);
    EXPECT_EQ(global->songID, 1);
    EXPECT_EQ(global->songName, "\"U\"\n- V -");
    EXPECT_EQ(global->difficulty, 1);
    EXPECT_EQ(global->isDoneVote, 1);
    EXPECT_EQ(global->levelPlayer, 4);
    EXPECT_EQ(global->expPlayerCurr, 12);
    EXPECT_EQ(global->expPlayerMax, 40);
    EXPECT_EQ(global->charaID, 1);
    EXPECT_EQ(global->EloRank, 40);
    EXPECT_TRUE(ListCharacter::Instance->DtCharacterList[0]._isOwned);
    EXPECT_FALSE(ListCharacter::Instance->DtCharacterList[1]._isOwned);
    EXPECT_EQ(ListTrack::Instance->DtTrackList[0]._Score, 1200);
    EXPECT_EQ(ListTrack::Instance->DtTrackList[1]._Score, 350);
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(Login, MissingKeysKeepTheirFieldsAndNoCoinsReadAsZero) {
    std::string token = ReturningPlayer({{"levelPlayer", "2"}}, 0, 0, "");
    // Recognisable values are set first, so a field that is wrongly overwritten shows up. Coins
    // are the exception: an account without any has a real balance of 0, so 999 must become 0,
    // while the missing rank leaves 5 alone.
    global->totCoin = 999;
    global->expPlayerCurr = 7;
    global->expPlayerMax = 30;
    global->charaID = 1;
    global->isDoneVote = 1;
    global->songID = 1;
    global->songName = "kept song";
    global->EloRank = 5;
    ListTrack::Instance->DtTrackList[0]._Score = 10;
    StartLoginScene(token);
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_EQ(global->levelPlayer, 2);
    EXPECT_EQ(global->totCoin, 0);
    EXPECT_EQ(global->expPlayerCurr, 7);
    EXPECT_EQ(global->expPlayerMax, 30);
    EXPECT_EQ(global->charaID, 1);
    EXPECT_EQ(global->isDoneVote, 1);
    EXPECT_EQ(global->songID, 1);
    EXPECT_EQ(global->songName, "kept song");
    // No statistic yet: the rank stays.
    EXPECT_EQ(global->EloRank, 5);
    EXPECT_EQ(ListTrack::Instance->DtTrackList[0]._Score, 10);
    EXPECT_EQ(global->userName, "");
}

TEST_F(Login, ACachedLoginSignsInAtTheNextStartWithoutAPress) {
    std::string token = ReturningPlayer({{"levelPlayer", "6"}}, 20, 0, "Cached");
    // Written to the same path that StartLoginScene passes as cacheFile, so the login system
    // starts with a kept token and needs no press. No preset token is given, which leaves the
    // cache as the only source.
    SocialLoginSdk::AccessToken kept;
    kept.tokenString = token;
    kept.userId = socialUserId;
    kept.permissions = {"public_profile"};
    std::string error;
    ASSERT_TRUE(SocialLoginCache::Save(cacheFile, kept, error)) << error;
    Browser::SetOpener([](const std::string&, std::string& e) {
        ADD_FAILURE() << "the browser was opened";
        e = "no browser in this test";
        return false;
    });
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_EQ(global->userName, "Cached");
    EXPECT_EQ(global->levelPlayer, 6);
    EXPECT_EQ(global->totCoin, 20);
}

TEST_F(Login, AnInvalidTokenIsRefusedAndTheButtonStaysUsable) {
    StartLoginScene("EAAforged-token-0000");
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized() && !sdk->IsLoggedIn(); }, 500));
    // A few more frames give an automatic sign-in the chance to start, so the checks below mean
    // that it didn't.
    for (int i = 0; i < 10; ++i) Frame();
    // Not signed in automatically.
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(Controller()->IsProgress());
    ASSERT_TRUE(Controller()->loginBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    const std::string& shown = popup->infoT->text;
    EXPECT_EQ(shown.rfind("User cancelled login", 0), 0u) << shown;
    EXPECT_NE(shown.find("Invalid OAuth access token"), std::string::npos) << shown;
    EXPECT_FALSE(Controller()->IsProgress());
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(InMenu());
}

TEST_F(Login, ALoginPageAnswerWithAnotherStateIsRefusedAndACancelShowsItsText) {
    int wrongStateAnswer = 0;
    // Two answers reach the loopback address. The first carries a token but a state the game
    // didn't issue, and must get 400 without ending the attempt; the second repeats the issued
    // state with an error and ends it. The popup then shows the error_description, with its '+'
    // decoded to a space.
    Browser::SetOpener([&](const std::string& url, std::string&) {
        auto q = QueryOf(url);
        wrongStateAnswer = Get(q["redirect_uri"] + "?access_token=EAAstolen&state=not-ours").status;
        Get(q["redirect_uri"] +
            "?error=access_denied&error_description=Permissions+error&state=" + q["state"]);
        return true;
    });
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    ASSERT_TRUE(Controller()->loginBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_EQ(wrongStateAnswer, 400);
    EXPECT_EQ(popup->infoT->text, "User cancelled login: Permissions error");
    EXPECT_FALSE(sdk->IsLoggedIn());
    EXPECT_FALSE(Controller()->IsProgress());
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(fs::exists(cacheFile));
}

TEST_F(Login, ARefusedBackendLoginShowsTheReportAndTheButtonAgain) {
    auto [user, token] = host->Social()->CreateUser("Wrong Title", 3600);
    // The social login accepts this token; it's the backend that turns the differing title down,
    // so the failure comes in the second half of the sign-in.
    LoginS::config.titleId = "some-other-title";
    StartLoginScene(token);
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); })) << popup->infoT->text;
    // In the game's words: no code, status or request id in the message; the code in small print.
    const std::string& shown = popup->infoT->text;
    EXPECT_EQ(shown.find("TitleMismatch"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("HTTP"), std::string::npos) << shown;
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(popup->detailsT->text.rfind("TitleMismatch", 0), 0u) << popup->detailsT->text;
    EXPECT_FALSE(popup->retryBtn->node->ActiveSelf());  // sending it again would be refused again
    EXPECT_FALSE(Controller()->IsProgress());
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(InMenu());
}

TEST_F(Login, WithoutAWorkingSocialLoginTheFixedTextIsShown) {
    // Built by hand instead of through StartLoginScene, which would fill in graphUrl. Without it
    // the login system can't initialise, and the scene reports that on its own, with no press.
    SocialLoginDesktop::Options o;  // no graph endpoint
    o.appId = "beatstage-dev-app";
    sdk = engine->AddSystem<SocialLoginDesktop>(*engine, o);
    engine->LoadScene("LoginS");
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }, 200));
    EXPECT_EQ(popup->infoT->text, "Failed to Initialize the Facebook SDK");
    EXPECT_FALSE(Controller()->IsProgress());
}

TEST_F(Login, TheSceneTakesTheLoadingScreenDownWhenItStarts) {
    // The screen is raised by hand, as a change through the loader would leave it. The login scene
    // has to lower it, and 40 frames leave time for the fade to end at 0.
    loader->StartLoading();
    StartLoginScene();
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(loader->frame->ActiveSelf());
    EXPECT_FALSE(loader->cg->blocksRaycasts);
    EXPECT_FLOAT_EQ(loader->cg->alpha, 0);
}

}  // namespace

namespace {

TEST_F(Login, TheCustomIdLoginGoesToTheMenuDirectlyWithoutReadingData) {
    LoginS::config.customId = "login-test-custom-install-01";
    global->userName = "untouched";
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    ASSERT_TRUE(Controller()->customIdBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_EQ(global->isNewPlayer, 1);
    EXPECT_FALSE(global->backendID.empty());
    EXPECT_EQ(global->userName, "untouched");
    // Straight to the menu: the loading screen never came up.
    EXPECT_FALSE(loader->frame->ActiveSelf());

    // The same identifier signs in to the same, now existing, account.
    std::string first = global->backendID;
    engine->LoadScene("LoginS");
    Frame();
    // The scene is entered a second time, so Controller() is tested for null before it is used.
    // The login system belongs to the engine and outlives the scene change, which keeps sdk valid.
    ASSERT_TRUE(StepUntil([&] { return Controller() && sdk->IsInitialized(); }, 200));
    Frame();
    ASSERT_TRUE(Controller()->customIdBtn->Press());
    ASSERT_TRUE(StepUntil([&] { return InMenu(); }));
    EXPECT_EQ(global->isNewPlayer, 0);
    EXPECT_EQ(global->backendID, first);
}

}  // namespace

namespace {

// A guest who played before: level 4, 12/40 experience, song 1 and 500 coins are read back at
// the next guest login, so the next match builds on them instead of writing starting values.
TEST_F(Login, AReturningGuestGetsTheirProgressBackAndADoublePressSendsOneLogin) {
    LoginS::config.customId = "login-test-returning-guest-01";
    auto login = Post("/v1/login/custom", {{"customId", LoginS::config.customId}, {"createAccount", true}});
    std::string ticket = login["sessionTicket"].get<std::string>();
    Post("/v1/player/data",
         {{"data",
           {{"songID", "1"},
            {"levelPlayer", "4"},
            {"expPlayerCurr", "12"},
            {"expPlayerMax", "40"},
            {"charaID", "1"}}}},
         ticket);
    Post("/v1/functions/execute", {{"functionName", "addCoin"}, {"functionParameter", {{"val", 500}}}},
         ticket);
    Post("/v1/player/display-name", {{"displayName", "Gus"}}, ticket);

    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    // Reads the counter of successful custom logins from the metrics text: it finds the entry by
    // its labels and parses the number right after them. A counter that isn't in the text yet
    // counts as 0.
    auto customLogins = [&] {
        const std::string text = host->Backend()->GetMetrics().Text();
        const std::string key = "operation=\"/v1/login/custom\",status=\"200\"} ";
        auto at = text.find(key);
        return at == std::string::npos ? 0 : std::stoi(text.substr(at + key.size()));
    };
    // The login that prepared the account went through the same operation, so only the difference
    // counts: two clicks must add 1.
    const int before = customLogins();
    // Both clicks come with no frame between them, so the second must be stopped by the running
    // attempt and not by the scene having changed.
    Controller()->ClickGuest();
    Controller()->ClickGuest();
    EXPECT_TRUE(Controller()->IsProgress());
    EXPECT_FALSE(Controller()->customIdBtn->node->ActiveInHierarchy());
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_EQ(customLogins() - before, 1);

    EXPECT_EQ(global->isNewPlayer, 0);
    EXPECT_EQ(global->userName, "Gus");
    EXPECT_EQ(global->totCoin, 500);
    EXPECT_EQ(global->levelPlayer, 4);
    EXPECT_EQ(global->expPlayerCurr, 12);
    EXPECT_EQ(global->expPlayerMax, 40);
    EXPECT_EQ(global->songID, 1);
    EXPECT_EQ(global->songName, "\"U\"\n- V -");
    EXPECT_EQ(global->charaID, 1);
}

// The backend down at the guest login: the game's words and RETRY; once it answers again, RETRY
// signs in and goes on to the menu.
TEST_F(Login, AnUnreachableBackendAtTheGuestLoginOffersARetryThatSignsIn) {
    LoginS::config.customId = "login-test-retry-guest-01";
    BackendClient::Of(*engine).SetBaseUrl("http://127.0.0.1:9");
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    Controller()->ClickGuest();
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }));
    EXPECT_NE(popup->infoT->text.find("can't be reached"), std::string::npos) << popup->infoT->text;
    EXPECT_EQ(popup->infoT->text.find("HTTP"), std::string::npos) << popup->infoT->text;
    EXPECT_EQ(popup->infoT->text.find("127.0.0.1"), std::string::npos) << popup->infoT->text;
    ASSERT_TRUE(popup->retryBtn->node->ActiveSelf());
    EXPECT_TRUE(ButtonShown());

    // The address has to be right again before the press, because RETRY repeats the login through
    // the same client.
    BackendClient::Of(*engine).SetBaseUrl(host->BackendUrl());
    ASSERT_TRUE(popup->retryBtn->Press());
    EXPECT_FALSE(popup->IsShown());
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_FALSE(global->backendID.empty());
}

// An earlier session left writes in the outbox: those the backend takes go before the profile is
// read, so it holds them; the one it cannot take yet is counted into the numbers and goes later.
TEST_F(Login, WhatAnEarlierSessionLeftInTheOutboxGoesFirstAndTheNumbersCountWhatStillWaits) {
    LoginS::config.customId = "login-test-outbox-guest-001";
    auto login = Post("/v1/login/custom", {{"customId", LoginS::config.customId}, {"createAccount", true}});
    const std::string ticket = login["sessionTicket"].get<std::string>();
    const std::string player = login["playerId"].get<std::string>();
    Post("/v1/player/data",
         {{"data", {{"levelPlayer", "2"}, {"expPlayerCurr", "5"}, {"expPlayerMax", "150"}}}}, ticket);
    Post("/v1/functions/execute", {{"functionName", "addCoin"}, {"functionParameter", {{"val", 500}}}},
         ticket);

    // The game now reaches the backend through the forwarder, which fails only addCoin, as
    // unavailable. The account was prepared before that, so its 500 coins are already in.
    FailingForwarder forwarder(host->BackendUrl());
    BackendClient::Of(*engine).SetBaseUrl(forwarder.Url());
    forwarder.Fail("addCoin", FailingForwarder::Answer::Unavailable);
    auto& outbox = ProgressOutbox::Of(*engine);
    // Three writes wait for this player. The first two get through: level 2 becomes 3 and
    // experience 5 becomes 20, while expPlayerMax, not part of the write, stays 150. The 40 coins
    // are held up, so the game shows 500 + 40 = 540 while the backend still holds 500.
    outbox.Add(player, {ProgressOutbox::PlayerData({{"levelPlayer", "3"}, {"expPlayerCurr", "20"}}),
                        ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", 64}}),
                        ProgressOutbox::AddCoin(40)});

    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    Controller()->ClickGuest();
    ASSERT_TRUE(StepUntil([&] { return InMenu(); })) << popup->infoT->text;
    EXPECT_FALSE(popup->IsShown()) << popup->infoT->text;
    // The data and the rating went before the profile read.
    const auto reads = forwarder.Seen("\"keys\"");
    const auto ratings = forwarder.Seen("updateELORank");
    ASSERT_FALSE(reads.empty());
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_EQ(global->levelPlayer, 3);
    EXPECT_EQ(global->expPlayerCurr, 20);
    EXPECT_EQ(global->expPlayerMax, 150);
    EXPECT_EQ(global->EloRank, 64);
    EXPECT_EQ(global->totCoin, 540) << "the credit that waits counts";
    EXPECT_EQ(Post("/v1/player/info", {{"currencies", true}}, ticket)["currencies"]["CO"], 500);

    forwarder.Heal();
    // Sending goes on by itself after the scene change. Once the credit is through, the backend
    // has 540, and the game's total must stay 540 and not become 580, because the waiting credit
    // was already counted.
    ASSERT_TRUE(StepUntil([&] { return outbox.Pending(player).empty(); }, 20000));
    EXPECT_EQ(Post("/v1/player/info", {{"currencies", true}}, ticket)["currencies"]["CO"], 540);
    EXPECT_EQ(global->totCoin, 540);
}

TEST_F(Login, ARefusedGuestLoginShowsTheReportAndTheButtonsAgain) {
    // Longer than the backend takes: refused with a report.
    LoginS::config.customId = std::string(CustomLogin::maxIdLength + 10, 'x');
    StartLoginScene();
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    Controller()->ClickGuest();
    // ClickGuest sets IsProgress before it returns, so this waits for the attempt to end and not
    // for it to begin.
    ASSERT_TRUE(StepUntil([&] { return !Controller()->IsProgress(); }));
    EXPECT_TRUE(popup->IsShown());
    EXPECT_FALSE(popup->infoT->text.empty());
    EXPECT_TRUE(Controller()->customIdBtn->node->ActiveInHierarchy());
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(InMenu());
}

TEST_F(Login, ADesktopWithoutABrowserEndsTheAttemptAtOnceWithAReadableReason) {
    // The desktop's own opener, told to use a browser that gives up at once.
    Browser::SetOpener(nullptr);
    const char* before = std::getenv("BROWSER");
    // Copied into a string because setenv may invalidate the pointer from getenv; the pointer
    // itself is used later only to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("BROWSER", "false", 1);
    // With 300 seconds allowed, the popup isn't meant to come from the timeout; it has to come
    // from the failed browser command.
    StartLoginScene("", 300);
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    ASSERT_TRUE(Controller()->loginBtn->Press());
    // The result is stored first and asserted after BROWSER is restored, since a failed ASSERT
    // leaves the test at once and would pass the changed variable on to later tests.
    const bool shown = StepUntil([&] { return popup->IsShown(); }, 5000);
    if (before)
        setenv("BROWSER", saved.c_str(), 1);
    else
        unsetenv("BROWSER");
    ASSERT_TRUE(shown);
    EXPECT_EQ(popup->infoT->text,
              "User cancelled login: the browser could not be opened (false ended with status 1): "
              "is a web browser installed?");
    EXPECT_FLOAT_EQ(engine->time.timeScale, 1);
    EXPECT_FALSE(Controller()->IsProgress());
    EXPECT_TRUE(ButtonShown());
}

TEST_F(Login, TheGameStandsStillWhileTheBrowserHasTheLoginAndAnUnansweredDialogEndsTheAttempt) {
    Browser::SetOpener([](const std::string&, std::string&) { return true; });  // the player walks away
    StartLoginScene("", 0.3f);  // seconds of wall-clock time: the player is away from the game
    ASSERT_TRUE(StepUntil([&] { return sdk->IsInitialized(); }, 200));
    Frame();
    ASSERT_TRUE(Controller()->loginBtn->Press());
    // Scaled time stands still from here, so a timeout measured in it would never run out; the 0.3
    // seconds need the wall clock.
    EXPECT_FLOAT_EQ(engine->time.timeScale, 0);
    EXPECT_FALSE(sdk->RedirectUri().empty());
    ASSERT_TRUE(StepUntil([&] { return popup->IsShown(); }, 5000));
    EXPECT_EQ(popup->infoT->text, "User cancelled login: no answer from the login page in time");
    EXPECT_FLOAT_EQ(engine->time.timeScale, 1);
    // The redirect address is there only while the attempt waits. The timeout has to clear it as
    // well as set timeScale back to 1, or the game would stay frozen behind the popup.
    EXPECT_TRUE(sdk->RedirectUri().empty());
    EXPECT_FALSE(Controller()->IsProgress());
    EXPECT_TRUE(ButtonShown());
}

}  // namespace
