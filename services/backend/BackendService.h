#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/backend/BackendContext.h"
#include "services/backend/RealtimeTokens.h"
#include "services/backend/SocialVerifier.h"
#include "services/common/HttpService.h"
#include "services/common/Metrics.h"
#include "services/common/StaticFiles.h"

namespace bs {

// The game backend: thin HTTP handlers over the domain classes. Each handler reads the session
// from the ticket, parses the body into the operation's request, calls one domain function and
// writes its answer or the error report.
class BackendService {
public:
    // The store must be migrated and outlive the service.
    BackendService(Store& store, const ServerSettings& settings, Clock clock = SystemNowMs);
    ~BackendService();

    void Start();
    void Stop();
    std::string Url() const { return http.Url(); }
    // Where the browser game is served; empty without a web root.
    std::string PlayUrl() const { return settings.webRoot.empty() ? "" : http.Url() + "/play/"; }
    const HttpService& Http() const { return http; }
    Metrics& GetMetrics() { return metrics; }
    BackendContext& Context() { return context; }

    // Opens the store of the settings, migrates it and loads the content when the catalog is
    // still empty (a fresh store).
    static std::unique_ptr<Store> OpenStore(const ServerSettings& settings);

private:
    template <class Op, class Handler>
    void Route(Handler handler);
    void Janitor();

    std::map<std::string, std::string> titles;  // operation path -> title, for error reports
    ServerSettings settings;
    BackendContext context;
    SocialVerifier social;
    RealtimeTokens realtimeTokens;
    Metrics metrics;
    StaticFiles play;
    HttpService http;

    std::mutex janitorMutex;
    std::condition_variable janitorWake;
    bool stopping = false;
    std::thread janitor;
};

}  // namespace bs
