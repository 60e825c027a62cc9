/*
 * Runs the parser for the login dialog's answer over a table of raw strings, with or without a
 * leading # or ?, and compares the state, token, error and lifetime it gives back. Reads
 * re-exports the parser from SocialLoginFlow, so the table can call it without running a login.
 */
#include <gtest/gtest.h>

#include "platform/SocialLoginFlow.h"

namespace bs {
namespace {

// The page reads the dialog's answer from its own address; a wrong reading signs the player in
// with a broken token or takes a foreign answer for ours.
struct Reads : SocialLoginFlow {
    using SocialLoginFlow::DialogAnswer;
    using SocialLoginFlow::ParseDialogAnswer;
};

TEST(SocialLoginAnswer, ReadsWhatTheDialogSendsBack) {
    struct Case {
        const char* params;
        bool isAnswer;
        const char* state;
        const char* token;
        const char* error;
        int64_t expiresIn;
    };
    // Without a state the string is no answer at all, even if it holds a token. %2B decodes to a
    // plus while a bare plus becomes a space, and a broken escape such as %4 stays as written.
    // error_description wins over error in either order, and a negative or overflowing lifetime
    // becomes 0.
    const Case cases[] = {
        {"#access_token=abc%2Bdef&state=s1&expires_in=3600", true, "s1", "abc+def", "", 3600},
        {"?state=s2&access_token=t+k", true, "s2", "t k", "", 0},
        {"state=s3&error=access_denied&error_description=The+player+said+no", true, "s3", "",
         "The player said no", 0},
        {"state=s4&error_description=first&error=second", true, "s4", "", "first", 0},
        {"state=s5", true, "s5", "", "the login dialog sent no access token", 0},
        {"access_token=abc", false, "", "", "", 0},
        {"", false, "", "", "", 0},
        {"state=s6&access_token=a&expires_in=-5", true, "s6", "a", "", 0},
        {"state=s7&access_token=a&expires_in=99999999999999999999", true, "s7", "a", "", 0},
        {"state=%zz&access_token=%4", true, "%zz", "%4", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const auto a = Reads::ParseDialogAnswer(c.params);
        ASSERT_EQ(a.has_value(), c.isAnswer);
        if (!a) continue;
        EXPECT_EQ(a->state, c.state);
        EXPECT_EQ(a->accessToken, c.token);
        EXPECT_EQ(a->error, c.error);
        EXPECT_EQ(a->expiresIn, c.expiresIn);
    }
}

}  // namespace
}  // namespace bs
