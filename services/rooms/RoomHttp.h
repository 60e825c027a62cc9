#pragma once
#include <string>

#include "services/common/HttpService.h"

namespace bs {

class RoomServer;

// The room service's HTTP port: /healthz (200 while the host's thread turns, else 503) and
// /metrics (rooms, clients, messages, drops by cause; Prometheus text).
class RoomHttp {
public:
    RoomHttp(const RoomServer& server, const HttpServiceOptions& options);
    void Start();  // throws std::runtime_error when the address cannot be bound
    void Stop();
    std::string Url() const { return http.Url(); }

private:
    const RoomServer& server;
    HttpService http;
};

}  // namespace bs
