#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace bs {

class ServiceHost;

// The backend, social-dev and the room service inside the game's own process, for local play
// when no backend address is configured: free loopback ports, development mode (secrets
// generated for this run, never logged), the SQLite store in the data directory.
//
// The first game to start them writes their addresses to the runtime directory; a second game
// started while the first runs finds them there and uses them instead of starting its own, so
// two windows on one machine share one store and can meet in one room service.
class EmbeddedServices {
public:
    EmbeddedServices();
    ~EmbeddedServices();

    // False with the reason when a service cannot start.
    bool Start(const std::filesystem::path& dataDir, const std::filesystem::path& gameContentDir,
               const std::string& socialAppId, std::string& error);
    void Stop();
    bool Running() const { return host != nullptr || !shared.backend.empty(); }
    // Whether these are another game's services, found in the runtime directory.
    bool Shared() const { return host == nullptr && !shared.backend.empty(); }

    std::string BackendUrl() const;
    std::string SocialUrl() const;
    std::string RoomsAddress() const;
    // Where the running services' addresses are kept for other games of this user.
    static std::filesystem::path SharedFile();
    ServiceHost* Host() { return host.get(); }

    // The directory with the backend's seed data: the game's content when it carries it, else
    // the source tree's.
    static std::filesystem::path SeedContentDir(const std::filesystem::path& gameContentDir);

private:
    struct Addresses {
        std::string backend, social, rooms;
    };
    // The addresses of another game's services when they answer; empty when there are none.
    static Addresses FindShared();
    void WriteShared() const;

    std::unique_ptr<ServiceHost> host;
    Addresses shared;
};

}  // namespace bs
