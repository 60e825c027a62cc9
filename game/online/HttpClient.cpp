/*
 * Holds the parts of the HTTP client that do not depend on the platform: finding the engine's
 * client, dropping answers whose owner is gone, header lookup, and letting a routine wait for a
 * GET.
 */
#include "online/HttpClient.h"

#include <algorithm>
#include <cctype>

namespace bs {

HttpClient& HttpClient::Of(Engine& engine) {
    if (auto* c = engine.GetSystem<HttpClient>()) return *c;
    return *engine.AddSystem<HttpClient>(engine);
}

void HttpClient::Send(HttpRequest request, const Behaviour& owner, Callback onDone) {
    Send(std::move(request), [life = owner.Life(), onDone = std::move(onDone)](const HttpResponse& r) {
        if (!life.expired()) onDone(r);
    });
}

std::string HttpResponse::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower(a) == std::tolower(b);
            }))
            return v;
    return "";
}

void DownloadAwaiter::await_suspend(Routine::Handle h) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Signal;
    w.signal = state;
    h.promise().wait = std::move(w);
    HttpRequest request;
    request.url = url;
    // The callback keeps its own share of state, so a late answer still has somewhere to go if the
    // awaiter is gone by then.
    HttpClient::Of(*Engine::Current()).Send(std::move(request), [s = state](const HttpResponse& r) {
        s->response = r;
        s->done = true;
    });
}

}  // namespace bs
