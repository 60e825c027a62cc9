#pragma once
#include <memory>
#include <string>

#include "services/common/Clock.h"
#include "services/common/ServerSettings.h"

namespace bs {

class BackendService;
class SocialDevService;
class Store;

// Runs the services of one process: the backend, social-dev, or both ("all"). The game embeds
// it for local play; tests start one per test on free loopback ports.
class ServiceHost {
public:
    struct Roles {
        bool backend = true;
        bool social = true;
    };
    ServiceHost(ServerSettings settings, Roles roles, Clock clock = SystemNowMs);
    ~ServiceHost();

    // Opens the store, starts the listeners. Throws std::runtime_error (or StoreError).
    void Start();
    void Stop();

    std::string BackendUrl() const;
    std::string SocialUrl() const;
    // "beatstage-server listening: backend=URL social=URL"
    std::string ListeningLine() const;

    const ServerSettings& Settings() const { return settings; }
    Store* GetStore() { return store.get(); }
    BackendService* Backend() { return backend.get(); }
    SocialDevService* Social() { return social.get(); }

private:
    ServerSettings settings;
    Roles roles;
    Clock clock;
    std::unique_ptr<Store> store;
    std::unique_ptr<SocialDevService> social;
    std::unique_ptr<BackendService> backend;
};

}  // namespace bs
