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

    // False with the reason when a service cannot start. A data directory the game cannot write
    // in does not stop them: they keep their store in a temporary directory of this run instead
    // (removed by Stop), and DataProblem says so.
    bool Start(const std::filesystem::path& dataDir, const std::filesystem::path& gameContentDir,
               const std::string& socialAppId, std::string& error);
    // For the player, when the store is not kept: which folder could not be written, why, and what
    // that means for this session; empty when the data directory is in use.
    const std::string& DataProblem() const { return dataProblem; }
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

    // The pages the menu's links open, as the embedded social network serves them (empty while
    // it is not running).
    struct Links {
        std::string studioPage;
        std::string votePost;
        std::string promotedGame1;
        std::string promotedGame2;
    };
    Links LinkUrls() const;
    // Each empty address of links takes the embedded page's.
    void FillEmptyLinks(Links& links) const;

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
    std::string dataProblem;
    std::filesystem::path temporaryDir;  // the store's directory of this run, when it is one
};

}  // namespace bs
