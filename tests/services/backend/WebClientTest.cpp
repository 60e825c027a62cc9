// The backend program serving the browser game at /play/ from a folder of its own, and the API
// answering the pages of other origins it was told of.
#include <signal.h>

#include "services/common/StaticFiles.h"
#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RawConnection.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {

namespace {

// The folders are made first because ofstream does not create them. Binary mode keeps the sizes
// exact, and the temporary stream is closed at the end of the statement, so the file is complete
// when Write returns.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Makes a pattern that can be computed again instead of being stored. The offset is (i * 7) % 251,
// which takes 251 different values before it repeats: with seed 'c' (99) the bytes start 99, 106,
// 113, and byte 36 is 99 + 252 % 251 = 100. A range cut one byte off therefore does not match.
std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
    return s;
}

}  // namespace

// One server for the suite: `backend` with a web root of small files, their .gz copies beside
// some, a dot file, links in and out of the root, and two allowed origins.
class WebClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        root = dir->path / "web";
        Write(root / "index.html", "<!doctype html><title>beatstage</title>");
        // Not real gzip data, only a text that differs from the page, so a test can tell which of
        // the two files was sent.
        Write(root / "index.html.gz", "gzip of the page");
        Write(root / "beatstage.3fa9c2d1.wasm", Bytes(5000, 'w'));
        Write(root / "beatstage.3fa9c2d1.wasm.gz", "gzip of the wasm");
        Write(root / "beatstage.3fa9c2d1.js", "var game;");
        Write(root / "loader.js", "var loader;");
        // Large enough to ask for parts from its start, middle and end.
        Write(root / "content.0123abcdef.data", Bytes(200000, 'c'));
        Write(root / "music" / "track.opus", "OggS");
        Write(root / "fonts" / "face.ttf", "ttf");
        Write(root / "fonts" / "face.otf", "otf");
        Write(root / "style.css", "body{}");
        Write(root / "icon.svg", "<svg/>");
        Write(root / "logo.png", "\x89PNG");
        Write(root / "site.webmanifest", "{}");
        Write(root / "catalog.json", "{}");
        Write(root / "notes.xyz", "?");
        Write(root / ".env", "SECRET=1");
        Write(root / "sub" / ".git" / "config", "[core]");
        Write(root / "sub" / "page.html", "sub page");
        std::filesystem::create_directories(root / "empty");
        // Beside the web root, not in it: the target that the escaping paths and links try to
        // reach.
        Write(dir->path / "outside" / "secret.txt", "not for the web");
        // A link's target is relative to the folder holding the link, so this one leads from web
        // to outside. The alias below stays within the root and is served.
        std::filesystem::create_symlink("../outside/secret.txt", root / "out.txt");
        std::filesystem::create_symlink("../outside", root / "outdir");
        std::filesystem::create_symlink("index.html", root / "alias.html");
        // Port 0 lets the system choose a free port, which is read from the listening line below.
        // The origins come both as a comma-separated list and as a repeated option, and two of
        // them are not written the way a browser sends them.
        server = new ServerProcess({"backend", "--dev", "--backend-port", "0", "--data-dir",
                                    (dir->path / "data").string(), "--content-dir",
                                    WriteTestContent(dir->path / "content"), "--web-root", root.string(),
                                    "--web-origin", "https://game.example.com,http://LOCALHOST:5173/",
                                    "--web-origin", "https://other.example.com:443", "--log-level", "warn"});
        line = server->ReadListeningLine();
        url = ServerProcess::Address(line, "backend");
    }
    static void TearDownTestSuite() {
        // The server goes first, as it works on files in the folder that is deleted next.
        delete server;
        delete dir;
    }
    // The suite's setup only stores an empty address when the start fails. Checking it here makes
    // each test fail with a clear message and skips its body.
    void SetUp() override { ASSERT_FALSE(url.empty()) << "the server did not start"; }

    // Sends the path as written and returns the body as it came. Encoding the path would alter the
    // escapes under test, and unpacking would fail on the made-up gzip texts. A new client for
    // each call keeps no connection between requests.
    static httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
        httplib::Client c(url);
        c.set_url_encode(false);
        c.set_decompress(false);
        return c.Get(path.c_str(), headers);
    }

    // Static because the suite's setup and teardown run without a test object. All tests share one
    // server, so they should leave its files alone.
    static inline TempDir* dir = nullptr;
    static inline std::filesystem::path root;
    static inline ServerProcess* server = nullptr;
    static inline std::string line;
    static inline std::string url;
};

