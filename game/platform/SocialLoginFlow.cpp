/*
 * Takes a login from the dialog's address to a token the graph has confirmed.
 * LogInWithReadPermissions stores the callback and opens the platform's dialog; FinishLogin closes
 * it, takes the callback and asks WhoIs for the user id, and only then is the token set and kept.
 * Init puts a preset or cached token through the same WhoIs check. Init has to run first, as
 * logins are refused until it has found a graph address and an app id.
 */
#include "platform/SocialLoginFlow.h"

#include <fmt/format.h>

#include <cctype>
#include <chrono>
#include <random>

#include "engine/core/Log.h"
#include "online/HttpClient.h"
#include "platform/SocialLoginCache.h"

namespace bs {

namespace {

// Works byte by byte, so UTF-8 text is escaped one byte at a time: "a b,c" becomes "a%20b%2Cc".
// The unsigned char matters, as isalnum is undefined for negative values.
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

// Takes the most direct reason there is: the transport's error, then error.message of the JSON
// body, then the bare HTTP status.
std::string GraphErrorText(const HttpResponse& r) {
    if (!r.error.empty()) return r.error;
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object() && j["error"].contains("message") &&
        j["error"]["message"].is_string())
        return j["error"]["message"].get<std::string>();
    return fmt::format("the social network answered HTTP {}", r.status);
}

}  // namespace

SocialLoginFlow::SocialLoginFlow(Engine& e, Options o) : engine(e), options(std::move(o)) {}

SocialLoginFlow::~SocialLoginFlow() {
    *alive = false;
}

std::string SocialLoginFlow::RandomState() {
    std::random_device device;
    std::string out;
    // Four draws of eight hex digits give 32 characters, which DialogUrl can put in the address
    // unescaped.
    for (int i = 0; i < 4; ++i) out += fmt::format("{:08x}", device());
    return out;
}

bool SocialLoginFlow::SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // A differing bit stays set in diff whatever follows: 'A' against 'C' leaves 0x02, so the
    // result is false.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Wall-clock time, because expiresAt is written to the cache and compared in a later run.
int64_t SocialLoginFlow::NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string SocialLoginFlow::DialogUrl(const std::string& redirectUri, const std::string& state,
                                       const std::string& scope) const {
    return fmt::format("{}/dialog/oauth?client_id={}&redirect_uri={}&state={}&response_type=token&scope={}",
                       options.graphUrl, UrlEncode(options.appId), UrlEncode(redirectUri), state,
                       UrlEncode(scope));
}

std::optional<SocialLoginFlow::DialogAnswer> SocialLoginFlow::ParseDialogAnswer(std::string_view params) {
    auto decode = [](std::string_view in) {
        std::string out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '+') {
                // A "%" without two hex digits after it is kept as it stands; "%41" becomes "A"
                // and the index skips both digits.
                out += ' ';
            } else if (in[i] == '%' && i + 2 < in.size() &&
                       std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
                out += static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += in[i];
            }
        }
        return out;
    };
    if (!params.empty() && (params.front() == '#' || params.front() == '?')) params.remove_prefix(1);
    DialogAnswer a;
    bool hasState = false;
    std::string expires;
    while (!params.empty()) {
        // Split before decoding, so a "%26" inside a value becomes "&" without ending the pair.
        const size_t amp = params.find('&');
        const std::string_view pair = params.substr(0, amp);
        params = amp == std::string_view::npos ? std::string_view{} : params.substr(amp + 1);
        const size_t eq = pair.find('=');
        const std::string key = decode(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
        if (key == "state") {
            a.state = value;
            hasState = true;
        } else if (key == "access_token") {
            // The description wins over the short error code in either order: the code is taken
            // only while no error text is set.
            a.accessToken = value;
        } else if (key == "error_description" || (key == "error" && a.error.empty())) {
            a.error = value;
        } else if (key == "expires_in") {
            expires = value;
        }
    }
    if (!hasState) return std::nullopt;
    // At most 11 digits get through, so stoll can neither throw nor overflow; anything else leaves
    // expiresIn at 0, meaning unknown.
    if (!expires.empty() && expires.size() < 12 &&
        expires.find_first_not_of("0123456789") == std::string::npos)
        a.expiresIn = std::stoll(expires);
    if (a.accessToken.empty() && a.error.empty()) a.error = "the login dialog sent no access token";
    return a;
}

void SocialLoginFlow::Keep(const AccessToken& t) {
    if (options.cacheFile.empty() || !options.presetToken.empty()) return;
    std::string why;
    // A failed save is only logged: the login still holds for this run.
    if (!SocialLoginCache::Save(options.cacheFile, t, why)) Log::Warn("social login: {}", why);
}

