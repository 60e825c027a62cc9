/*
 * Puts a set of room shards behind a small HTTP port. The constructor registers the routes, and
 * starting and stopping pass straight through to the HTTP service. The handlers reach the shards
 * through this object, so both must outlive the running service.
 */
#include "services/rooms/RoomHttp.h"

#include <fmt/format.h>

#include "services/rooms/RoomShards.h"

namespace bs {

namespace {

// Adds up the matches over the shards. Doubled braces print as single ones, so two shards with 2
// and 1 matches while draining give {"draining":true,"matches":3}.
std::string DrainStatus(const RoomShards& shards) {
    uint64_t matches = 0;
    for (size_t i = 0; i < shards.Count(); ++i) matches += shards.Shard(i).Metrics().matches.load();
    return fmt::format("{{\"draining\":{},\"matches\":{}}}", shards.Draining() ? "true" : "false", matches);
}

}  // namespace

RoomHttp::RoomHttp(RoomShards& s, const HttpServiceOptions& options) : shards(s), http(options) {
    // Health, metrics and the drain's progress answer from memory: on the I/O thread, never
    // queued behind anything.
    http.Get(
        "/healthz",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            if (shards.Healthy()) {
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
            res.SetContent(shards.MetricsText(), "text/plain; version=0.0.4");
        },
        HttpService::Runs::Inline);
    // Drain is called before the status is built, so the reply is read after the request has been
    // passed on.
    http.Post("/drain", [this](const HttpServerRequest&, HttpServerResponse& res) {
        shards.Drain();
        res.SetContent(DrainStatus(shards), "application/json");
    });
    http.Get(
        "/drain",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            res.SetContent(DrainStatus(shards), "application/json");
        },
        HttpService::Runs::Inline);
}

void RoomHttp::Start() {
    http.Start();
}

void RoomHttp::Stop() {
    http.Stop();
}

}  // namespace bs