TEST_F(WebClient, TheListeningLineSaysWhereTheGameIsServed) {
    // The line names the play address separately, and it must be the backend's own address with
    // /play/ added.
    EXPECT_EQ(ServerProcess::Address(line, "play"), url + "/play/") << line;
}

TEST_F(WebClient, PlayRedirectsToItsFolderAndTheFolderIsThePage) {
    auto bare = Get("/play");
    ASSERT_TRUE(bare);
    // The slash matters: from /play a browser would resolve the page's relative links against /
    // and miss the folder. The client does not follow redirects by default, so the 301 itself is
    // seen.
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    // The query survives the redirect.
    EXPECT_EQ(Get("/play?x=1")->get_header_value("Location"), "/play/?x=1");

    // The folder, the page by name and a link that stays inside the root all give the same file.
    for (const char* path : {"/play/", "/play/index.html", "/play/alias.html"}) {
        auto page = Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_EQ(page->body, "<!doctype html><title>beatstage</title>") << path;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    }
    auto sub = Get("/play/sub/page.html");
    EXPECT_EQ(sub->status, 200);
    EXPECT_EQ(sub->body, "sub page");
}

// The paths try plain, escaped and backslash steps upward, absolute paths, links that leave the
// root, dot files and dot folders, an escaped zero byte, and folders without a page. Even
// /play/./index.html is refused, although the file it would lead to is served.
TEST_F(WebClient, NothingOutsideTheRootNorHiddenNorMissingIsServed) {
    // Sent byte for byte, as no client library would send some of them.
    for (const char* path : {"/play/../outside/secret.txt", "/play/%2e%2e/outside/secret.txt",
                             "/play/%2E%2E%2Foutside%2Fsecret.txt", "/play/sub/../../outside/secret.txt",
                             "/play/..%5coutside%5csecret.txt", "/play//etc/passwd", "/play/%2fetc%2fpasswd",
                             "/play/out.txt", "/play/outdir/secret.txt", "/play/.env", "/play/%2eenv",
                             "/play/sub/.git/config", "/play/./index.html", "/play/empty", "/play/empty/",
                             "/play/missing.js", "/play/index.html%00.js", "/play/sub"}) {
        RawConnection c(RawConnection::PortOf(url));
        // Connection: close makes the server end the connection after its answer, which is what
        // ReadUntilClosed waits for.
        ASSERT_TRUE(c.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        std::string answer = c.ReadUntilClosed(5);
        // The first 12 characters are the protocol and the status, "HTTP/1.1 404".
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 404") << path << "\n" << answer;
        EXPECT_EQ(answer.find("not for the web"), std::string::npos) << path;
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << path;
        // Error answers carry the isolation header too, not just files.
        EXPECT_NE(answer.find("Cross-Origin-Embedder-Policy: require-corp"), std::string::npos) << path;
    }
}

TEST_F(WebClient, TheGzipCopyIsSentToClientsThatTakeIt) {
    struct Case {
        const char* acceptEncoding;
        bool gzip;
    };
    // "*" stands for any encoding and names ignore case. A weight of 0 means refused, so gzip;q=0
    // gets the plain file, and in the last case the explicit refusal of gzip outweighs the
    // wildcard.
    for (const Case& c :
         {Case{"gzip, deflate, br", true}, Case{"br;q=1.0, gzip;q=0.8", true}, Case{"*", true},
          Case{"GZIP", true}, Case{"", false}, Case{"br", false}, Case{"gzip;q=0", false},
          Case{"identity", false}, Case{"*;q=0.5, gzip;q=0", false}}) {
        httplib::Headers h;
        // The empty case sends no header at all rather than an empty one.
        if (*c.acceptEncoding) h.emplace("Accept-Encoding", c.acceptEncoding);
        auto res = Get("/play/beatstage.3fa9c2d1.wasm", h);
        ASSERT_TRUE(res) << c.acceptEncoding;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/wasm") << c.acceptEncoding;
        // Expected on the plain answer as well. Without it a shared cache could hand the stored
        // gzip body to a client that cannot read it, or the reverse.
        EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding") << c.acceptEncoding;
        if (c.gzip) {
            EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip") << c.acceptEncoding;
            EXPECT_EQ(res->body, "gzip of the wasm") << c.acceptEncoding;
        } else {
            EXPECT_FALSE(res->has_header("Content-Encoding")) << c.acceptEncoding;
            EXPECT_EQ(res->body, Bytes(5000, 'w')) << c.acceptEncoding;
        }
    }
    // Without a copy beside it a file goes as it is, and says nothing of encodings.
    auto plain = Get("/play/loader.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(plain->body, "var loader;");
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    // With only one form of the file there is no choice that a cache would need to know about.
    EXPECT_FALSE(plain->has_header("Vary"));
}

TEST_F(WebClient, EachFileHasTheTypeABrowserChecks) {
    // With nosniff a browser goes by the declared type and blocks scripts and styles that have the
    // wrong one, and compiling wasm while it streams needs application/wasm. An unknown ending
    // such as .xyz falls back to plain bytes.
    const std::pair<const char*, const char*> types[] = {
        {"/play/index.html", "text/html; charset=utf-8"},
        {"/play/beatstage.3fa9c2d1.js", "text/javascript"},
        {"/play/beatstage.3fa9c2d1.wasm", "application/wasm"},
        {"/play/catalog.json", "application/json"},
        {"/play/logo.png", "image/png"},
        {"/play/music/track.opus", "audio/ogg"},
        {"/play/fonts/face.ttf", "font/ttf"},
        {"/play/fonts/face.otf", "font/otf"},
        {"/play/content.0123abcdef.data", "application/octet-stream"},
        {"/play/style.css", "text/css; charset=utf-8"},
        {"/play/icon.svg", "image/svg+xml"},
        {"/play/site.webmanifest", "application/manifest+json"},
        {"/play/notes.xyz", "application/octet-stream"},
    };
    for (const auto& [path, type] : types) {
        auto res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type"), type) << path;
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        // Opener and embedder policy together make the page cross-origin isolated, which browsers
        // demand before they allow shared memory between threads.
        EXPECT_EQ(res->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << path;
        EXPECT_EQ(res->get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << path;
    }
}

TEST_F(WebClient, HashedNamesAreCachedForAYearAndTheRestRevalidated) {
    // A hashed name changes when its content does, so a stored copy never goes stale. The age is
    // 365 * 24 * 3600 = 31536000 seconds.
    for (const char* path :
         {"/play/beatstage.3fa9c2d1.wasm", "/play/beatstage.3fa9c2d1.js", "/play/content.0123abcdef.data"})
        EXPECT_EQ(Get(path)->get_header_value("Cache-Control"), "public, max-age=31536000, immutable")
            << path;
    // These names stay the same when the content changes. no-cache still lets a browser keep a
    // copy, but it must ask each time, and the ETag makes that question cheap.
    for (const char* path : {"/play/", "/play/index.html", "/play/loader.js", "/play/music/track.opus"}) {
        auto res = Get(path);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << path;
        const std::string etag = res->get_header_value("ETag");
        ASSERT_FALSE(etag.empty()) << path;
        // Sending the tag back gives 304 without a body, still with the tag and the isolation
        // header.
        auto again = Get(path, {{"If-None-Match", etag}});
        EXPECT_EQ(again->status, 304) << path;
        EXPECT_TRUE(again->body.empty()) << path;
        EXPECT_EQ(again->get_header_value("ETag"), etag) << path;
        EXPECT_EQ(again->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << path;
        // The header may list several tags, and W/ marks a weak one. Comparison for If-None-Match
        // ignores that mark, so the first entry matches.
        EXPECT_EQ(Get(path, {{"If-None-Match", "W/" + etag + ", \"other\""}})->status, 304) << path;
        EXPECT_EQ(Get(path, {{"If-None-Match", "\"other\""}})->status, 200) << path;
    }
    // The page and its gzip copy are two bodies: one's tag never stands for the other.
    auto plain = Get("/play/", {});
    auto gz = Get("/play/", {{"Accept-Encoding", "gzip"}});
    EXPECT_NE(plain->get_header_value("ETag"), gz->get_header_value("ETag"));
    // The client holds the plain page but now accepts gzip, so the tag it sends does not match the
    // gzip copy and the full answer comes.
    EXPECT_EQ(Get("/play/", {{"Accept-Encoding", "gzip"}, {"If-None-Match", plain->get_header_value("ETag")}})
                  ->status,
              200);
}

TEST_F(WebClient, HeadAndRangesOfALargeFile) {
    const std::string whole = Bytes(200000, 'c');
    // Read from the raw connection, so that any body sent by mistake would be visible.
    RawConnection head(RawConnection::PortOf(url));
    head.Send("HEAD /play/content.0123abcdef.data HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string answer = head.ReadUntilClosed(5);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    EXPECT_NE(answer.find("Content-Length: 200000\r\n"), std::string::npos) << answer;
    // The blank line that ends the headers is 4 characters long, and the answer must stop right
    // after it.
    EXPECT_EQ(answer.size(), answer.find("\r\n\r\n") + 4) << "a HEAD answer has no body";

    auto full = Get("/play/content.0123abcdef.data");
    EXPECT_EQ(full->body, whole);
    EXPECT_EQ(full->get_header_value("Accept-Ranges"), "bytes");

    // from and length give the part of the file that is expected as the body. They are not used
    // for a 416.
    struct Case {
        const char* range;
        int status;
        size_t from, length;
    };
    // The end of a range is inclusive, so 0-99 is 100 bytes. -10 means the last ten, from 199990,
    // and an end past the file is cut to it, which leaves 1 byte at 199999. A start at 200000 is
    // just past the last byte and gives 416. Several ranges at once, or a unit other than bytes,
    // are ignored and the whole file is sent.
    for (const Case& c : {Case{"bytes=0-99", 206, 0, 100}, Case{"bytes=150000-", 206, 150000, 50000},
                          Case{"bytes=-10", 206, 199990, 10}, Case{"bytes=199999-300000", 206, 199999, 1},
                          Case{"bytes=200000-", 416, 0, 0}, Case{"bytes=0-1,5-6", 200, 0, 200000},
                          Case{"items=0-1", 200, 0, 200000}}) {
        auto res = Get("/play/content.0123abcdef.data", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        if (c.status == 206) {
            EXPECT_EQ(res->body, whole.substr(c.from, c.length)) << c.range;
            // The last position is from + length - 1: for bytes=150000- that is 150000 + 50000 - 1
            // = 199999.
            EXPECT_EQ(
                res->get_header_value("Content-Range"),
                "bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.length - 1) + "/200000")
                << c.range;
        } else if (c.status == 416) {
            // A refused range names only the size, so the client can ask again with one that fits.
            EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */200000");
        } else {
            EXPECT_EQ(res->body, whole) << c.range;
        }
    }
    // A range of a file that has changed since (another ETag) is the whole new file.
    auto stale = Get("/play/content.0123abcdef.data", {{"Range", "bytes=0-9"}, {"If-Range", "\"old\""}});
    EXPECT_EQ(stale->status, 200);
    EXPECT_EQ(stale->body.size(), 200000u);
}

TEST_F(WebClient, AllowedOriginsGetTheirPreflightAndTheirAnswers) {
    // Asks what a browser asks before a cross-origin JSON post. The answer comes back as raw text
    // so the exact header lines can be searched.
    auto preflight = [](const std::string& origin, const std::string& path = "/v1/login/custom") {
        RawConnection c(RawConnection::PortOf(url));
        c.Send("OPTIONS " + path + " HTTP/1.1\r\nHost: x\r\nOrigin: " + origin +
               "\r\nAccess-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: "
               "content-type,authorization,idempotency-key\r\nConnection: close\r\n\r\n");
        return c.ReadUntilClosed(5);
    };
    for (const char* origin :
         {"https://game.example.com", "http://localhost:5173", "https://other.example.com"}) {
        std::string answer = preflight(origin);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 204") << origin << answer;
        EXPECT_NE(answer.find(std::string("Access-Control-Allow-Origin: ") + origin + "\r\n"),
                  std::string::npos)
            << answer;
        EXPECT_NE(answer.find("Access-Control-Allow-Methods: GET, POST\r\n"), std::string::npos) << answer;
        // The search starts at the name of the allow header, so the same word earlier in the
        // answer does not count.
        for (const char* h : {"Content-Type", "Authorization", "Idempotency-Key"})
            EXPECT_NE(answer.find(h, answer.find("Access-Control-Allow-Headers:")), std::string::npos) << h;
        EXPECT_NE(answer.find("Access-Control-Max-Age: "), std::string::npos) << answer;
        // The answer depends on the origin, so a cache must not reuse it for another one.
        EXPECT_NE(answer.find("Vary: Origin\r\n"), std::string::npos) << answer;
    }
    // Another origin, a lookalike, another port or scheme of an allowed one, and "null" get no
    // CORS header at all.
    for (const char* origin :
         {"https://evil.example.com", "https://game.example.com.evil.example", "http://game.example.com",
          "https://game.example.com:8443", "http://localhost:5174", "null"}) {
        std::string answer = preflight(origin);
        // The whole origin has to match. The lookalike begins with an allowed origin, so comparing
        // beginnings would let it through.
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 403") << origin << answer;
        EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << origin << answer;
    }

    // The call itself: the allowed origin is named in the answer, errors included; others not.
    auto call = [](const std::string& origin, const json& body) {
        httplib::Client c(url);
        httplib::Headers h;
        // An empty origin means that the header is left out, as for a client that is not a browser
        // page.
        if (!origin.empty()) h.emplace("Origin", origin);
        return c.Post("/v1/login/custom", h, body.dump(), "application/json");
    };
    // The same login is used for each call. The first one may create the account, and the later
    // ones sign in to it.
    const json login = {{"customId", "web-origin-test-install"}, {"createAccount", true}};
    auto ok = call("https://game.example.com", login);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "https://game.example.com");
    EXPECT_EQ(ok->get_header_value("Vary"), "Origin");
    auto refused = call("https://game.example.com", json{{"customId", "short"}});
    EXPECT_EQ(refused->status, 400);
    // Without this header on errors the page could not read why its call was refused.
    EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "https://game.example.com");
    for (const char* origin : {"https://evil.example.com", ""}) {
        auto other = call(origin, login);
        EXPECT_EQ(other->status, 200) << origin;  // the server answers; the browser keeps it from the page
        EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin")) << origin;
    }
    httplib::Client c(url);
    auto missing = c.Post("/v1/no/such", {{"Origin", "http://localhost:5173"}}, "{}", "application/json");
    EXPECT_EQ(missing->status, 404);
    // Even a path that no route handles names the allowed origin in its 404.
    EXPECT_EQ(missing->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173");
}

TEST(WebClientRoot, WithoutAFolderPlayAnswersAReadableNotFound) {
    TempDir dir;
    const std::string content = WriteTestContent(dir.path / "content");
    // "none" turns the game off, so no play address is announced. A folder that does not exist is
    // still announced, but both answer requests with the same readable 404.
    struct Case {
        std::string root;
        bool announced;
    };
    for (const Case& c : {Case{"none", false}, Case{(dir.path / "not-built").string(), true}}) {
        // Both turns use the same data folder, one server after the other.
        ServerProcess server({"backend", "--dev", "--backend-port", "0", "--data-dir",
                              (dir.path / "data").string(), "--content-dir", content, "--web-root", c.root,
                              "--log-level", "error"});
        const std::string line = server.ReadListeningLine();
        const std::string url = ServerProcess::Address(line, "backend");
        ASSERT_FALSE(url.empty()) << c.root;
        EXPECT_EQ(!ServerProcess::Address(line, "play").empty(), c.announced) << line;
        httplib::Client client(url);
        for (const char* path : {"/play/", "/play/index.html", "/play/x/../../etc/passwd"}) {
            auto res = client.Get(path);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 404) << path;
            // The text tells whoever opens the page that the game is absent, which a bare 404
            // would not.
            EXPECT_NE(res->body.find("not installed"), std::string::npos) << res->body;
        }
        // The API is there all the same.
        EXPECT_EQ(client.Get("/healthz")->status, 200);
        // The server must end with status 0 on SIGTERM, and is gone before the next turn opens the
        // same data folder.
        EXPECT_EQ(server.Kill(SIGTERM), 0);
    }
}

TEST(WebClientRoot, AnOriginThatIsNoOriginStopsTheStart) {
    TempDir dir;
    // One fault each: no scheme, a path after the host, a scheme other than http or https, and a
    // user name. A lone final slash, as in the suite's setup, is accepted.
    for (const char* origin : {"game.example.com", "https://game.example.com/play/", "ftp://game.example.com",
                               "https://user@game.example.com"}) {
        auto [status, out] = RunServer("backend --dev --backend-port 0 --web-root none --data-dir " +
                                       dir.path.string() + " --web-origin " + origin);
        EXPECT_NE(status, 0) << origin;
        // The message is checked along with the status, so a start that failed for some other
        // reason does not pass.
        EXPECT_NE(out.find("is not an origin"), std::string::npos) << out;
    }
}

TEST(StaticFilesRules, HashedNames) {
    // The hash is eight hex digits between two dots, with a name before it and an ending after it.
    // Capitals count, folders in front do not matter, and the ending may have several parts, as in
    // .tar.gz.
    for (const char* name :
         {"beatstage.3fa9c2d1.wasm", "a/b/content.0123abcdef.data", "x.DEADBEEF.js", "pack.0123abcd.tar.gz"})
        EXPECT_TRUE(StaticFiles::IsHashedName(name)) << name;
    // Near misses: seven digits, a z among them, no name before the hash, a hash in the folder
    // instead of the file name, and no ending after it. Taking one of these for hashed would let
    // browsers keep a changeable file for a year.
    for (const char* name :
         {"index.html", "beatstage.3fa9c2d.wasm", "beatstage.3fa9c2dz.wasm", "3fa9c2d1.wasm",
          "beatstage.wasm", "a.3fa9c2d1/index.html", "beatstage.3fa9c2d1"})
        EXPECT_FALSE(StaticFiles::IsHashedName(name)) << name;
}

}  // namespace bs::test
