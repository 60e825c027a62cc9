/*
 * Builds four complete HTML pages as strings and answers GET requests with them. AddRoutes formats
 * the bodies, Page wraps each in the shared head and style, and Serve registers the result under
 * its path; the two game pages are composed by GamePage. Formatting happens while AddRoutes runs,
 * so a request only hands out finished text. Links between the pages use the class's path
 * constants, so a link and its route change together.
 */
#include "services/social/SocialPages.h"

#include <fmt/format.h>

#include "services/common/HttpService.h"

namespace bs {

namespace {

// The page around a body: the night-club palette, one column, readable at any width.
std::string Page(const std::string& title, const std::string& accent, const std::string& body) {
    // fmt reads single braces as fields, so each CSS brace is doubled: with #FF3CAC the accent
    // rule comes out as .accent{color:#FF3CAC}. Field 1 also fills the cover's gradient and the
    // button's background, so it must be a CSS colour. The body goes in as HTML and is not parsed
    // for fields again.
    return fmt::format(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>{0}</title><style>"
        "body{{margin:0;min-height:100vh;background:linear-gradient(#140A2E,#2B1656);color:#fff;"
        "font-family:Inter,'Helvetica Neue',Arial,sans-serif}}"
        "main{{max-width:760px;margin:0 auto;padding:48px 24px}}"
        "h1,h2{{font-family:'League Spartan',Inter,sans-serif;margin:.2em 0}}"
        ".card{{background:rgba(26,15,56,.85);border:2px solid "
        "#6C4BD8;border-radius:24px;padding:28px;margin:20px 0}}"
        ".accent{{color:{1}}} .muted{{color:#B9B3D6}}"
        ".cover{{height:180px;border-radius:16px;background:linear-gradient(135deg,{1},#2B1656);display:flex;"
        "align-items:center;justify-content:center;font:700 56px 'League Spartan',sans-serif}}"
        "a.button{{display:inline-block;background:{1};color:#0B0620;font-weight:700;padding:12px 28px;"
        "border-radius:28px;text-decoration:none;margin:8px 8px 0 0}}"
        "a{{color:#2BD2FF}}</style></head><body><main>{2}</main></body></html>",
        title, accent, body);
}

void Serve(HttpService& server, const char* path, std::string html) {
    // The handler owns its page: the string is moved into the capture, because the caller's copy
    // is gone once AddRoutes returns. The lambda is not mutable, so the text stays the same from
    // one request to the next.
    server.Get(path, [html = std::move(html)](const HttpServerRequest&, HttpServerResponse& res) {
        res.SetContent(html, "text/html; charset=utf-8");
    });
}

std::string GamePage(const std::string& title, const std::string& tagline, const std::string& about,
                     const std::string& accent) {
    // Only the tab title gets the suffix, as in "Neon Drift - Nightmoth Studio"; the bare title
    // fills field 0 twice, on the cover and in the heading.
    return Page(title + " - Nightmoth Studio", accent,
                fmt::format("<div class=\"cover\">{0}</div><div class=\"card\"><h1>{0}</h1>"
                            "<p class=\"accent\"><strong>{1}</strong></p><p>{2}</p>"
                            "<p class=\"muted\">Free to play &middot; by Nightmoth Studio</p>"
                            "<a class=\"button\" href=\"#\">Get it</a></div>"
                            "<p class=\"muted\"><a href=\"{3}\">More from Nightmoth Studio</a></p>",
                            title, tagline, about, SocialPages::studioPath));
}

}  // namespace

void SocialPages::AddRoutes(HttpService& server) {
    // The three empty fields take the paths in argument order. All are const char*, so a swapped
    // pair still compiles and sends a link to the wrong page.
    Serve(server, studioPath,
          Page("Nightmoth Studio", "#FF3CAC",
               fmt::format(
                   "<h1>Nightmoth Studio</h1><p class=\"muted\">Small games that move to the beat.</p>"
                   "<div class=\"card\"><h2 class=\"accent\">beatstage</h2>"
                   "<p>Copy the arrows, hit the beat, and dance your way up the rating in our rhythm-dance "
                   "game on a neon night-club stage.</p>"
                   "<a class=\"button\" href=\"{}\">See our latest post</a></div>"
                   "<div class=\"card\"><h2>Our other games</h2>"
                   "<p><a href=\"{}\">Neon Drift</a> &middot; race the night city</p>"
                   "<p><a href=\"{}\">Tile Tempo</a> &middot; a puzzle on the beat</p></div>",
                   votePostPath, promotedGame1Path, promotedGame2Path)));
    Serve(server, votePostPath,
          Page("Vote for beatstage - Nightmoth Studio", "#FFD23F",
               fmt::format("<p class=\"muted\"><a href=\"{}\">Nightmoth Studio</a> posted:</p>"
                           "<div class=\"card\"><h1 class=\"accent\">Thank you for your vote!</h1>"
                           "<p>beatstage is up for the players' choice of the year. Every vote from the game "
                           "counts: tell your friends and dance on.</p>"
                           "<p class=\"muted\">&#9829; Liked by the dancers of beatstage</p></div>",
                           studioPath)));
    // The last four arguments are all strings, so order matters here: title, tagline, about text,
    // accent.
    Serve(
        server, promotedGame1Path,
        GamePage("Neon Drift", "Race the night city",
                 "Slide through rain-slick streets under the neon signs, chain drifts to the music and beat "
                 "your friends' ghost runs.",
                 "#2BD2FF"));
    Serve(
        server, promotedGame2Path,
        GamePage("Tile Tempo", "A puzzle on the beat",
                 "Place the falling tiles on the beat to light the floor; the cleaner the rhythm, the bigger "
                 "the combo.",
                 "#7CFF6B"));
}

}  // namespace bs
