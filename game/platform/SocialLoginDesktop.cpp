#include "platform/SocialLoginDesktop.h"

#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "online/HttpClient.h"
#include "platform/Browser.h"
#include "platform/SocialLoginCache.h"

namespace bs {

namespace {

std::string RandomState() {
    std::random_device device;
    std::string out;
    for (int i = 0; i < 4; ++i) out += fmt::format("{:08x}", device());
    return out;
}

// The same length and characters, compared without an early exit.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string UrlEncode(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string GraphErrorText(const HttpResponse& r) {
    if (!r.error.empty()) return r.error;
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("message") &&
        j["error"]["message"].is_string())
        return j["error"]["message"].get<std::string>();
    return fmt::format("the social network answered HTTP {}", r.status);
}

const char* kDonePage =
    "<!doctype html><html><head><meta charset=utf-8><title>beatstage</title></head>"
    "<body style=\"background:#140A2E;color:#fff;font-family:sans-serif;text-align:center;padding-top:20vh\">"
    "<h1>You are signed in</h1><p>You can close this page and return to beatstage.</p></body></html>";

}  // namespace

// The loopback server the dialog redirects to. It lives for one login attempt; what it hears
// is posted to the main thread.
struct SocialLoginDesktop::Receiver {
    httplib::Server server;
    std::thread thread;
    std::string state;
    int port = 0;
    std::once_flag answered;
    std::atomic<bool> listened{false};  // the listening thread has returned

    ~Receiver() {
        // stop() reaches only a server that is listening: one stopped before its thread got
        // that far would go on listening, and the join would wait for ever.
        while (thread.joinable() && !listened && !server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
        if (thread.joinable()) thread.join();
    }
};

SocialLoginDesktop::SocialLoginDesktop(Engine& engine, Options o) : engine(engine), options(std::move(o)) {}

SocialLoginDesktop::~SocialLoginDesktop() {
    *alive = false;
    EndReceiver();
}

void SocialLoginDesktop::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    hideGame = std::move(onHideGame);
    initialized = !options.graphUrl.empty() && !options.appId.empty();
    if (!initialized) {
        Log::Warn("social login: no graph endpoint or app id is set");
        engine.Post([done = std::move(onInitComplete)] { done(); });
        return;
    }
    // A token of the settings, else the cached one; the graph tells whose it is and whether it
    // still holds, before the game hears that initialisation is over.
    std::optional<AccessToken> candidate;
    bool fromCache = false;
    if (!options.presetToken.empty()) {
        AccessToken t;
        t.tokenString = options.presetToken;
        t.permissions = {"public_profile"};
        candidate = t;
    } else if (!options.cacheFile.empty()) {
        candidate = SocialLoginCache::Load(options.cacheFile);
        fromCache = candidate.has_value();
        if (candidate && candidate->expiresAt > 0 && candidate->expiresAt <= NowSeconds()) {
            Log::Info("social login: the cached login has expired");
            SocialLoginCache::Remove(options.cacheFile);
            candidate.reset();
        }
    }
    if (!candidate) {
        engine.Post([done = std::move(onInitComplete)] { done(); });
        return;
    }
    WhoIs(candidate->tokenString, [this, candidate, fromCache, done = std::move(onInitComplete)](
                                      std::string userId, std::string error) mutable {
        if (error.empty()) {
            candidate->userId = userId;
            token = candidate;
        } else {
            Log::Info("social login: the stored login is no longer valid ({})", error);
            if (fromCache) SocialLoginCache::Remove(options.cacheFile);
        }
        done();
    });
}

void SocialLoginDesktop::ActivateApp() {
    Log::Debug("social login: app activated");
}

void SocialLoginDesktop::WhoIs(const std::string& accessToken,
                               std::function<void(std::string, std::string)> done) {
    HttpRequest req;
    req.url = options.graphUrl + "/me?fields=id";
    req.headers.push_back({"Authorization", "Bearer " + accessToken});
    HttpClient::Of(engine).Send(
        std::move(req), [alive = std::weak_ptr<bool>(alive), done = std::move(done)](const HttpResponse& r) {
            if (alive.expired()) return;
            if (!r.Ok()) return done("", GraphErrorText(r));
            auto j = nlohmann::json::parse(r.body, nullptr, false);
            if (!j.is_object() || !j.contains("id") || !j["id"].is_string())
                return done("", "the social network's profile answer has no id");
            done(j["id"].get<std::string>(), "");
        });
}

