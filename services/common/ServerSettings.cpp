/*
 * Gathers the servers' settings from defaults, a TOML file and command-line flags, then checks
 * them. Defs is the single table that ties each key to its help text and field; AddOptions makes
 * flags from it, and Finish reads the file through it. The order is AddOptions, then the parsing
 * of the command line, then Finish, which must see which flags were given. RequireSecrets is a
 * separate step that takes the services to be run, and HttpOptions converts the checked values for
 * an HttpService.
 */
#include "services/common/ServerSettings.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "services/common/Crypto.h"

#ifndef BS_SOURCE_CONTENT_DIR
// Used unless the build defines a path; being relative, it depends on the directory the server is
// started in.
#define BS_SOURCE_CONTENT_DIR "content"
#endif

namespace bs {

namespace {

// One setting with its field's type hidden behind two functions, so that texts, switches and
// numbers can share one list.
struct Def {
    const char* key;   // section.name in the config file
    const char* help;
    std::function<CLI::Option*(CLI::App&, const std::string& flag)> add;
    std::function<void(const toml::node&)> fromToml;
};

// Both functions keep a reference to the field, so the ServerSettings object must stay where it is
// for as long as they or the CLI options made by them are in use. The key and help pointers are
// kept as they are, which suits string literals.
template <class T>
Def Setting(const char* key, const char* help, T& field) {
    Def d;
    d.key = key;
    d.help = help;
    d.add = [&field, help](CLI::App& app, const std::string& flag) {
        if constexpr (std::is_same_v<T, bool>) {
            // A bool becomes a switch that takes no value.
            return app.add_flag(flag, field, help);
        } else {
            // The default shown in the help is the field's value at this moment, so a changed
            // default has to be set before AddOptions.
            return app.add_option(flag, field, help)->capture_default_str();
        }
    };
    // Writes the file's value into the field, or throws with the key in the message when toml++
    // cannot give it as the kind the field needs.
    d.fromToml = [&field, key](const toml::node& n) {
        if constexpr (std::is_same_v<T, std::string>) {
            auto v = n.value<std::string>();
            if (!v) throw std::runtime_error(fmt::format("setting {} must be text", key));
            field = *v;
        } else if constexpr (std::is_same_v<T, bool>) {
            auto v = n.value<bool>();
            if (!v) throw std::runtime_error(fmt::format("setting {} must be true or false", key));
            field = *v;
        } else {
            auto v = n.value<int64_t>();
            if (!v) throw std::runtime_error(fmt::format("setting {} must be a whole number", key));
            field = static_cast<T>(*v);
        }
    };
    return d;
}

// Turns "backend.tls_cert" into "--backend-tls-cert". Dots and underscores both become dashes, so
// two keys must not differ in these alone: "social_dev.port" and "social.dev_port" would ask for
// the same flag.
std::string FlagOf(const char* key) {
    std::string f = "--";
    for (const char* p = key; *p; ++p) f += (*p == '.' || *p == '_') ? '-' : *p;
    return f;
}

// A new setting needs one line here to get both its flag and its file key. The list is built anew
// on each call and refers to the fields of the given s. Limits named in the help texts are not
// enforced here but in Finish.
std::vector<Def> Defs(ServerSettings& s) {
    return {
        Setting("dev", "development mode: generate missing secrets (never for production)", s.dev),
        Setting("data_dir", "directory of the SQLite database and other state", s.dataDir),
        Setting("content_dir", "directory holding characters.json and backend/ seed data", s.contentDir),
        Setting("log_level", "trace, debug, info, warn, error", s.logLevel),
        Setting("backend.host", "backend listening address", s.backendHost),
        Setting("backend.port", "backend port (0 picks a free one)", s.backendPort),
        Setting("backend.tls_cert", "PEM certificate: serve HTTPS when set", s.tlsCert),
        Setting("backend.tls_key", "PEM private key of the certificate", s.tlsKey),
        Setting("backend.threads", "worker threads for requests (0: as many as the store serves at once)",
                s.httpThreads),
        Setting("backend.io_threads", "threads that read and write the connections (0: half the hardware threads, 2 to 8)",
                s.ioThreads),
        Setting("backend.queue_limit", "requests that may wait for a worker; past it 503 with Retry-After", s.queueLimit),
        Setting("backend.header_timeout_seconds", "time for a request's header (from connecting or its first byte)",
                s.headerTimeoutSeconds),
        Setting("backend.idle_timeout_seconds", "keep-alive: how long a connection may wait for its next request",
                s.idleTimeoutSeconds),
        Setting("backend.min_body_bytes_per_second", "slowest request body accepted once the header timeout is over",
                s.minBodyBytesPerSecond),
        Setting("backend.max_connections", "open connections; past it the longest idle one is closed",
                s.maxConnections),
        Setting("backend.max_body_bytes", "largest request body accepted", s.maxBodyBytes),
        Setting("backend.ticket_ttl_seconds", "lifetime of a session ticket", s.ticketTtlSeconds),
        Setting("backend.title_id", "the game's title id that social logins must name", s.titleId),
        Setting("backend.add_coin_cap", "largest value one addCoin call may add", s.addCoinCap),
        Setting("backend.start_coins", "coins of a new account", s.startCoins),
        Setting("backend.custom_id_min_length", "shortest custom id accepted (it is the credential)",
                s.customIdMinLength),
        Setting("storage.kind", "sqlite or postgres", s.storage.kind),
        Setting("storage.sqlite_path", "SQLite database file (default DATA_DIR/backend.sqlite)", s.storage.sqlitePath),
        Setting("storage.postgres_url", "libpq connection string", s.storage.postgresUrl),
        Setting("storage.postgres_schema", "PostgreSQL schema to use (created when missing)", s.storage.postgresSchema),
        Setting("storage.postgres_pool", "PostgreSQL connections", s.storage.postgresPool),
        Setting("storage.sqlite_readers", "SQLite read connections", s.storage.readers),
        Setting("social.graph_url", "the social network's graph endpoint (token inspection)", s.graphUrl),
        Setting("social.app_id", "the game's application id on the social network", s.socialAppId),
        Setting("social.app_secret", "the game's application secret on the social network", s.socialAppSecret),
        Setting("realtime.app_id", "the room service's application id", s.realtimeAppId),
        Setting("realtime.token_secret", "secret that signs realtime tokens (shared with the room service)",
                s.realtimeSecret),
        Setting("realtime.token_ttl_seconds", "lifetime of a realtime token", s.realtimeTtlSeconds),
        Setting("rooms.host", "room service listening address (UDP and its HTTP port)", s.roomsHost),
        Setting("rooms.port", "room service UDP port (0 picks a free one)", s.roomsPort),
        Setting("rooms.http_port", "room service HTTP port for /healthz and /metrics (0 picks a free one)",
                s.roomsHttpPort),
        Setting("rooms.max_clients", "connections one room server holds (at most 4095)", s.roomsMaxClients),
        Setting("rooms.game_version", "the game version a client must sign in with", s.roomsGameVersion),
        Setting("rooms.sign_in_seconds", "time a new connection has to sign in", s.roomsSignInSeconds),
        Setting("rooms.peer_timeout_ms", "a client silent this long is dropped", s.roomsPeerTimeoutMs),
        Setting("rooms.max_messages_per_second", "messages a client may send in any second; past it, it is dropped",
                s.roomsMaxMessagesPerSecond),
        Setting("rooms.max_objects_per_client", "networked objects one client may hold in its room",
                s.roomsMaxObjectsPerClient),
        Setting("rooms.shards", "room hosts (threads) of one room server; 0: one, or with a directory the cores",
                s.roomsShards),
        Setting("rooms.max_shards", "most room hosts an automatic rooms.shards picks", s.roomsMaxShards),
        Setting("rooms.shard_priority",
                "0: the shards' threads run at normal priority; 1-99: realtime (SCHED_FIFO) at that priority",
                s.roomsShardPriority),
        Setting("rooms.public_host", "the address clients reach this room server at (default rooms.host)",
                s.roomsPublicHost),
        Setting("rooms.directory", "Redis host:port of the room servers' directory; empty: one room server",
                s.roomsDirectory),
        Setting("rooms.directory_password", "the directory's Redis password, if it asks for one",
                s.roomsDirectoryPassword),
        Setting("rooms.directory_heartbeat_ms", "how often a room server renews its directory entry",
                s.roomsDirectoryHeartbeatMs),
        Setting("rooms.directory_stale_seconds", "how long matchmaking places by its last read when Redis is away",
                s.roomsDirectoryStaleSeconds),
        Setting("social_dev.host", "social-dev listening address", s.socialDevHost),
        Setting("social_dev.port", "social-dev port (0 picks a free one)", s.socialDevPort),
        Setting("social_dev.token_ttl_seconds", "lifetime of a social-dev access token", s.socialTokenTtlSeconds),
    };
}

// Splits at the first dot: "rooms.port" looks for the table rooms and in it for port, while "dev"
// is looked up at the top level. A missing key, a missing section and a section that is not a
// table all give null, which Finish takes as not set.
const toml::node* Lookup(const toml::table& t, std::string_view key) {
    auto dot = key.find('.');
    if (dot == std::string_view::npos) return t.get(key);
    const auto* section = t.get(key.substr(0, dot));
    if (!section || !section->is_table()) return nullptr;
    return section->as_table()->get(key.substr(dot + 1));
}

}  // namespace

void ServerSettings::AddOptions(CLI::App& app) {
    // Stands outside Defs because the file cannot name itself; it has to be known before the file
    // is read.
    app.add_option("--config", configFile, "TOML file of settings (keys as section.name; flags win)");
    // The flags write straight into this object when the command line is parsed, so it must not be
    // copied or moved away in between.
    for (auto& d : Defs(*this)) d.add(app, FlagOf(d.key))->group("Settings");
}

// Call after the command line is parsed. A flag beats the file and the file beats the default;
// after that, empty paths are filled in and the final values are checked, whatever source they
// came from. The first value out of range throws a runtime_error that names its setting.
void ServerSettings::Finish(CLI::App& app) {
    if (!configFile.empty()) {
        toml::table table;
        try {
            table = toml::parse_file(configFile);
        } catch (const toml::parse_error& e) {
            throw std::runtime_error(fmt::format("cannot read {}: {}", configFile, e.description()));
        }
        // Goes through the known settings, not through the file, so a key in the file that no Def
        // names is passed over.
        for (auto& d : Defs(*this)) {
            const auto* n = Lookup(table, d.key);
            if (!n) continue;
            auto* opt = app.get_option_no_throw(FlagOf(d.key));
            // Counts how often the flag was given, not whether it changed anything: a flag that
            // repeats the default still beats the file.
            if (opt && opt->count() > 0) continue;  // the flag wins
            d.fromToml(*n);
        }
    }
    // An empty variable counts as unset. With HOME=/home/me and no XDG_DATA_HOME this gives
    // /home/me/.local/share/beatstage-server; with neither, a directory below the current one.
    if (dataDir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) dataDir = std::string(xdg) + "/beatstage-server";
        else if (home && *home) dataDir = std::string(home) + "/.local/share/beatstage-server";
        else dataDir = "beatstage-data";
    }
    if (contentDir.empty()) contentDir = BS_SOURCE_CONTENT_DIR;
    // Must follow the choice of dataDir above, since the path is built from it.
    if (storage.sqlitePath.empty()) storage.sqlitePath = dataDir + "/backend.sqlite";
    // True when exactly one of the two is empty. HttpService looks only at the certificate to turn
    // TLS on, so a missing key is caught here with a clearer message.
    if (tlsCert.empty() != tlsKey.empty())
        throw std::runtime_error("backend.tls_cert and backend.tls_key must be set together");
    if (maxBodyBytes < 1024) throw std::runtime_error("backend.max_body_bytes must be at least 1024");
    if (ticketTtlSeconds < 1 || realtimeTtlSeconds < 1 || socialTokenTtlSeconds < 1)
        throw std::runtime_error("lifetimes must be at least one second");
    if (addCoinCap < 1) throw std::runtime_error("backend.add_coin_cap must be at least 1");
    if (roomsMaxClients < 1 || roomsMaxClients > 4095)
        throw std::runtime_error("rooms.max_clients must be from 1 to 4095");
    if (roomsSignInSeconds < 1) throw std::runtime_error("rooms.sign_in_seconds must be at least 1");
    if (roomsPeerTimeoutMs < 100 || roomsPeerTimeoutMs > 600000)
        throw std::runtime_error("rooms.peer_timeout_ms must be from 100 to 600000");
    if (roomsMaxMessagesPerSecond < 1) throw std::runtime_error("rooms.max_messages_per_second must be at least 1");
    // 0 is allowed and means an automatic choice, whereas rooms.max_shards, the upper limit of
    // that choice, starts at 1.
    if (roomsShards < 0 || roomsShards > 256) throw std::runtime_error("rooms.shards must be from 0 to 256");
    if (roomsMaxShards < 1 || roomsMaxShards > 256) throw std::runtime_error("rooms.max_shards must be from 1 to 256");
    if (roomsShardPriority < 0 || roomsShardPriority > 99)
        throw std::runtime_error("rooms.shard_priority must be from 0 (normal) to 99");
    if (roomsDirectoryHeartbeatMs < 50 || roomsDirectoryHeartbeatMs > 60000)
        throw std::runtime_error("rooms.directory_heartbeat_ms must be from 50 to 60000");
    if (roomsDirectoryStaleSeconds < 0) throw std::runtime_error("rooms.directory_stale_seconds must not be negative");
    if (roomsMaxObjectsPerClient < 1) throw std::runtime_error("rooms.max_objects_per_client must be at least 1");
    // Zero is a valid value for the first three; for the two thread counts it asks for an
    // automatic number.
    if (httpThreads < 0 || ioThreads < 0 || queueLimit < 0 || maxConnections < 1)
        throw std::runtime_error(
            "backend.threads, backend.io_threads and backend.queue_limit must be 0 or more, backend.max_connections "
            "at least 1");
    if (headerTimeoutSeconds < 1 || idleTimeoutSeconds < 1)
        throw std::runtime_error("backend.header_timeout_seconds and backend.idle_timeout_seconds must be at least 1");
    if (minBodyBytesPerSecond < 0) throw std::runtime_error("backend.min_body_bytes_per_second must be 0 or more");
}

