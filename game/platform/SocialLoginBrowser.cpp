#include "platform/SocialLoginBrowser.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace bs {

namespace {

// The page's own address without its query and fragment: where the dialog sends the player back.
std::string PageAddress() {
    return emscripten_run_script_string("self.location.origin + self.location.pathname");
}

}  // namespace

SocialLoginBrowser::SocialLoginBrowser(Engine& engine, Options o) : SocialLoginFlow(engine, std::move(o)) {}

void SocialLoginBrowser::OpenDialog(const std::string& scope) {
    const std::string state = RandomState();
    const std::string url = DialogUrl(PageAddress(), state, scope);
    // The state waits in this tab's session storage; what the game saved reaches IndexedDB before
    // the page goes.
    EM_ASM(
        {
            sessionStorage.setItem("beatstage.loginState", UTF8ToString($0));
            sessionStorage.setItem("beatstage.loginScope", UTF8ToString($2));
            var go = UTF8ToString($1);
            if (self.beatstageSaveThen)
                self.beatstageSaveThen(function() { location.assign(go); });
            else
                location.assign(go);
        },
        state.c_str(), url.c_str(), scope.c_str());
    if (hideGame) hideGame(false);
}

void SocialLoginBrowser::TakeReturningAnswer() {
    // The answer is read once and taken off the address bar (and the history) at once.
    const std::string params = emscripten_run_script_string(
        "(function () {"
        "  var h = location.hash.length > 1 ? location.hash : location.search;"
        "  if (!/[#?&]state=/.test(h)) return '';"
        "  var keep = new URLSearchParams(location.search);"
        "  ['state', 'access_token', 'expires_in', 'error', 'error_description', 'error_reason'].forEach("
        "    function (k) { keep.delete(k); });"
        "  var rest = keep.toString();"
        "  history.replaceState(null, '', location.pathname + (rest ? '?' + rest : ''));"
        "  return h;"
        "})()");
    const std::string expected = emscripten_run_script_string(
        "(function () { var s = sessionStorage.getItem('beatstage.loginState') || '';"
        " sessionStorage.removeItem('beatstage.loginState'); return s; })()");
    const std::string scope = emscripten_run_script_string(
        "(function () { var s = sessionStorage.getItem('beatstage.loginScope') || '';"
        " sessionStorage.removeItem('beatstage.loginScope'); return s; })()");
    if (params.empty()) return;
    const auto answer = ParseDialogAnswer(params);
    if (!answer) return;
    if (expected.empty() || !SameText(answer->state, expected)) {
        Log::Warn(
            "social login: the page was opened with a sign-in answer that is not the one it asked for; "
            "it is ignored");
        return;
    }
    if (!answer->error.empty()) {
        Log::Info("social login: the dialog answered: {}", answer->error);
        return;
    }
    AccessToken t;
    t.tokenString = answer->accessToken;
    for (size_t at = 0; at < scope.size();) {
        const size_t comma = std::min(scope.find(',', at), scope.size());
        if (comma > at) t.permissions.push_back(scope.substr(at, comma - at));
        at = comma + 1;
    }
    t.expiresAt = answer->expiresIn > 0 ? NowSeconds() + answer->expiresIn : 0;
    // Kept as a cached login: initialisation checks it with the graph like any other.
    Keep(t);
}

}  // namespace bs
