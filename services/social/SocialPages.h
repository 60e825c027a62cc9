#pragma once
#include <string>

namespace bs {

class HttpService;

// The social network's public pages the game links to, as social-dev serves them: the studio's
// page, the studio's post the vote button leads to, and one store page per promoted game. Plain
// HTML in the game's colours, so a press in the menu opens something real in the browser.
class SocialPages {
public:
    static constexpr const char* studioPath = "/nightmothstudio";
    static constexpr const char* votePostPath = "/nightmothstudio/posts/vote-for-beatstage";
    static constexpr const char* promotedGame1Path = "/apps/neon-drift";
    static constexpr const char* promotedGame2Path = "/apps/tile-tempo";

    static void AddRoutes(HttpService& server);
};

}  // namespace bs
