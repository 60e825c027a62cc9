/*
 * Turns a social-network access token into the network's user id by asking the network about it
 * over HTTP. The reply is checked in stages: transport, status and JSON shape, field types, then
 * what the fields say. Failures fall into two groups that callers can tell apart: 401 when the
 * login itself is refused, and 502 or 503 when the network or this server's setup is the cause.
 */
#include "services/backend/SocialVerifier.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/common/HttpFetch.h"
#include "services/common/UrlText.h"

namespace bs {

// Trailing slashes are dropped because the request target starts with one. A URL made only of
// slashes becomes empty and counts as not configured.
SocialVerifier::SocialVerifier(std::string url, std::string id, std::string secret)
    : graphUrl(std::move(url)), appId(std::move(id)), appSecret(std::move(secret)) {
    while (!graphUrl.empty() && graphUrl.back() == '/') graphUrl.pop_back();
}

// The time must be in seconds, the unit of the expires_at it is compared with.
std::string SocialVerifier::UserIdOf(const std::string& token, int64_t now) const {
    auto refused = [](const std::string& why) {
        return ApiError(401, ErrorCode::SocialTokenRefused,
                        "the social network did not accept the login: " + why);
    };
    if (token.empty()) throw refused("no access token was sent");
    if (graphUrl.empty())
        throw ApiError(503, ErrorCode::SocialUnavailable, "social login is not configured on this server");
    // Both values are encoded because they go into a query string, where a character such as "&"
    // inside the token would start another parameter.
    const std::string target = fmt::format("/debug_token?input_token={}&access_token={}",
                                           UrlText::Encode(token), UrlText::Encode(appId + "|" + appSecret));
    auto res = HttpFetch::Get(graphUrl, target, std::chrono::seconds(10));
    if (!res.error.empty())
        throw ApiError(502, ErrorCode::SocialUnavailable,
                       "the social network could not be reached; try again later", {{"reason", res.error}});
    // With exceptions turned off, text that is not JSON gives a discarded value, which fails the
    // is_object test below.
    auto body = nlohmann::json::parse(res.body, nullptr, false);
    // The order matters: indexing a value that is not an object would throw, and indexing a
    // missing key would insert a null.
    if (res.status != 200 || !body.is_object() || !body.contains("data") || !body["data"].is_object()) {
        // The network refuses the app's own credentials this way: a server setting is wrong.
        if (res.status == 401 || res.status == 403 || res.status == 400)
            throw ApiError(502, ErrorCode::SocialUnavailable,
                           "the social network refused this server's app credentials; tell support",
                           {{"status", std::to_string(res.status)}});
        throw ApiError(502, ErrorCode::SocialUnavailable,
                       "the social network gave an answer this server cannot read",
                       {{"status", std::to_string(res.status)}});
    }
    const auto& data = body["data"];
    // Every field read has the type the network documents; any other answer is the network's
    // fault, not the player's, and no guess is made from it.
    auto unreadable = [&](const char* field) {
        return ApiError(502, ErrorCode::SocialUnavailable,
                        "the social network gave an answer this server cannot read", {{"field", field}});
    };
    // Looks up a field and checks its type. Missing and null both give nullptr, leaving each
    // caller to decide what absence means; a present value of the wrong type throws 502.
    auto member = [&](const char* field,
                      bool (nlohmann::json::*is)() const noexcept) -> const nlohmann::json* {
        auto it = data.find(field);
        if (it == data.end() || it->is_null()) return nullptr;
        if (!((*it).*is)()) throw unreadable(field);
        return &*it;
    };
    // All four types are checked before any verdict, so a user_id sent as a number gives 502 even
    // when is_valid is false.
    const auto* valid = member("is_valid", &nlohmann::json::is_boolean);
    const auto* app = member("app_id", &nlohmann::json::is_string);
    const auto* expiresAt = member("expires_at", &nlohmann::json::is_number_integer);
    const auto* userId = member("user_id", &nlohmann::json::is_string);
    // The one field whose absence makes the answer unreadable; a missing app_id or user_id refuses
    // the login instead.
    if (!valid) throw unreadable("is_valid");
    if (!valid->get<bool>()) throw refused("the access token is not valid (signed out or forged)");
    if (!app || app->get<std::string>() != appId) throw refused("the access token was issued to another app");
    // Absent and 0 both mean no expiry. Otherwise the expiry second itself is too late: with 1000,
    // a token is refused at 1000 and accepted at 999.
    int64_t expires = expiresAt ? expiresAt->get<int64_t>() : 0;
    if (expires != 0 && expires <= now)
        throw refused("the access token has expired; sign in to the social network again");
    std::string user = userId ? userId->get<std::string>() : "";
    if (user.empty()) throw refused("the access token names no user");
    return user;
}

}  // namespace bs
