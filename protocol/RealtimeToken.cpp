#include "protocol/RealtimeToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

namespace bs {

namespace {

constexpr std::string_view prefix = "bsrt1.";
constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each three bytes become four characters of six bits: "Man" is 0x4D616E, giving indexes 19, 22,
// 5, 46 and so "TWFu". One byte left over gives two characters ("M" is "TQ"), two give three ("Ma"
// is "TWE").
std::string Base64Url(std::string_view in) {
    std::string out;
    size_t i = 0;
    // Adding to i, not subtracting from size(), keeps short input from wrapping the unsigned
    // length.
    while (i + 2 < in.size()) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
        i += 3;
    }
    if (i + 1 == in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == in.size()) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

bool FromBase64Url(std::string_view in, std::string& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xff);
        }
    }
    return in.size() % 4 != 1;
}

// Answers the raw MAC bytes, which may include zeros, hence the explicit length.
std::string Sign(std::string_view signedPart, std::string_view secret) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), mac, &len);
    return std::string(reinterpret_cast<char*>(mac), len);
}

}  // namespace

std::string RealtimeToken::Issue(const Claims& c, std::string_view secret) {
    nlohmann::json payload = {{"pid", c.playerId},  {"app", c.applicationId}, {"iat", c.issuedAt},
                              {"exp", c.expiresAt}, {"nonce", c.nonce},       {"name", c.name}};
    std::string signedPart = std::string(prefix) + Base64Url(payload.dump());
    return signedPart + "." + Base64Url(Sign(signedPart, secret));
}

RealtimeToken::Check RealtimeToken::Verify(std::string_view token, std::string_view secret,
                                           std::string_view applicationId, std::string_view playerId,
                                           int64_t now, Claims* out, int64_t skew) {
    if (token.size() > 2048 || token.substr(0, prefix.size()) != prefix) return Check::Malformed;
    size_t dot = token.rfind('.');
    // The prefix ends in a dot itself, so "bsrt1.abc" finds only that one, at index 5, and has no
    // signature part.
    if (dot == std::string_view::npos || dot < prefix.size()) return Check::Malformed;
    std::string_view signedPart = token.substr(0, dot);
    std::string sig;
    if (!FromBase64Url(token.substr(dot + 1), sig)) return Check::Malformed;
    std::string expected = Sign(signedPart, secret);
    // The sizes must match first, because CRYPTO_memcmp reads the same count from both; its time
    // does not depend on where they differ.
    if (sig.size() != expected.size() || CRYPTO_memcmp(sig.data(), expected.data(), sig.size()) != 0)
        return Check::BadSignature;
    std::string payloadText;
    if (!FromBase64Url(signedPart.substr(prefix.size()), payloadText)) return Check::Malformed;
    // With exceptions off, text that does not parse gives a discarded value, which is no object.
    auto payload = nlohmann::json::parse(payloadText, nullptr, false);
    if (!payload.is_object()) return Check::Malformed;
    Claims c;
    try {
        c.playerId = payload.at("pid").get<std::string>();
        c.applicationId = payload.at("app").get<std::string>();
        c.issuedAt = payload.at("iat").get<int64_t>();
        c.expiresAt = payload.at("exp").get<int64_t>();
        c.nonce = payload.value("nonce", "");
        c.name = payload.value("name", "");
    } catch (const nlohmann::json::exception&) {
        return Check::Malformed;
    }
    // The claims are handed out once the signature holds, even when a check below fails. Malformed
    // and BadSignature leave them untouched.
    if (out) *out = c;
    if (c.applicationId != applicationId) return Check::WrongApplication;
    if (c.playerId != playerId) return Check::WrongPlayer;
    // The expiry second itself is already too late, and skew does not extend it. For the issue
    // time it does: at now 1000 and skew 30, 1030 passes and 1031 is NotYetValid.
    if (now >= c.expiresAt) return Check::Expired;
    if (c.issuedAt > now + skew) return Check::NotYetValid;
    return Check::Valid;
}

const char* RealtimeToken::Describe(Check c) {
    switch (c) {
        case Check::Valid:
            return "valid";
        case Check::Malformed:
            return "the token is not a realtime token";
        case Check::BadSignature:
            return "the token's signature does not match";
        case Check::Expired:
            return "the token has expired";
        case Check::WrongApplication:
            return "the token was issued for another application";
        case Check::WrongPlayer:
            return "the token was issued to another player";
        case Check::NotYetValid:
            return "the token is not valid yet";
    }
    return "unknown";
}

}  // namespace bs
