/*
 * Serves a small HTTP imitation of a social network: a login dialog, a profile query, pictures,
 * token inspection and test users. The dialog and the test-user route both end in Issue, which
 * makes a token, writes it to the store when there is one, and then puts it in the in-memory maps
 * under its SHA-256. Requests are answered from those maps; the store is read back just once, by
 * Load in the constructor. One mutex guards the maps and the allowed origins, because handlers run
 * on several threads. The clock gives milliseconds while expiry times are in seconds, hence the
 * divisions by 1000.
 */
#include "services/social/SocialDevService.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "services/common/Crypto.h"
#include "services/common/Store.h"
#include "services/common/StoreSettings.h"
#include "services/common/UrlText.h"
#include "services/common/WebOrigin.h"
#include "services/social/PngWriter.h"
#include "services/social/SocialPages.h"

namespace bs {

namespace {

// Makes text fit for element content and for attributes in either kind of quote. Each input
// character is looked at once, so the ampersand of an entity just written is not escaped again.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The network's error shape.
void GraphError(HttpServerResponse& res, int status, const std::string& message, int code = 190) {
    // The default code, 190, goes with token errors; handlers pass their own code for other
    // faults. Nothing is thrown, so a handler must return right after calling this.
    res.status = status;
    res.SetContent(
        nlohmann::json{{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}}.dump(),
        "application/json");
}

// A parameter wins over the header, even when it is empty. The scheme is matched with its case and
// trailing space, so "Bearer abc" gives "abc" while "bearer abc" gives an empty string. Callers
// check that empty result like any other token.
std::string AccessTokenOf(const HttpServerRequest& req) {
    if (req.HasParam("access_token")) return req.Param("access_token");
    const std::string auth = req.Header("Authorization");
    for (const char* scheme : {"Bearer ", "OAuth "}) {
        std::string s(scheme);
        if (auth.compare(0, s.size(), s) == 0) return auth.substr(s.size());
    }
    return "";
}

// Splits at the first space only: "Ann Mary Lee" becomes "Ann" and "Mary Lee", which /me joins
// back with one space. A name without a space is all first name, with an empty last name, since
// both columns are NOT NULL.
SocialDevService::User SplitName(const std::string& id, const std::string& name) {
    SocialDevService::User u;
    u.id = id;
    size_t space = name.find(' ');
    u.firstName = name.substr(0, space);
    u.lastName = space == std::string::npos ? "" : name.substr(space + 1);
    return u;
}

// The token table is keyed by the token's hash, the same key the in-memory map uses, so Load can
// copy rows across as they are. expires_at is in seconds.
const std::vector<Migration> kSocialMigrations = {
    {1, "social users and tokens",
     "CREATE TABLE social_users (id TEXT PRIMARY KEY, first_name TEXT NOT NULL, last_name TEXT NOT NULL);"
     "CREATE TABLE social_tokens (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, app_id TEXT NOT NULL,"
     " expires_at BIGINT NOT NULL);"},
};

}  // namespace

// The server stops before the store closes: no request may reach a closed store.
SocialDevService::~SocialDevService() {
    // Members are destroyed in reverse order of declaration, and store is declared after http, so
    // without this call the store would go first.
    Stop();
}

// The handlers capture this, so the object must stay where it is for as long as the server runs.
// Saved users and tokens are loaded before Start can be called, so the first request already finds
// them.
SocialDevService::SocialDevService(const SocialDevOptions& o, Clock clock)
    : options(o), now(std::move(clock)), http([&] {
          HttpServiceOptions h;
          h.host = o.host;
          h.port = o.port;
          h.threads = 4;
          return h;
      }()) {
    // Without a data directory store stays null, which Issue checks before it writes.
    if (!options.dataDir.empty()) {
        std::filesystem::create_directories(options.dataDir);
        StoreSettings st;
        st.kind = "sqlite";
        st.sqlitePath = (std::filesystem::path(options.dataDir) / "social-dev.sqlite").string();
        st.readers = 2;
        store = Store::Open(st);
        store->Migrate(kSocialMigrations);
        Load();
    }
    for (const auto& origin : options.webOrigins) AllowWebOrigin(origin);
    SocialPages::AddRoutes(http);

    // The app id and the redirect are checked before the form is shown, so a bad link fails before
    // the player types a name.
    http.Get("/dialog/oauth", [this](const HttpServerRequest& req, HttpServerResponse& res) {
        std::string redirect = req.Param("redirect_uri");
        if (req.Param("client_id") != options.appId) return GraphError(res, 400, "Invalid app ID", 101);
        if (!RedirectAllowed(redirect))
            return GraphError(res, 400,
                              "redirect_uri must be a loopback address (http://127.0.0.1:PORT/...) or the "
                              "game's page (/play/) on an allowed origin",
                              191);
        // The redirect and state come from the query and go into quoted attributes, so they are
        // escaped; a quote in either would otherwise end the attribute early.
        std::string page = fmt::format(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>Log in</title></head><body>"
            "<h1>Log in to continue to the game</h1>"
            "<form method=\"post\" action=\"/dialog/oauth\">"
            "<label>Your name <input name=\"name\" autofocus required maxlength=\"60\"></label>"
            "<input type=\"hidden\" name=\"client_id\" value=\"{}\">"
            "<input type=\"hidden\" name=\"redirect_uri\" value=\"{}\">"
            "<input type=\"hidden\" name=\"state\" value=\"{}\">"
            "<button type=\"submit\">Continue</button></form></body></html>",
            HtmlEscape(options.appId), HtmlEscape(redirect), HtmlEscape(req.Param("state")));
        res.SetContent(page, "text/html; charset=utf-8");
    });

    http.Post("/dialog/oauth", [this](const HttpServerRequest& req, HttpServerResponse& res) {
        std::string redirect = req.Param("redirect_uri");
        // Checked again, because the hidden fields come back from the browser and a POST can
        // arrive without the form ever having been served.
        if (req.Param("client_id") != options.appId) return GraphError(res, 400, "Invalid app ID", 101);
        if (!RedirectAllowed(redirect))
            return GraphError(
                res, 400, "redirect_uri must be a loopback address or the game's page on an allowed origin",
                191);
        std::string name = req.Param("name");
        if (name.empty() || name.size() > 60)
            return GraphError(res, 400, "a name of 1 to 60 characters is needed", 100);
        auto [user, token] = SignIn(name, options.tokenTtlSeconds);
        // expires_in is a lifetime in seconds, not a point in time. The caller's state is returned
        // encoded, so an ampersand inside it does not start a new field.
        const std::string answer =
            fmt::format("access_token={}&expires_in={}&state={}", UrlText::Encode(token),
                        options.tokenTtlSeconds, UrlText::Encode(req.Param("state")));
        // The play page is tested first, so a loopback address whose path is /play/ also gets its
        // answer in the fragment. Other loopback receivers get it in the query: "/cb" is followed
        // by "?access_token=...", and "/cb?x=1" by "&access_token=...".
        if (IsPlayPage(redirect))
            res.Redirect(redirect + "#" + answer, 302);
        else
            res.Redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + answer, 302);
    });

