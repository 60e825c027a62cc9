/*
 * Gathers the server's settings from flags, an optional TOML file and defaults into one struct. A
 * single table ties each key to its field: AddOptions makes flags from it, and Finish uses it
 * again to read the file and check ranges. Callers run AddOptions, let CLI11 parse, then call
 * Finish and after it RequireSecrets, since a secret may come from the file. HttpOptions converts
 * the finished values for the listener. LocalDev bypasses flags and file and sets its fields
 * directly.
 */
#include "services/common/ServerSettings.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "config/SettingsFlags.h"
#include "config/SettingsReader.h"
#include "services/common/CorsPolicy.h"
#include "services/common/Crypto.h"

#ifndef BS_SOURCE_CONTENT_DIR
// Used when the build defines no path. Being relative, it is looked up from the working directory.
#define BS_SOURCE_CONTENT_DIR "content"
#endif

namespace bs {

// Every setting of the server, once: the key in the config file (its flag is --section-name made
// from it), the help text --help prints, and for a number the values it may take.
const config::Table<ServerSettings>& ServerSettings::Table() {
    using S = ServerSettings;
    using config::AtLeast;
    using config::Range;
    // The storage settings are a struct of their own, shared with the stores.
    auto store = [](auto field) {
        // A plain member pointer of ServerSettings cannot reach into the nested struct, so this
        // wraps the inner one in an accessor. The auto& return type hands out the field itself;
        // plain auto would return a copy, and a value written to it would be lost.
        return [field](S & s) -> auto& {
            return s.storage.*field;
        };
    };
    // One line per setting, however long.
    // clang-format off
    static const config::Table<ServerSettings> table({
        {"dev", "", "development mode: generate missing secrets (never for production)", &S::dev},
        {"data_dir", "", "directory of the SQLite database and other state", &S::dataDir},
        {"content_dir", "", "directory holding characters.json and backend/ seed data", &S::contentDir},
        {"log_level", "", "trace, debug, info, warn, error", &S::logLevel},
        {"backend.host", "", "backend listening address", &S::backendHost},
        {"backend.port", "", "backend port (0 picks a free one)", &S::backendPort},
        {"backend.tls_cert", "", "PEM certificate: serve HTTPS when set", &S::tlsCert},
        {"backend.tls_key", "", "PEM private key of the certificate", &S::tlsKey},
        {"backend.threads", "", "worker threads for requests (0: as many as the store serves at once)", &S::httpThreads, AtLeast(0)},
        {"backend.io_threads", "", "threads that read and write the connections (0: half the hardware threads, 2 to 8)", &S::ioThreads, AtLeast(0)},
        {"backend.queue_limit", "", "requests that may wait for a worker; past it 503 with Retry-After", &S::queueLimit, AtLeast(0)},
        {"backend.header_timeout_seconds", "", "time for a request's header (from connecting or its first byte)", &S::headerTimeoutSeconds, AtLeast(1)},
        {"backend.idle_timeout_seconds", "", "keep-alive: how long a connection may wait for its next request", &S::idleTimeoutSeconds, AtLeast(1)},
        {"backend.min_body_bytes_per_second", "", "slowest request body accepted once the header timeout is over", &S::minBodyBytesPerSecond, AtLeast(0)},
        {"backend.max_connections", "", "open connections; past it the longest idle one is closed", &S::maxConnections, AtLeast(1)},
        {"backend.max_body_bytes", "", "largest request body accepted", &S::maxBodyBytes, AtLeast(1024)},
        {"backend.ticket_ttl_seconds", "", "lifetime of a session ticket", &S::ticketTtlSeconds, AtLeast(1)},
        {"backend.title_id", "", "the game's title id that social logins must name", &S::titleId},
        {"backend.add_coin_cap", "", "largest value one addCoin call may add", &S::addCoinCap, AtLeast(1)},
        {"backend.start_coins", "", "coins of a new account", &S::startCoins},
        {"backend.custom_id_min_length", "", "shortest custom id accepted (it is the credential)", &S::customIdMinLength},
        {"storage.kind", "", "sqlite or postgres", store(&StoreSettings::kind)},
        {"storage.sqlite_path", "", "SQLite database file (default DATA_DIR/backend.sqlite)", store(&StoreSettings::sqlitePath)},
        {"storage.postgres_url", "", "libpq connection string", store(&StoreSettings::postgresUrl)},
        {"storage.postgres_schema", "", "PostgreSQL schema to use (created when missing)", store(&StoreSettings::postgresSchema)},
        {"storage.postgres_pool", "", "PostgreSQL connections", store(&StoreSettings::postgresPool)},
        {"storage.sqlite_readers", "", "SQLite read connections", store(&StoreSettings::readers)},
        {"web.root", "", "folder of the browser game, served at /play/ (default: a web folder holding index.html beside the build tree, such as build/web; none: off)", &S::webRoot},
        {"web.origins", "--web-origin", "origins (scheme://host[:port]) whose pages may call the API and be sent back by the login dialog; repeat or separate with commas", &S::webOrigins},
        {"social.graph_url", "", "the social network's graph endpoint (token inspection)", &S::graphUrl},
        {"social.app_id", "", "the game's application id on the social network", &S::socialAppId},
        {"social.app_secret", "", "the game's application secret on the social network", &S::socialAppSecret},
        {"realtime.app_id", "", "the room service's application id", &S::realtimeAppId},
        {"realtime.token_secret", "", "secret that signs realtime tokens (shared with the room service)", &S::realtimeSecret},
        {"realtime.token_ttl_seconds", "", "lifetime of a realtime token", &S::realtimeTtlSeconds, AtLeast(1)},
        {"rooms.host", "", "room service listening address (UDP and its HTTP port)", &S::roomsHost},
        {"rooms.port", "", "room service UDP port (0 picks a free one)", &S::roomsPort},
        {"rooms.http_port", "", "room service HTTP port for /healthz and /metrics (0 picks a free one)", &S::roomsHttpPort},
        {"rooms.max_clients", "", "connections one room server holds (at most 4095)", &S::roomsMaxClients, Range{1, 4095}},
        {"rooms.game_version", "", "the game version a client must sign in with", &S::roomsGameVersion},
        {"rooms.sign_in_seconds", "", "time a new connection has to sign in", &S::roomsSignInSeconds, AtLeast(1)},
        {"rooms.hello_timeout_ms", "", "time a new connection has to send its sign-in (the first message)", &S::roomsHelloTimeoutMs, Range{100, 60000}},
        {"rooms.max_pending_per_address", "", "connections from one address that may wait to sign in at once; past it one is refused", &S::roomsMaxPendingPerAddress, Range{1, 4095}},
        {"rooms.max_waiting_bytes", "", "bytes of a client's unfinished or unread packets the service holds (at least the largest packet, 16384)", &S::roomsMaxWaitingBytes, Range{16384, 32 * 1024 * 1024}},
        {"rooms.peer_timeout_ms", "", "a client silent this long is dropped", &S::roomsPeerTimeoutMs, Range{100, 600000}},
        {"rooms.max_messages_per_second", "", "messages a client may send in any second; past it, it is dropped", &S::roomsMaxMessagesPerSecond, AtLeast(1)},
        {"rooms.max_objects_per_client", "", "networked objects one client may hold in its room", &S::roomsMaxObjectsPerClient, AtLeast(1)},
        {"rooms.shards", "", "room hosts (threads) of one room server; 0: one, or with a directory the cores", &S::roomsShards, Range{0, 256}},
        {"rooms.max_shards", "", "most room hosts an automatic rooms.shards picks", &S::roomsMaxShards, Range{1, 256}},
        // Its own message below says what 0 means.
        {"rooms.shard_priority", "", "0: the shards' threads run at normal priority; 1-99: realtime (SCHED_FIFO) at that priority", &S::roomsShardPriority},
        {"rooms.public_host", "", "the address clients reach this room server at (default rooms.host)", &S::roomsPublicHost},
        {"rooms.directory", "", "Redis host:port of the room servers' directory; empty: one room server", &S::roomsDirectory},
        {"rooms.directory_password", "", "the directory's Redis password, if it asks for one", &S::roomsDirectoryPassword},
        {"rooms.directory_heartbeat_ms", "", "how often a room server renews its directory entry", &S::roomsDirectoryHeartbeatMs, Range{50, 60000}},
        {"rooms.directory_stale_seconds", "", "how long matchmaking places by its last read when Redis is away", &S::roomsDirectoryStaleSeconds, AtLeast(0)},
        {"social_dev.host", "", "social-dev listening address", &S::socialDevHost},
        {"social_dev.port", "", "social-dev port (0 picks a free one)", &S::socialDevPort},
        {"social_dev.token_ttl_seconds", "", "lifetime of a social-dev access token", &S::socialTokenTtlSeconds, AtLeast(1)},
    });
    // clang-format on
    return table;
}

// Must run before app parses. --config is added by hand because it has no row in the table.
void ServerSettings::AddOptions(CLI::App& app) {
    app.add_option("--config", configFile, "TOML file of settings (keys as section.name; flags win)");
    config::AddFlags(app, Table().Bind(*this), {"Settings", false, false});
}

// The order matters: the file is read first, so a default is filled in only where neither flag nor
// file gave a value, and ranges are checked late, so values from both are covered. After a throw
// the fields may be partly filled.
void ServerSettings::Finish(CLI::App& app) {
    const config::Values values = Table().Bind(*this);
    std::string error;
    // The file's values go where no flag was given; toml++'s lossless conversions are taken.
    if (!configFile.empty() &&
        !config::ReadTomlFile(configFile, values, {config::TomlTypes::Convertible, &app, nullptr}, error))
        throw std::runtime_error(error);
    // A variable that is set but empty counts as unset, hence the test of its first character.
    // With XDG_DATA_HOME empty and HOME=/home/me this gives
    // /home/me/.local/share/beatstage-server.
    if (dataDir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            dataDir = std::string(xdg) + "/beatstage-server";
        else if (home && *home)
            dataDir = std::string(home) + "/.local/share/beatstage-server";
        else
            dataDir = "beatstage-data";
    }
    if (contentDir.empty()) contentDir = BS_SOURCE_CONTENT_DIR;
    // Only the exact word turns the browser game off; a folder of that name can be given as
    // ./none. Other relative paths are made absolute now, so a later change of working directory
    // does not move the root.
    if (webRoot == "none")
        webRoot.clear();
    else if (webRoot.empty())
        webRoot = FindWebRoot();
    else
        webRoot = std::filesystem::absolute(webRoot).lexically_normal().string();
    // Each in the form a browser's Origin header takes, so that comparing is exact.
    const CorsPolicy origins(webOrigins, "", "");
    webOrigins.assign(origins.Origins().begin(), origins.Origins().end());
    // Needs the final dataDir, so it must stay below the block that fills it: /srv/bs gives
    // /srv/bs/backend.sqlite.
    if (storage.sqlitePath.empty()) storage.sqlitePath = dataDir + "/backend.sqlite";
    // True when just one of the pair is set; both empty means plain HTTP.
    if (tlsCert.empty() != tlsKey.empty())
        throw std::runtime_error("backend.tls_cert and backend.tls_key must be set together");
    // HttpOptions relies on this check: it casts max_body_bytes and max_connections to unsigned
    // without testing for negative values.
    if (!config::CheckRanges(values, error)) throw std::runtime_error(error);
    if (roomsShardPriority < 0 || roomsShardPriority > 99)
        throw std::runtime_error("rooms.shard_priority must be from 0 (normal) to 99");
}

// Walks up from the program's own directory and returns the first web folder with an index.html.
// For /src/build/test/services/server it tries /src/build/test/services/web, /src/build/test/web,
// then /src/build/web.
std::string ServerSettings::FindWebRoot() {
    // The server runs from BUILD/services/; the browser build sits beside the native one, in
    // the build tree's web folder: BUILD/web or, for build/test, build/web.
    std::error_code ec;
    // On Linux this link names the running executable, so the search does not depend on the
    // working directory. Passing ec makes a failure, such as /proc not being mounted, return empty
    // instead of throwing.
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return "";
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        const std::filesystem::path web = dir / "web";
        // Asking for index.html passes over an unrelated folder called web.
        if (std::filesystem::is_regular_file(web / "index.html", ec)) return web.string();
        // The root directory is its own parent, so without this the loop would test it again.
        if (dir == dir.parent_path()) break;
    }
    return "";
}