void SocialLoginDesktop::LogInWithReadPermissions(std::vector<std::string> permissions,
                                                  std::function<void(const LoginResult&)> callback) {
    if (!initialized) {
        engine.Post([callback] { callback({"the social login is not initialised"}); });
        return;
    }
    if (pendingLogin) FinishLogin("", 0, "a new login was started");
    pendingLogin = std::move(callback);
    pendingPermissions = std::move(permissions);

    if (!options.presetToken.empty()) {
        // Headless and tests: the token of the settings stands for the dialog's answer.
        FinishLogin(options.presetToken, 0, "");
        return;
    }

    receiver = std::make_unique<Receiver>();
    receiver->state = RandomState();
    Receiver* r = receiver.get();
    auto weak = std::weak_ptr<bool>(alive);
    r->server.Get("/callback", [this, r, weak](const httplib::Request& req, httplib::Response& res) {
        if (!SameText(req.get_param_value("state"), r->state)) {
            // Not the answer to our dialog: refused, and the login goes on waiting.
            res.status = 400;
            res.set_content("This sign-in link is not the one beatstage is waiting for.", "text/plain");
            return;
        }
        std::string accessToken = req.get_param_value("access_token");
        std::string error = req.get_param_value("error_description");
        if (error.empty()) error = req.get_param_value("error");
        if (accessToken.empty() && error.empty()) error = "the login dialog sent no access token";
        int64_t expiresIn = 0;
        try {
            if (req.has_param("expires_in")) expiresIn = std::stoll(req.get_param_value("expires_in"));
        } catch (const std::exception&) {
            expiresIn = 0;
        }
        bool first = false;
        std::call_once(r->answered, [&] { first = true; });
        if (first)
            engine.Post([this, weak, accessToken, expiresIn, error] {
                if (!weak.expired()) FinishLogin(accessToken, expiresIn, error);
            });
        res.set_content(kDonePage, "text/html");
    });
    if (options.redirectPort > 0) {
        r->port = r->server.bind_to_port("127.0.0.1", options.redirectPort) ? options.redirectPort : -1;
    } else {
        r->port = r->server.bind_to_any_port("127.0.0.1");
    }
    if (r->port <= 0) {
        FinishLogin(
            "", 0, fmt::format("cannot listen for the login's answer on 127.0.0.1:{}", options.redirectPort));
        return;
    }
    r->thread = std::thread([r] {
        r->server.listen_after_bind();
        r->listened = true;
    });

    std::string scope;
    for (const auto& p : pendingPermissions) scope += (scope.empty() ? "" : ",") + p;
    std::string url = fmt::format(
        "{}/dialog/oauth?client_id={}&redirect_uri={}&state={}&response_type=token&scope={}",
        options.graphUrl, UrlEncode(options.appId), UrlEncode(RedirectUri()), r->state, UrlEncode(scope));
    std::string error;
    if (!Browser::Open(url, error, &launch)) {
        FinishLogin("", 0, error);
        return;
    }
    // Wall-clock time: the player is in the browser, and a headless game's clock runs far ahead.
    loginDeadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(options.timeoutSeconds));
    if (hideGame) hideGame(false);
}

std::string SocialLoginDesktop::RedirectUri() const {
    if (!receiver || receiver->port <= 0) return "";
    return fmt::format("http://127.0.0.1:{}/callback", receiver->port);
}

void SocialLoginDesktop::EarlyUpdate() {
    if (pendingLogin && receiver && launch && launch->Failed()) {
        FinishLogin("", 0, launch->Error());
        return;
    }
    if (pendingLogin && receiver && std::chrono::steady_clock::now() > loginDeadline)
        FinishLogin("", 0, ": no answer from the login page in time");
}

void SocialLoginDesktop::EndReceiver() {
    // Stopped on the main thread, after its handler has returned.
    receiver.reset();
}

void SocialLoginDesktop::FinishLogin(std::string accessToken, int64_t expiresIn, std::string error) {
    bool wasWaiting = receiver != nullptr;
    launch.reset();
    EndReceiver();
    if (wasWaiting && hideGame) hideGame(true);
    auto callback = std::move(pendingLogin);
    pendingLogin = nullptr;
    if (!callback) return;
    if (!error.empty()) {
        // The game shows "User cancelled login" directly followed by this text.
        if (!error.starts_with(":")) error = ": " + error;
        engine.Post([callback, error] { callback({error}); });
        return;
    }
    auto permissions = pendingPermissions;
    WhoIs(accessToken,
          [this, callback, accessToken, expiresIn, permissions](std::string userId, std::string err) {
              if (!err.empty()) return callback({": " + err});
              AccessToken t;
              t.tokenString = accessToken;
              t.userId = userId;
              t.permissions = permissions;
              t.expiresAt = expiresIn > 0 ? NowSeconds() + expiresIn : 0;
              token = t;
              if (!options.cacheFile.empty() && options.presetToken.empty()) {
                  std::string why;
                  if (!SocialLoginCache::Save(options.cacheFile, t, why)) Log::Warn("social login: {}", why);
              }
              callback({});
          });
}

void SocialLoginDesktop::GraphGet(std::string query, std::function<void(const GraphResult&)> callback) {
    if (!token) {
        engine.Post([callback] { callback({"not logged in to the social network", {}}); });
        return;
    }
    HttpRequest req;
    req.url = options.graphUrl + query;
    req.headers.push_back({"Authorization", "Bearer " + token->tokenString});
    HttpClient::Of(engine).Send(std::move(req), [alive = std::weak_ptr<bool>(alive),
                                                 callback = std::move(callback)](const HttpResponse& r) {
        if (alive.expired()) return;
        GraphResult result;
        if (!r.Ok()) {
            result.error = GraphErrorText(r);
        } else {
            result.fields = nlohmann::json::parse(r.body, nullptr, false);
            if (!result.fields.is_object()) result.error = "the social network's answer is not an object";
        }
        callback(result);
    });
}

void SocialLoginDesktop::LogOut() {
    token.reset();
    if (!options.cacheFile.empty()) SocialLoginCache::Remove(options.cacheFile);
}

}  // namespace bs