    http.Get("/me", [this](const HttpServerRequest& req, HttpServerResponse& res) {
        bool expired = false;
        User user;
        {
            // FindToken returns a pointer into the map, so the lock is held until the user has
            // been copied; the JSON is then built without it.
            std::lock_guard lock(mutex);
            const Token* t = FindToken(AccessTokenOf(req), expired);
            if (!t)
                return GraphError(res, 401, expired ? "Session has expired" : "Invalid OAuth access token");
            // at() would throw for a token without a user. Issue rules that out by adding the user
            // before the token under one lock, and nothing here erases either.
            user = users.at(t->userId);
        }
        std::string fields = req.HasParam("fields") ? req.Param("fields") : "id,name";
        nlohmann::json out = nlohmann::json::object();
        size_t start = 0;
        // Walks the comma-separated list: "id,name" gives "id" with start moving to 3, then
        // "name", where no comma is left and the loop ends. Unknown and empty names are skipped,
        // so an empty list answers with an empty object.
        while (start <= fields.size()) {
            size_t comma = fields.find(',', start);
            std::string f =
                fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (f == "id")
                out["id"] = user.id;
            else if (f == "first_name")
                out["first_name"] = user.firstName;
            else if (f == "last_name")
                out["last_name"] = user.lastName;
            else if (f == "name")
                out["name"] = user.lastName.empty() ? user.firstName : user.firstName + " " + user.lastName;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        res.SetContent(out.dump(), "application/json");
    });

    http.Get(R"(/([0-9]+)/picture)", [this](const HttpServerRequest& req, HttpServerResponse& res) {
        std::string id = req.matches[1];
        {
            // Held just for the lookup; drawing the picture needs the id alone and can run beside
            // other requests.
            std::lock_guard lock(mutex);
            if (!users.count(id)) return GraphError(res, 404, "Unknown user", 803);
        }
        std::string type = req.Param("type");
        // A missing or unknown type gets 100 pixels.
        int size = type == "small" ? 50 : type == "large" ? 200 : type == "square" ? 50 : 100;
        res.SetContent(Picture(id, size), "image/png");
    });

    // Needs the app's own credentials, not a user's token. An unknown or expired input token is
    // not a request error: it is reported inside data with is_valid false.
    http.Get("/debug_token", [this](const HttpServerRequest& req, HttpServerResponse& res) {
        if (!AppCredentialsOk(req.Param("access_token")))
            return GraphError(res, 400, "The app access token is not valid for this app");
        std::string input = req.Param("input_token");
        std::lock_guard lock(mutex);
        // Looks in the map directly, because FindToken returns null for an expired token and its
        // details are still wanted here.
        auto it = tokens.find(Crypto::Sha256Hex(input));
        nlohmann::json data;
        if (it == tokens.end()) {
            data = {{"is_valid", false},
                    {"error", {{"message", "Invalid OAuth access token"}, {"code", 190}}}};
        } else {
            const Token& t = it->second;
            // The same boundary as in FindToken: a token whose expiry equals the current second is
            // already invalid.
            bool valid = t.expiresAt > now() / 1000;
            data = {{"app_id", t.appId},         {"type", "USER"},    {"application", "beatstage"},
                    {"expires_at", t.expiresAt}, {"is_valid", valid}, {"scopes", {"public_profile"}},
                    {"user_id", t.userId}};
            if (!valid) data["error"] = {{"message", "Session has expired"}, {"code", 190}};
        }
        res.SetContent(nlohmann::json{{"data", data}}.dump(), "application/json");
    });

    http.Post(
        R"(/([^/]+)/accounts/test-users)", [this](const HttpServerRequest& req, HttpServerResponse& res) {
            if (req.matches[1] != options.appId) return GraphError(res, 400, "Invalid app ID", 101);
            if (!AppCredentialsOk(AccessTokenOf(req)))
                return GraphError(res, 400, "The app access token is not valid for this app");
            std::string name = req.HasParam("name") ? req.Param("name") : "Test User";
            int64_t ttl = options.tokenTtlSeconds;
            if (req.HasParam("expires_in")) {
                try {
                    // Zero or a negative number is accepted and gives a token that has expired
                    // from the start, which lets a test reach the "Session has expired" answer.
                    // Text without a leading number and values out of range both throw and end in
                    // the 400 below.
                    ttl = std::stoll(req.Param("expires_in"));
                } catch (const std::exception&) {
                    return GraphError(res, 400, "expires_in must be a whole number of seconds", 100);
                }
            }
            auto [user, token] = CreateUser(name, ttl);
            res.SetContent(
                nlohmann::json{{"id", user.id}, {"access_token", token}, {"expires_at", now() / 1000 + ttl}}
                    .dump(),
                "application/json");
        });
}

void SocialDevService::Start() {
    http.Start();
}
void SocialDevService::Stop() {
    http.Stop();
}

std::pair<SocialDevService::User, std::string> SocialDevService::CreateUser(const std::string& name,
                                                                            int64_t ttl) {
    // Numeric ids, as the network's are; a test user is a new one each time.
    std::string hex = Crypto::RandomHex(7);
    // The remainder has at most 13 digits, so an id has at most 15. It is not padded: a remainder
    // of 42 gives "1042".
    return Issue(SplitName("10" + std::to_string(std::stoull(hex, nullptr, 16) % 10000000000000ull), name),
                 ttl);
}

std::pair<SocialDevService::User, std::string> SocialDevService::SignIn(const std::string& name,
                                                                        int64_t ttl) {
    // Each sign-in adds a token and leaves the earlier ones of the same user valid until they
    // expire.
    return Issue(SplitName(IdForName(name), name), ttl);
}

std::string SocialDevService::IdForName(const std::string& name) {
    // "20" keeps these apart from the random test users' "10" ids.
    std::string hex = Crypto::Sha256Hex("social-dev name\n" + name).substr(0, 14);
    // 14 hex digits are 56 bits, which fit the 64-bit conversion. The name is hashed exactly as
    // typed, so "Ann" and "ann" are two accounts. Changing the hashed prefix, the length or the
    // modulus would give every name a new id and cut it off from its saved user.
    return "20" + std::to_string(std::stoull(hex, nullptr, 16) % 10000000000000ull);
}

// Shared end of CreateUser and SignIn. The raw token exists only in the returned pair; the store
// and the map get its hash. If the store write throws, the maps are left untouched and no token is
// returned.
std::pair<SocialDevService::User, std::string> SocialDevService::Issue(const User& u, int64_t ttl) {
    std::string token = "EAA" + Crypto::RandomHex(32);
    std::string hash = Crypto::Sha256Hex(token);
    // With the clock at 1000500 ms and a ttl of 3600, the expiry is 1000 + 3600 = 4600.
    Token t{u.id, options.appId, now() / 1000 + ttl};
    // On disk first: a token handed out is one that survives a restart.
    if (store)
        store->Write([&](StoreTx& tx) {
            // A returning dialog user already has a row, so the insert must accept an existing id.
            tx.Exec(
                "INSERT INTO social_users (id, first_name, last_name) VALUES ($1, $2, $3) "
                "ON CONFLICT (id) DO UPDATE SET first_name = excluded.first_name, last_name = "
                "excluded.last_name",
                {u.id, u.firstName, u.lastName});
            tx.Exec(
                "INSERT INTO social_tokens (token_hash, user_id, app_id, expires_at) VALUES ($1, $2, $3, $4)",
                {hash, t.userId, t.appId, t.expiresAt});
        });
    // Taken after the store write, so lookups do not wait for the disk.
    std::lock_guard lock(mutex);
    users[u.id] = u;
    tokens[hash] = t;
    return {u, token};
}

void SocialDevService::Load() {
    // Expired tokens are loaded too, so they answer "expired" rather than "unknown".
    store->Read([&](StoreTx& tx) {
        // Takes no lock, as it runs only from the constructor. The column order in both queries
        // must match the field order of User and Token, which are filled by position.
        for (const auto& r : tx.Query("SELECT id, first_name, last_name FROM social_users"))
            users[r.Text(0)] = {r.Text(0), r.Text(1), r.Text(2)};
        for (const auto& r : tx.Query("SELECT token_hash, user_id, app_id, expires_at FROM social_tokens"))
            tokens[r.Text(0)] = {r.Text(1), r.Text(2), r.Int(3)};
    });
}

bool SocialDevService::AppCredentialsOk(const std::string& accessToken) const {
    // The app's credential is its id and secret joined by a bar: id "42" with secret "abc" is
    // "42|abc".
    return Crypto::SameText(accessToken, options.appId + "|" + options.appSecret);
}

// The caller must hold the mutex for the call and for as long as it uses the pointer. expired is
// set only for a known token past its time and is otherwise left alone, so the caller starts it at
// false.
const SocialDevService::Token* SocialDevService::FindToken(const std::string& token, bool& expired) const {
    auto it = tokens.find(Crypto::Sha256Hex(token));
    if (it == tokens.end()) return nullptr;
    if (it->second.expiresAt <= now() / 1000) {
        expired = true;
        return nullptr;
    }
    return &it->second;
}

bool SocialDevService::IsLoopbackRedirect(const std::string& url) {
    auto o = WebOrigin::Parse(url);
    // A fragment of its own would swallow the answer appended to it.
    return o && o->scheme == "http" && o->IsLoopback() && !o->hasFragment;
}

// Looks at the path and fragment, not at whose origin it is; RedirectAllowed adds that check. The
// path must match exactly, so "/play" without its final slash is refused.
bool SocialDevService::IsPlayPage(const std::string& url) {
    auto o = WebOrigin::Parse(url);
    return o && !o->hasFragment && (o->path == "/play/" || o->path == "/play/index.html");
}

bool SocialDevService::RedirectAllowed(const std::string& url) const {
    if (IsLoopbackRedirect(url)) return true;
    if (!IsPlayPage(url)) return false;
    // The mutex is not recursive, so RedirectAllowed must not be called with it held. Parsing
    // again cannot come back empty, since IsPlayPage has just parsed the same text.
    std::lock_guard lock(mutex);
    return webOrigins.count(WebOrigin::Parse(url)->Text()) > 0;
}

// Text that does not parse as an origin is dropped without an error. Storing the Text() form lets
// RedirectAllowed compare like with like, and the lock allows adding an origin while requests are
// served.
void SocialDevService::AllowWebOrigin(const std::string& origin) {
    auto o = WebOrigin::Parse(origin);
    if (!o) return;
    std::lock_guard lock(mutex);
    webOrigins.insert(o->Text());
}

std::string SocialDevService::Picture(const std::string& userId, int size) {
    // A default avatar, as networks show for a user without a photo: a head and shoulders in a
    // light tint over a background in a colour of the user's own (from the id's hash).
    std::string h = Crypto::Sha256Hex(userId);
    // Reads byte i of the hash from its two hex digits: "1f" is 31.
    auto byte = [&](int i) { return static_cast<uint8_t>(std::stoi(h.substr(2 * i, 2), nullptr, 16)); };
    uint8_t bg[3], fg[3];
    for (int k = 0; k < 3; ++k) {
        bg[k] = static_cast<uint8_t>(40 + byte(k) / 3);             // deep: 40..125
        // bg is at most 125, so doubling it stays under 255 and the tint cannot wrap: 40 gives 197
        // and 125 gives 254.
        fg[k] = static_cast<uint8_t>(255 - (255 - bg[k] * 2) / 3);  // a light tint of it
    }
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    const double n = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The pixel's centre as a fraction of the picture, so the figure keeps its proportions
            // at every size.
            const double px = (x + 0.5) / n, py = (y + 0.5) / n;
            // Coverage of the figure with a pixel of soft edge: head circle, shoulders ellipse.
            const double head = 0.19 - std::hypot(px - 0.5, py - 0.40);
            // Dividing by the radii turns the ellipse into a unit circle. The 0.30 on the next
            // line scales the result back to roughly a distance, so it can be compared with the
            // head's.
            const double sx = (px - 0.5) / 0.36, sy = (py - 0.98) / 0.30;
            const double shoulders = (1 - std::hypot(sx, sy)) * 0.30;
            // The larger value joins the two shapes, as a point inside either one counts as
            // inside.
            const double d = std::max(head, shoulders) * n;  // pixels inside the edge
            // Half a pixel outside the edge gives 0, the edge itself 0.5 and half a pixel inside
            // 1. The blend below therefore stays between the two colours and fits a byte.
            const double a = std::clamp(d + 0.5, 0.0, 1.0);
            for (int k = 0; k < 3; ++k)
                rgb[(size_t(y) * size + x) * 3 + k] =
                    static_cast<uint8_t>(std::lround(bg[k] + (fg[k] - bg[k]) * a));
        }
    return PngWriter::Encode(size, size, rgb);
}

}  // namespace bs
