#include "services/rooms/RoomHttp.h"

#include <httplib.h>

#include "services/rooms/RoomServer.h"

namespace bs {

RoomHttp::RoomHttp(const RoomServer& s, const HttpServiceOptions& options) : server(s), http(options) {
    auto& routes = http.Server();
    routes.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        if (server.Healthy()) {
            res.set_content("{\"status\":\"ok\"}", "application/json");
        } else {
            res.status = 503;
            res.set_content("{\"status\":\"the room host is not running\"}", "application/json");
        }
    });
    routes.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(server.Metrics().Text(), "text/plain; version=0.0.4");
    });
}

void RoomHttp::Start() { http.Start(); }

void RoomHttp::Stop() { http.Stop(); }

}  // namespace bs