void SocialLoginFlow::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    hideGame = std::move(onHideGame);
    // Comes before the cache is read, so that a token the platform keeps here is the one loaded
    // below.
    TakeReturningAnswer();
    // Says only that the settings are there; it is already true while WhoIs is still checking a
    // token.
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
        // An expiresAt of 0 is unknown and goes on to the graph's check; a token expiring this
        // very second counts as expired.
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
    // done runs whether or not the token holds, so a refused token still ends initialisation, just
    // logged out.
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

void SocialLoginFlow::ActivateApp() {
    Log::Debug("social login: app activated");
}

void SocialLoginFlow::WhoIs(const std::string& accessToken,
                            std::function<void(std::string, std::string)> done) {
    HttpRequest req;
    req.url = options.graphUrl + "/me?fields=id";
    req.headers.push_back({"Authorization", "Bearer " + accessToken});
    HttpClient::Of(engine).Send(
        std::move(req), [alive = std::weak_ptr<bool>(alive), done = std::move(done)](const HttpResponse& r) {
            // The owner may be gone before the answer comes. Callers capture a bare this in done,
            // so done must not run then.
            if (alive.expired()) return;
            if (!r.Ok()) return done("", GraphErrorText(r));
            auto j = nlohmann::json::parse(r.body, nullptr, false);
            if (!j.is_object() || !j.contains("id") || !j["id"].is_string())
                return done("", "the social network's profile answer has no id");
            done(j["id"].get<std::string>(), "");
        });
}

void SocialLoginFlow::LogInWithReadPermissions(std::vector<std::string> permissions,
                                               std::function<void(const LoginResult&)> callback) {
    if (!initialized) {
        engine.Post([callback] { callback({"the social login is not initialised"}); });
        return;
    }
    // The earlier caller gets its error before its callback is replaced; FinishLogin also closes
    // the old dialog.
    if (pendingLogin) FinishLogin("", 0, "a new login was started");
    pendingLogin = std::move(callback);
    pendingPermissions = std::move(permissions);

    if (!options.presetToken.empty()) {
        // Headless and tests: the token of the settings stands for the dialog's answer.
        FinishLogin(options.presetToken, 0, "");
        return;
    }
    std::string scope;
    // {"public_profile", "email"} gives "public_profile,email".
    for (const auto& p : pendingPermissions) scope += (scope.empty() ? "" : ",") + p;
    // Last, because OpenDialog may call FinishLogin at once when it fails, and that needs the
    // pending callback in place.
    OpenDialog(scope);
}

void SocialLoginFlow::FinishLogin(std::string accessToken, int64_t expiresIn, std::string error) {
    // Read before EndDialog, after which DialogOpen no longer tells whether a dialog had been
    // waiting.
    bool wasWaiting = DialogOpen();
    EndDialog();
    if (wasWaiting && hideGame) hideGame(true);
    auto callback = std::move(pendingLogin);
    // A moved-from function has no specified value, so it is cleared explicitly: LoginPending
    // relies on it, and a second FinishLogin stops at the check below.
    pendingLogin = nullptr;
    if (!callback) return;
    if (!error.empty()) {
        // The game shows "User cancelled login" directly followed by this text.
        if (!error.starts_with(":")) error = ": " + error;
        engine.Post([callback, error] { callback({error}); });
        return;
    }
    // Copied, since a new login may replace pendingPermissions while the graph is being asked.
    auto permissions = pendingPermissions;
    WhoIs(accessToken,
          [this, callback, accessToken, expiresIn, permissions](std::string userId, std::string err) {
              if (!err.empty()) return callback({": " + err});
              AccessToken t;
              t.tokenString = accessToken;
              t.userId = userId;
              t.permissions = permissions;
              // Turns a lifetime into a moment: 3600 received at second 1000 gives 4600. Without a
              // lifetime it stays 0.
              t.expiresAt = expiresIn > 0 ? NowSeconds() + expiresIn : 0;
              token = t;
              Keep(t);
              callback({});
          });
}

void SocialLoginFlow::GraphGet(std::string query, std::function<void(const GraphResult&)> callback) {
    if (!token) {
        engine.Post([callback] { callback({"not logged in to the social network", {}}); });
        return;
    }
    HttpRequest req;
    // query is appended as it is, so it has to bring its own leading slash and any escaping.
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
            // Also catches a body that is not JSON, as the discarded value is no object.
            if (!result.fields.is_object()) result.error = "the social network's answer is not an object";
        }
        callback(result);
    });
}

void SocialLoginFlow::LogOut() {
    token.reset();
    // Without this the next Init would load the token again and sign the player back in.
    if (!options.cacheFile.empty()) SocialLoginCache::Remove(options.cacheFile);
}

}  // namespace bs
