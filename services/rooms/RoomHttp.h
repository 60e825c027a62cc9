#pragma once
#include <string>

#include "services/common/HttpService.h"

namespace bs {

class RoomShards;

// The room service's HTTP port: /healthz (200 while every shard's thread turns, else 503),
// /metrics (rooms, clients, messages, drops by cause, in sum and per shard; Prometheus text) and
// POST /drain (stop taking new rooms, exit once the running matches have ended). Keep it off the
// public network: whoever reaches it can drain the server.
class RoomHttp {
public:
    RoomHttp(RoomShards& shards, const HttpServiceOptions& options);
    void Start();  // throws std::runtime_error when the address cannot be bound
    void Stop();
    std::string Url() const { return http.Url(); }

private:
    RoomShards& shards;
    HttpService http;
};

}  // namespace bs
