#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace bs {

class ServiceHost;

// The backend and social-dev inside the game's own process, for local play when no backend
// address is configured: free loopback ports, development mode (secrets generated for this
// run, never logged), the SQLite store in the data directory.
class EmbeddedServices {
public:
    EmbeddedServices();
    ~EmbeddedServices();

    // False with the reason when a service cannot start.
    bool Start(const std::filesystem::path& dataDir, const std::filesystem::path& gameContentDir,
               const std::string& socialAppId, std::string& error);
    void Stop();
    bool Running() const { return host != nullptr; }

    std::string BackendUrl() const;
    std::string SocialUrl() const;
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
    std::unique_ptr<ServiceHost> host;
};

}  // namespace bs
