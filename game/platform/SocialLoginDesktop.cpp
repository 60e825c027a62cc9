#include "platform/SocialLoginDesktop.h"

#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace bs {

namespace {

const char* kDonePage =
    "<!doctype html><html><head><meta charset=utf-8><title>beatstage</title></head>"
    "<body style=\"background:#140A2E;color:#fff;font-family:sans-serif;text-align:center;padding-top:20vh\">"
    "<h1>You are signed in</h1><p>You can close this page and return to beatstage.</p></body></html>";

}  // namespace

// The loopback server the dialog redirects to. It lives for one login attempt; what it hears
// is posted to the main thread.
struct SocialLoginDesktop::Receiver {
    httplib::Server server;
    std::thread thread;
    std::string state;
    int port = 0;
    // Lets one answer through, however often the callback page is loaded.
    std::once_flag answered;
    std::atomic<bool> listened{false};  // the listening thread has returned

    ~Receiver() {
        // stop() reaches only a server that is listening: one stopped before its thread got
        // that far would go on listening, and the join would wait for ever.
        while (thread.joinable() && !listened && !server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
        // A receiver whose port could not be bound has no thread, so both the wait and the join
        // are skipped.
        if (thread.joinable()) thread.join();
    }
};

SocialLoginDesktop::SocialLoginDesktop(Engine& engine, Options o) : SocialLoginFlow(engine, std::move(o)) {}

SocialLoginDesktop::~SocialLoginDesktop() {
    *alive = false;
    EndDialog();
}

void SocialLoginDesktop::OpenDialog(const std::string& scope) {
    receiver = std::make_unique<Receiver>();
    receiver->state = RandomState();
    Receiver* r = receiver.get();
    auto weak = std::weak_ptr<bool>(alive);
    r->server.Get("/callback", [this, r, weak](const httplib::Request& req, httplib::Response& res) {
        if (!SameText(req.get_param_value("state"), r->state)) {
            // Not the answer to our dialog: refused, and the login goes on waiting.
            res.status = 400;
            res.set_content("This sign-in link is not the one beatstage is waiting for.", "text/plain");
            return;
        }
        std::string accessToken = req.get_param_value("access_token");
        std::string error = req.get_param_value("error_description");
        if (error.empty()) error = req.get_param_value("error");
        if (accessToken.empty() && error.empty()) error = "the login dialog sent no access token";
        int64_t expiresIn = 0;
        try {
            if (req.has_param("expires_in")) expiresIn = std::stoll(req.get_param_value("expires_in"));
        } catch (const std::exception&) {
            expiresIn = 0;
        }
        bool first = false;
        std::call_once(r->answered, [&] { first = true; });
        if (first)
            engine.Post([this, weak, accessToken, expiresIn, error] {
                if (!weak.expired()) FinishLogin(accessToken, expiresIn, error);
            });
        res.set_content(kDonePage, "text/html");
    });
    if (options.redirectPort > 0) {
        r->port = r->server.bind_to_port("127.0.0.1", options.redirectPort) ? options.redirectPort : -1;
    } else {
        r->port = r->server.bind_to_any_port("127.0.0.1");
    }
    if (r->port <= 0) {
        FinishLogin(
            "", 0, fmt::format("cannot listen for the login's answer on 127.0.0.1:{}", options.redirectPort));
        return;
    }
    r->thread = std::thread([r] {
        r->server.listen_after_bind();
        r->listened = true;
    });

    std::string url = DialogUrl(RedirectUri(), r->state, scope);
    std::string error;
    if (!Browser::Open(url, error, &launch)) {
        FinishLogin("", 0, error);
        return;
    }
    // Wall-clock time: the player is in the browser, and a headless game's clock runs far ahead.
    loginDeadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(options.timeoutSeconds));
    if (hideGame) hideGame(false);
}

std::string SocialLoginDesktop::RedirectUri() const {
    if (!receiver || receiver->port <= 0) return "";
    return fmt::format("http://127.0.0.1:{}/callback", receiver->port);
}

void SocialLoginDesktop::EarlyUpdate() {
    if (LoginPending() && receiver && launch && launch->Failed()) {
        FinishLogin("", 0, launch->Error());
        return;
    }
    if (LoginPending() && receiver && std::chrono::steady_clock::now() > loginDeadline)
        FinishLogin("", 0, ": no answer from the login page in time");
}

void SocialLoginDesktop::EndDialog() {
    launch.reset();
    // Stopped on the main thread, after its handler has returned.
    receiver.reset();
}

}  // namespace bs
