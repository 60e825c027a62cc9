#include "profile/GameSettings.h"

#include <fmt/format.h>

#include "engine/input/InputSystem.h"

namespace bs {

namespace {

bool RoomsUrlOk(const std::string& url) {
    return url.empty() || url.starts_with("udp://");
}

}  // namespace

// Every game setting, once, as the engine's table declares the engine's: the key in
// settings.toml, the command-line flag, the help text --help prints.
//
// [run]
//   track              --track               the track of the match that --scene GameS starts,
//                                            by its catalog index (0)
//   dancer             --dancer              ... and its dancer, by catalog index (0)
// [keys]               SDL key names ("Left", "A", "Space"); a list per action, [] leaves it unbound
//   left up right down --key-left ...        the four direction buttons (arrows and WASD)
//   beat               --key-beat            the beat button (Space)
// [autoplay]
//   enabled            --autoplay            a bot plays the match and prints one JSON line of
//                                            its result on stdout, then the game quits (false)
//   skill              --skill               the bot's skill, 0 (misses often) to 1 (near perfect)
// [advert]             the local advert provider's full-screen stand-ins
//   interstitial_seconds --advert-interstitial  how long an interstitial stays (3)
//   video_seconds      --advert-video        how long a video interstitial runs (6)
//   rewarded_seconds   --advert-rewarded     how long a rewarded video runs; closing it earlier
//                                            forfeits the reward (5)
//   rewarded_ready     --advert-rewarded-ready  whether a rewarded video is ready (true)
// [backend]
//   url                --backend-url         the game backend's address; empty: the game runs the
//                                            backend and social-dev inside its own process on
//                                            free loopback ports, the store in the data dir ("")
//   title_id           --title-id            the backend title id ("beatstage")
//   custom_id          --custom-id           the custom-id login's identifier (a credential);
//                                            empty: one made and kept for this installation
// [social]
//   graph_url          --graph-url           the social network's graph endpoint (login dialog,
//                                            profile, pictures); empty: the embedded social-dev
//   app_id             --social-app-id       the game's application id there ("beatstage-dev-app")
//   token              --social-token        an access token to sign in with, skipping the
//                                            browser (tests, headless runs; e.g. from social-dev's
//                                            test-users call) ("")
//   redirect_port      --redirect-port       loopback port the login dialog sends the token to
//                                            (0: any free port)
//   login_timeout_seconds --login-timeout    how long the login waits for the browser (300)
// [rooms]              the room service of two-player matches
//   url                --rooms-url           its address, udp://host:port; empty: the embedded one
//   app_id             --rooms-app-id        its application id, as the backend's tokens name it
//                                            ("beatstage-rooms")
//   state_rate         --rooms-state-rate    state messages a second each networked object sends (10)
//   timeout_seconds    --rooms-timeout       seconds of silence after which the link counts as cut (5)
// [links]              addresses the menu opens in the system browser or store; empty opens nothing
//   studio_page        --studio-page         the studio's page on the social network ("")
//   vote_post          --vote-post           the studio's post the vote button leads to ("")
//   promoted_game1     --promoted-game1      store page of the exit dialog's first game ("")
//   promoted_game2     --promoted-game2      store page of the exit dialog's second game ("")
const config::Table<GameSettings>& GameSettings::Table() {
    using S = GameSettings;
    using config::Range;
    // One line per setting, however long.
    // clang-format off
    static const config::Table<GameSettings> table({
        {"run.track", "--track", "Track of the match --scene GameS starts (catalog index)", &S::track, Range{0, 9999}},
        {"run.dancer", "--dancer", "Dancer of the match --scene GameS starts (catalog index)", &S::dancer, Range{0, 9999}},
        {"keys.left", "--key-left", "Keys of the left button (SDL key names)", &S::keyLeft},
        {"keys.up", "--key-up", "Keys of the up button", &S::keyUp},
        {"keys.right", "--key-right", "Keys of the right button", &S::keyRight},
        {"keys.down", "--key-down", "Keys of the down button", &S::keyDown},
        {"keys.beat", "--key-beat", "Keys of the beat button", &S::keyBeat},
        {"autoplay.enabled", "--autoplay", "A bot plays the match and prints its result as JSON", &S::autoplay},
        {"autoplay.skill", "--skill", "The bot's skill, 0 (misses often) to 1 (near perfect)", &S::skill, Range{0, 1}},
        {"advert.interstitial_seconds", "--advert-interstitial", "Seconds an interstitial advert stays", &S::advertInterstitialSeconds, Range{0, 600}},
        {"advert.video_seconds", "--advert-video", "Seconds a video interstitial runs", &S::advertVideoSeconds, Range{0, 600}},
        {"advert.rewarded_seconds", "--advert-rewarded", "Seconds a rewarded video runs", &S::advertRewardedSeconds, Range{0, 600}},
        {"advert.rewarded_ready", "--advert-rewarded-ready", "Whether a rewarded video is ready", &S::advertRewardedReady},
        {"backend.url", "--backend-url", "Address of the game backend (empty: run it inside the game)", &S::backendUrl},
        {"backend.title_id", "--title-id", "The backend title id", &S::backendTitleId},
        {"backend.custom_id", "--custom-id", "Identifier of the custom-id login (empty: one per installation)", &S::customId},
        {"social.graph_url", "--graph-url", "Address of the social network's graph endpoint (empty: the embedded one)", &S::socialGraphUrl},
        {"social.app_id", "--social-app-id", "The game's application id on the social network", &S::socialAppId},
        {"social.token", "--social-token", "Sign in with this social access token instead of the browser", &S::socialToken},
        {"social.redirect_port", "--redirect-port", "Loopback port of the social login's redirect (0: any free)", &S::socialRedirectPort, Range{0, 65535}},
        {"social.login_timeout_seconds", "--login-timeout", "Seconds the social login waits for the browser", &S::socialLoginTimeoutSeconds, Range{1, 86400}},
        {"rooms.url", "--rooms-url", "Address of the room service, udp://host:port (empty: the embedded one)", &S::roomsUrl},
        {"rooms.app_id", "--rooms-app-id", "The room service's application id (the backend's tokens name it)", &S::roomsAppId},
        {"rooms.state_rate", "--rooms-state-rate", "State messages a second each networked object sends", &S::roomsStateRate, Range{1, 60}},
        {"rooms.timeout_seconds", "--rooms-timeout", "Seconds of silence after which the room link counts as cut", &S::roomsTimeoutSeconds, Range{0.5, 120}},
        {"links.studio_page", "--studio-page", "Address of the studio's page on the social network", &S::studioPageUrl},
        {"links.vote_post", "--vote-post", "Address of the studio's post the vote button opens", &S::votePostUrl},
        {"links.promoted_game1", "--promoted-game1", "Store page of the exit dialog's first promoted game", &S::promotedGame1Url},
        {"links.promoted_game2", "--promoted-game2", "Store page of the exit dialog's second promoted game", &S::promotedGame2Url},
    });
    // clang-format on
    return table;
}

const std::array<GameSettings::KeyAction, 5>& GameSettings::KeyActions() {
    static const std::array<KeyAction, 5> actions{{{"left", &GameSettings::keyLeft},
                                                   {"up", &GameSettings::keyUp},
                                                   {"right", &GameSettings::keyRight},
                                                   {"down", &GameSettings::keyDown},
                                                   {"beat", &GameSettings::keyBeat}}};
    return actions;
}

void GameSettings::BindKeys(InputSystem& input) const {
    for (const KeyAction& k : KeyActions()) input.Bind(k.action, this->*k.keys);
}

bool GameSettings::Load(int argc, char** argv, Settings& engine, GameSettings& game, std::string& error,
                        bool& exitNow) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Load(Settings::FileInConfigDir(), args, engine, game, error, exitNow);
}

