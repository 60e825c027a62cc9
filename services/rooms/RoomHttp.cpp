#include "services/rooms/RoomHttp.h"

#include <httplib.h>

#include <fmt/format.h>

#include "services/rooms/RoomShards.h"

namespace bs {

namespace {

std::string DrainStatus(const RoomShards& shards) {
    uint64_t matches = 0;
    for (size_t i = 0; i < shards.Count(); ++i) matches += shards.Shard(i).Metrics().matches.load();
    return fmt::format("{{\"draining\":{},\"matches\":{}}}", shards.Draining() ? "true" : "false", matches);
}

}  // namespace

RoomHttp::RoomHttp(RoomShards& s, const HttpServiceOptions& options) : shards(s), http(options) {
    auto& routes = http.Server();
    routes.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        if (shards.Healthy()) {
            res.set_content("{\"status\":\"ok\"}", "application/json");
        } else {
            res.status = 503;
            res.set_content("{\"status\":\"the room host is not running\"}", "application/json");
        }
    });
    routes.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(shards.MetricsText(), "text/plain; version=0.0.4");
    });
    routes.Post("/drain", [this](const httplib::Request&, httplib::Response& res) {
        shards.Drain();
        res.set_content(DrainStatus(shards), "application/json");
    });
    routes.Get("/drain", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(DrainStatus(shards), "application/json");
    });
}

void RoomHttp::Start() { http.Start(); }

void RoomHttp::Stop() { http.Stop(); }

}  // namespace bs
