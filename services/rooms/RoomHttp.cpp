#include "services/rooms/RoomHttp.h"

#include "services/rooms/RoomServer.h"

namespace bs {

RoomHttp::RoomHttp(const RoomServer& s, const HttpServiceOptions& options) : server(s), http(options) {
    // Both answer from memory: on the I/O thread, never queued behind anything.
    http.Get(
        "/healthz",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            if (server.Healthy()) {
                res.SetContent("{\"status\":\"ok\"}", "application/json");
            } else {
                res.status = 503;
                res.SetContent("{\"status\":\"the room host is not running\"}", "application/json");
            }
        },
        HttpService::Runs::Inline);
    http.Get(
        "/metrics",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            res.SetContent(server.Metrics().Text(), "text/plain; version=0.0.4");
        },
        HttpService::Runs::Inline);
}

void RoomHttp::Start() { http.Start(); }

void RoomHttp::Stop() { http.Stop(); }

}  // namespace bs
