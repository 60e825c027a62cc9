/*
 * Feeds URLs to WebOrigin::Parse and checks what comes back. Accepted URLs must give a normalized
 * origin, a path and a loopback flag, and the query and fragment are reported apart from them.
 * Anything ambiguous or malformed must give no result at all instead of a repaired one.
 */
#include <gtest/gtest.h>

#include "services/common/WebOrigin.h"

namespace bs::test {

TEST(WebOrigin, ReadsTheOriginAsABrowserNamesIt) {
    struct Case {
        const char* url;
        const char* origin;
        const char* path;
        bool loopback;
    };
    // Scheme and host come out in lower case, and a port is dropped only when it is the default of
    // its own scheme: http with :80 loses it, while https with :80 keeps it. The path stays empty
    // when the URL has none. Loopback covers all of 127.x.x.x, localhost and [::1], but not a DNS
    // name that merely begins with 127.0.0.1.
    for (const Case& c : {
             Case{"https://Game.Example.com/play/?a=1", "https://game.example.com", "/play/", false},
             Case{"HTTPS://game.example.com:443/x", "https://game.example.com", "/x", false},
             Case{"http://game.example.com:80", "http://game.example.com", "", false},
             Case{"http://game.example.com:8080?q", "http://game.example.com:8080", "", false},
             Case{"https://game.example.com:80/", "https://game.example.com:80", "/", false},
             Case{"http://127.0.0.1:5555/cb", "http://127.0.0.1:5555", "/cb", true},
             Case{"http://127.1.2.3/", "http://127.1.2.3", "/", true},
             Case{"http://LOCALHOST:1/", "http://localhost:1", "/", true},
             Case{"http://[::1]:8470/play/", "http://[::1]:8470", "/play/", true},
             Case{"http://[2001:db8::1]/", "http://[2001:db8::1]", "/", false},
             Case{"http://127.0.0.1.example.com/", "http://127.0.0.1.example.com", "/", false},
         }) {
        auto o = WebOrigin::Parse(c.url);
        ASSERT_TRUE(o) << c.url;
        EXPECT_EQ(o->Text(), c.origin) << c.url;
        EXPECT_EQ(o->path, c.path) << c.url;
        EXPECT_EQ(o->IsLoopback(), c.loopback) << c.url;
    }
    // The query comes without its "?" and ends before the "#".
    auto parts = WebOrigin::Parse("https://a.example/p?q=1#f");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->query, "q=1");
    EXPECT_TRUE(parts->hasQuery);
    EXPECT_TRUE(parts->hasFragment);
}

TEST(WebOrigin, RefusesWhatBrowsersAndServersReadDifferently) {
    for (const char* url : {"",
                            "game.example.com",
                            "//game.example.com/",
                            "ftp://game.example.com/",
                            "javascript:alert(1)",
                            "http://",
                            "http:///play/",
                            "http://user@game.example.com/",
                            "http://127.0.0.1:80@evil.example/",
                            "http://game.example.com\\@evil.example/",
                            "http://game.example.com /",
                            "http://game\texample.com/",
                            "http://game.example.com:/",
                            "http://game.example.com:0/",
                            "http://game.example.com:65536/",
                            "http://game.example.com:80a/",
                            "http://game.example.com:-1/",
                            "http://.example.com/",
                            "http://-x.example.com/",
                            "http://ga_me.example.com/",
                            "http://[::1/",
                            "http://[::1]x/",
                            "http://[zz::1]/",
                            "http://g%61me.example.com/"})
        EXPECT_FALSE(WebOrigin::Parse(url)) << url;
}

}  // namespace bs::test
