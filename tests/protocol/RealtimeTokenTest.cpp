/*
 * Issues signed tokens from one fixed set of claims and verifies them with one thing altered at a
 * time, so that each refusal has a single cause. The time is passed to Verify as a plain number,
 * which keeps the cases independent of the clock. The later tests read the claims back through
 * Verify's optional last argument and splice the payload of one token onto the signature of
 * another.
 */
#include <gtest/gtest.h>

#include "protocol/RealtimeToken.h"

using namespace bs;

namespace {

// The token kept as text in the last test was signed with this secret, so a new value here would
// make that token fail.
const std::string secret = "0123456789abcdef-secret";

// The tests' times refer to this window: 1060 lies inside it, 900 is 100 before it opens, and 1120
// is its end.
RealtimeToken::Claims Claims() {
    RealtimeToken::Claims c;
    c.playerId = "PLAYER1";
    c.applicationId = "rooms";
    c.issuedAt = 1000;
    c.expiresAt = 1120;
    c.nonce = "ab12";
    return c;
}

}  // namespace

TEST(RealtimeToken, VerifyChecksSignatureApplicationPlayerAndTime) {
    const std::string token = RealtimeToken::Issue(Claims(), secret);
    std::string tampered = token;
    // Index 10 lies behind the six characters of "bsrt1.", so this alters the payload and leaves
    // the prefix and signature alone. Choosing between two letters makes sure the character really
    // changes.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    // Each row departs from the valid one in a single column. The end of the window is exclusive:
    // at 1120, equal to expiresAt, the answer is already Expired.
    struct Case {
        const char* name;
        std::string token;
        std::string secret;
        std::string app;
        std::string player;
        int64_t now;
        RealtimeToken::Check expected;
    } cases[] = {
        {"valid", token, secret, "rooms", "PLAYER1", 1060, RealtimeToken::Check::Valid},
        {"other secret", token, "another-secret-000000", "rooms", "PLAYER1", 1060,
         RealtimeToken::Check::BadSignature},
        {"payload changed", tampered, secret, "rooms", "PLAYER1", 1060, RealtimeToken::Check::BadSignature},
        {"other app", token, secret, "lobby", "PLAYER1", 1060, RealtimeToken::Check::WrongApplication},
        {"other player", token, secret, "rooms", "PLAYER2", 1060, RealtimeToken::Check::WrongPlayer},
        {"at expiry", token, secret, "rooms", "PLAYER1", 1120, RealtimeToken::Check::Expired},
        {"too early", token, secret, "rooms", "PLAYER1", 900, RealtimeToken::Check::NotYetValid},
        {"garbage", "hello", secret, "rooms", "PLAYER1", 1060, RealtimeToken::Check::Malformed},
        {"no signature", "bsrt1.abc", secret, "rooms", "PLAYER1", 1060, RealtimeToken::Check::Malformed},
        {"empty", "", secret, "rooms", "PLAYER1", 1060, RealtimeToken::Check::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealtimeToken::Verify(c.token, c.secret, c.app, c.player, c.now), c.expected) << c.name;
}

TEST(RealtimeToken, VerifiedClaimsAreTheIssuedOnes) {
    RealtimeToken::Claims out;
    auto token = RealtimeToken::Issue(Claims(), secret);
    ASSERT_EQ(RealtimeToken::Verify(token, secret, "rooms", "PLAYER1", 1001, &out),
              RealtimeToken::Check::Valid);
    EXPECT_EQ(out.playerId, "PLAYER1");
    EXPECT_EQ(out.expiresAt, 1120);
    EXPECT_EQ(out.nonce, "ab12");
    // A forged payload with a copied signature fails.
    auto other = Claims();
    // The check below asks for PLAYER2, the player the forged payload names, so the player check
    // has nothing to object to and only the signature can give the forgery away.
    other.playerId = "PLAYER2";
    auto forged = RealtimeToken::Issue(other, "guessed-secret-xxxxxxx");
    // The last dot separates payload and signature. The piece taken here keeps that dot, so the
    // forged token is cut just before its own.
    auto sig = token.substr(token.rfind('.'));
    EXPECT_EQ(
        RealtimeToken::Verify(forged.substr(0, forged.rfind('.')) + sig, secret, "rooms", "PLAYER2", 1001),
        RealtimeToken::Check::BadSignature);
}

TEST(RealtimeToken, TheDisplayNameIsSignedWithTheRestAndOldTokensStillRead) {
    auto claims = Claims();
    claims.name = "Mira ✦";
    const auto token = RealtimeToken::Issue(claims, secret);
    RealtimeToken::Claims out;
    ASSERT_EQ(RealtimeToken::Verify(token, secret, "rooms", "PLAYER1", 1001, &out),
              RealtimeToken::Check::Valid);
    EXPECT_EQ(out.name, "Mira ✦");
    // Another name under the same signature is a forgery.
    auto renamed = claims;
    renamed.name = "Admin";
    const auto other = RealtimeToken::Issue(renamed, "guessed-secret-xxxxxxx");
    EXPECT_EQ(RealtimeToken::Verify(other.substr(0, other.rfind('.')) + token.substr(token.rfind('.')),
                                    secret, "rooms", "PLAYER1", 1001),
              RealtimeToken::Check::BadSignature);
    // Issued before tokens carried the name (same claims, same secret): valid, with no name.
    const std::string old =
        "bsrt1.eyJhcHAiOiJyb29tcyIsImV4cCI6MTEyMCwiaWF0IjoxMDAwLCJub25jZSI6ImFiMTIiLCJwaWQiOiJQTEFZRVIxIn0."
        "In2DbCjmpUNBxjdYeYzP5Gw6tY_1qZd8Xydh1dCYhhs";
    ASSERT_EQ(RealtimeToken::Verify(old, secret, "rooms", "PLAYER1", 1001, &out),
              RealtimeToken::Check::Valid);
    // The same claims object held "Mira ✦" from the first Verify, so this shows that a token
    // without a name clears the field and does not leave the old value standing.
    EXPECT_EQ(out.name, "");
    EXPECT_EQ(out.nonce, "ab12");
}
