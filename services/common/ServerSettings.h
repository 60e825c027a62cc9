#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/SettingsTable.h"
#include "services/common/HttpService.h"
#include "services/common/StoreSettings.h"

namespace CLI {
class App;
}

namespace bs {

// Every setting of beatstage-server. Each has a TOML key (section.name) and a flag
// (--section-name), declared in the table in ServerSettings.cpp; flags win over the file, the file
// over the defaults.
struct ServerSettings {
    bool dev = false;        // development mode: missing secrets are generated
    std::string dataDir;     // default $XDG_DATA_HOME/beatstage-server
    std::string contentDir;  // catalog and seed data; default the source tree's content/
    std::string logLevel = "info";

    // backend
    std::string backendHost = "127.0.0.1";
    int backendPort = 8470;
    std::string tlsCert;
    std::string tlsKey;
    int httpThreads = 0;  // workers for requests; 0: as many as the store serves at once
    int ioThreads = 0;    // 0: half the hardware threads, 2 to 8
    int queueLimit = 1024;
    int64_t headerTimeoutSeconds = 5;
    int64_t idleTimeoutSeconds = 30;
    int64_t minBodyBytesPerSecond = 1024;
    int64_t maxConnections = 10000;
    int64_t maxBodyBytes = 64 * 1024;
    int64_t ticketTtlSeconds = 7 * 24 * 3600;
    std::string titleId = "beatstage";
    int64_t addCoinCap = 10000;
    int64_t startCoins = 0;
    int64_t customIdMinLength = 16;

    StoreSettings storage;

    // the browser game, served by the backend at /play/
    std::string webRoot;  // its folder; empty: none (Finish looks for one beside the build tree)
    std::vector<std::string> webOrigins;  // other pages that may call the API (CORS), as origins

    // the social network, as the backend sees it
    std::string graphUrl;  // in "all" the social-dev address is used when empty
    std::string socialAppId = "beatstage-dev-app";
    std::string socialAppSecret;

    // realtime tokens for the room service
    std::string realtimeAppId = "beatstage-rooms";
    std::string realtimeSecret;
    int64_t realtimeTtlSeconds = 120;

    // the room service (its token secret and application id are the realtime ones above)
    std::string roomsHost = "127.0.0.1";
    int roomsPort = 8472;            // UDP
    int roomsHttpPort = 8473;        // /healthz and /metrics
    int64_t roomsMaxClients = 4095;  // ENet's most on one host
    std::string roomsGameVersion = "1";
    int64_t roomsSignInSeconds = 10;
    int64_t roomsHelloTimeoutMs = 3000;        // the first message, the Hello, within this of connecting
    int64_t roomsMaxPendingPerAddress = 8;     // connections of one address not signed in yet
    int64_t roomsMaxWaitingBytes = 64 * 1024;  // what ENet holds of one peer's unread packets
    int64_t roomsPeerTimeoutMs = 5000;
    int64_t roomsMaxMessagesPerSecond = 60;
    int64_t roomsMaxObjectsPerClient = 16;
    // shards and the directory past one machine
    int64_t roomsShards = 0;  // 0: one without a directory, else the machine's cores up to max_shards
    int64_t roomsMaxShards = 16;
    int64_t roomsShardPriority = 0;  // 0: normal scheduling; 1-99: the shards' threads run SCHED_FIFO
    std::string
        roomsPublicHost;         // the address clients reach, told through the directory (default rooms.host)
    std::string roomsDirectory;  // Redis host:port; empty: one room server, no directory
    std::string roomsDirectoryPassword;
    int64_t roomsDirectoryHeartbeatMs = 1000;  // an entry expires after three missed beats
    int64_t roomsDirectoryStaleSeconds = 30;   // matchmaking trusts its last read this long without Redis

    // social-dev
    std::string socialDevHost = "127.0.0.1";
    int socialDevPort = 8471;
    int64_t socialTokenTtlSeconds = 3600;

    // Development mode on free loopback ports, with the SQLite store in dataDir: how the game
    // embeds the services and how tests start them.
    static ServerSettings LocalDev(const std::string& dataDir, const std::string& contentDir);

    // The backend's connection limits and pools as its listener takes them (address, TLS and
    // the worker count are the caller's).
    HttpServiceOptions HttpOptions() const;

    // Adds every setting as a flag to app (and --config FILE), writing into these fields.
    void AddOptions(CLI::App& app);
    // After parsing: reads the config file if one was given, keeps the flags' values over it,
    // fills the defaults that depend on others and checks the ranges and rules. Throws
    // std::runtime_error with a message (for the file, naming it and the line).
    void Finish(CLI::App& app);
    // Checks the secrets a role needs. Outside development mode a missing secret is fatal;
    // in development mode it is generated (and never printed), once, so the backend and the
    // room service of one process share it.
    void RequireSecrets(bool backend, bool social, bool rooms = false);

    std::string configFile;

    // The browser build beside the running program's build tree (a web folder holding
    // index.html, up to three folders up); empty when there is none.
    static std::string FindWebRoot();

    // The table of every setting, in the order --help lists them.
    static const config::Table<ServerSettings>& Table();
};

}  // namespace bs