// Fills in only what the settings share for HTTP. Host, port, handler threads and the TLS files
// keep the defaults of HttpServiceOptions, so a caller that wants others sets them on the result.
HttpServiceOptions ServerSettings::HttpOptions() const {
    HttpServiceOptions o;
    // A few: enough that reading and writing keep up with the workers, not one per core.
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    // With 0 set, 4 hardware threads give 2, 12 give 6 and 32 give 8. hardware_concurrency() may
    // return 0 when the number is unknown, and the clamp turns that into 2.
    o.ioThreads = ioThreads > 0 ? ioThreads : std::clamp(hardware / 2, 2, 8);
    o.queueLimit = queueLimit;
    o.maxBodyBytes = static_cast<size_t>(maxBodyBytes);
    // The settings are in seconds, the service counts milliseconds: 5 becomes 5000.
    o.headerTimeoutMs = headerTimeoutSeconds * 1000;
    o.idleTimeoutMs = idleTimeoutSeconds * 1000;
    o.minBodyBytesPerSecond = minBodyBytesPerSecond;
    o.maxConnections = static_cast<size_t>(maxConnections);
    return o;
}

// Settings for a local run without a command line or file. All services listen on the loopback
// address, and port 0 lets each take a free one, so several runs can share a machine. With dev on,
// RequireSecrets makes up missing secrets instead of throwing.
ServerSettings ServerSettings::LocalDev(const std::string& dataDir, const std::string& contentDir) {
    ServerSettings s;
    s.dev = true;
    s.backendHost = "127.0.0.1";
    s.backendPort = 0;
    s.socialDevHost = "127.0.0.1";
    s.socialDevPort = 0;
    s.roomsHost = "127.0.0.1";
    s.roomsPort = 0;
    s.roomsHttpPort = 0;
    s.dataDir = dataDir;
    s.contentDir = contentDir;
    s.storage.kind = "sqlite";
    // Set here because Finish, which would derive it from the data directory, is not called by
    // this function.
    s.storage.sqlitePath = (std::filesystem::path(dataDir) / "backend.sqlite").string();
    return s;
}

// Checks only the secrets that the chosen services use: the backend needs both, social only the
// app secret, rooms only the realtime secret. A secret that is already set is kept, so a second
// call changes nothing.
void ServerSettings::RequireSecrets(bool backend, bool social, bool rooms) {
    auto need = [&](std::string& secret, const char* key) {
        if (!secret.empty()) {
            // Applies in development mode too: a secret of 15 characters is refused, not replaced.
            if (secret.size() < 16) throw std::runtime_error(fmt::format("{} is shorter than 16 characters", key));
            return;
        }
        if (!dev)
            throw std::runtime_error(fmt::format(
                "{} is not set; set it in the config file or with {} (or run with --dev for local play)", key,
                FlagOf(key)));
        // The generated value is stored only in this object. Processes that have to share a secret
        // need it set explicitly, since each would otherwise make its own.
        secret = Crypto::RandomHex(24);
    };
    if (backend || social) need(socialAppSecret, "social.app_secret");
    if (backend || rooms) need(realtimeSecret, "realtime.token_secret");
}

}  // namespace bs