HttpServiceOptions ServerSettings::HttpOptions() const {
    HttpServiceOptions o;
    // A few: enough that reading and writing keep up with the workers, not one per core.
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the number is unknown, and the clamp then gives 2.
    // Otherwise 12 hardware threads give 6 and 32 give 8. An explicit setting is taken as it is,
    // even above 8.
    o.ioThreads = ioThreads > 0 ? ioThreads : std::clamp(hardware / 2, 2, 8);
    o.queueLimit = queueLimit;
    o.maxBodyBytes = static_cast<size_t>(maxBodyBytes);
    o.headerTimeoutMs = headerTimeoutSeconds * 1000;
    o.idleTimeoutMs = idleTimeoutSeconds * 1000;
    o.minBodyBytesPerSecond = minBodyBytesPerSecond;
    o.maxConnections = static_cast<size_t>(maxConnections);
    return o;
}

// Sets the directories and database path that Finish would otherwise derive. webRoot stays empty,
// so no browser build is searched for, and the secrets stay empty until RequireSecrets generates
// them, which dev allows.
ServerSettings ServerSettings::LocalDev(const std::string& dataDir, const std::string& contentDir) {
    ServerSettings s;
    s.dev = true;
    s.backendHost = "127.0.0.1";
    // With port 0 several instances can run side by side without clashing.
    s.backendPort = 0;
    s.socialDevHost = "127.0.0.1";
    s.socialDevPort = 0;
    s.roomsHost = "127.0.0.1";
    s.roomsPort = 0;
    s.roomsHttpPort = 0;
    s.dataDir = dataDir;
    s.contentDir = contentDir;
    s.storage.kind = "sqlite";
    s.storage.sqlitePath = (std::filesystem::path(dataDir) / "backend.sqlite").string();
    return s;
}

// The backend needs both secrets, social just the first and rooms just the second: (false, false,
// true) looks at realtime.token_secret alone.
void ServerSettings::RequireSecrets(bool backend, bool social, bool rooms) {
    // The secret is taken by reference so that a generated value lands in the field. A later call
    // for another role finds it set and keeps it.
    auto need = [&](std::string& secret, const char* key) {
        if (!secret.empty()) {
            // Tested before dev is looked at, so a short secret is refused in development mode
            // too: 15 characters throw, 16 pass.
            if (secret.size() < 16)
                throw std::runtime_error(fmt::format("{} is shorter than 16 characters", key));
            return;
        }
        if (!dev)
            throw std::runtime_error(fmt::format(
                "{} is not set; set it in the config file or with {} (or run with --dev for local play)", key,
                config::FlagOfKey(key)));
        // Kept in this object and not written to the config file, so a separate process generates
        // a different one.
        secret = Crypto::RandomHex(24);
    };
    if (backend || social) need(socialAppSecret, "social.app_secret");
    if (backend || rooms) need(realtimeSecret, "realtime.token_secret");
}

}  // namespace bs