bool GameSettings::Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                        Settings& engine, GameSettings& game, std::string& error, bool& exitNow,
                        std::string* helpText) {
    GameSettings loaded;
    const Settings::Layer layer{Table().Bind(loaded),
                                [&loaded](std::string& e) { return Validate(loaded, e); },
                                [](const config::Values::Value& v, std::string& why) {
                                    const auto* text = std::get_if<std::string*>(&v.ref);
                                    if (!text || v.spec->key != "rooms.url" || RoomsUrlOk(**text))
                                        return true;
                                    why = "must look like udp://host:port";
                                    return false;
                                },
                                // --help lists them where they always stood.
                                {{"run.track", "run.script"},
                                 {"keys.left", "keys.back"},
                                 {"keys.up", "keys.back"},
                                 {"keys.right", "keys.back"},
                                 {"keys.down", "keys.back"},
                                 {"keys.beat", "keys.back"}}};
    if (!Settings::Load(tomlPath, args, engine, error, exitNow, helpText, {layer})) return false;
    if (!exitNow) game = std::move(loaded);
    return true;
}

bool GameSettings::Validate(const GameSettings& s, std::string& error) {
    if (!RoomsUrlOk(s.roomsUrl)) {
        error = fmt::format("{} must look like udp://host:port, not '{}'",
                            Table().Describe(&GameSettings::roomsUrl), s.roomsUrl);
        return false;
    }
    return true;
}

}  // namespace bs
