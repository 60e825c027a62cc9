/*
 * Finds or starts the backend, social and room services a local game needs. Start first tries the
 * addresses another game left in services.json and, when they answer, keeps them in `shared` and
 * starts nothing. Otherwise it chooses a store folder, runs one ServiceHost with all three roles
 * and writes the file for later games. At most one of `host` and `shared` is filled, and the
 * address getters pick whichever is. Stop undoes both cases, and runs at the beginning of Start
 * and in the destructor.
 */
#include "startup/EmbeddedServices.h"

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "online/HttpClient.h"
#include "services/common/ServerSettings.h"
#include "services/host/ServiceHost.h"
#include "services/social/SocialPages.h"

namespace bs {

namespace {

// The services log through spdlog; inside the game their lines join the game's own log (file and
// stderr), so standard output stays free for what the game prints there (the bot's result line).
class GameLogSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    // base_sink holds its mutex around this call, so nothing is locked here. Critical lines rank
    // above err and become Error; trace and debug both become Debug.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                         : msg.level == spdlog::level::warn ? LogLevel::Warn
                         : msg.level == spdlog::level::info ? LogLevel::Info
                                                            : LogLevel::Debug;
        // The payload is a view with a length, not a terminated string, so it is copied by its
        // size.
        Log::Write(level, std::string("services: ") + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
};

void RouteServiceLogToGameLog() {
    // The default logger belongs to the whole process, so a second Start must not install another.
    static std::once_flag once;
    std::call_once(once, [] {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("services", std::make_shared<GameLogSink>()));
    });
}

}  // namespace

EmbeddedServices::EmbeddedServices() = default;

EmbeddedServices::~EmbeddedServices() {
    Stop();
}

std::filesystem::path EmbeddedServices::SeedContentDir(const std::filesystem::path& gameContentDir) {
    std::error_code ec;
    // With an error code the check does not throw: a folder that cannot be examined counts as
    // having no seed data.
    if (std::filesystem::exists(gameContentDir / "backend" / "store.json", ec)) return gameContentDir;
    return BS_SOURCE_CONTENT_DIR;
}

std::filesystem::path EmbeddedServices::SharedFile() {
    return Paths::RuntimeDir() / "services.json";
}

EmbeddedServices::Addresses EmbeddedServices::FindShared() {
    std::ifstream in(SharedFile());
    if (!in) return {};
    // Without exceptions a broken file parses to a discarded value, which is not an object, so it
    // reads as no services found.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) return {};
    auto text = [&](const char* key) {
        return doc.contains(key) && doc[key].is_string() ? doc[key].get<std::string>() : "";
    };
    // A missing or non-text entry becomes an empty string. That fails the prefix test for backend
    // and social, while rooms may be empty.
    Addresses a{text("backend"), text("social"), text("rooms")};
    // Only another game's services on this machine are taken, and only while they answer.
    const bool loopback = a.backend.starts_with("http://127.0.0.1:") &&
                          a.social.starts_with("http://127.0.0.1:") &&
                          (a.rooms.empty() || a.rooms.starts_with("udp://127.0.0.1:"));
    const int pid = doc.contains("pid") && doc["pid"].is_number_integer() ? doc["pid"].get<int>() : 0;
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
    // belongs to another user. Pids of 0 or less are refused first, because kill would take them
    // as process groups.
    if (!loopback || pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) return {};
    // A live pid is not enough: after a crash the number may belong to an unrelated program, so
    // the backend itself must answer too.
    HttpRequest health;
    health.url = a.backend + "/healthz";
    health.timeoutSeconds = 2;
    if (!HttpClient::Perform(health).Ok()) return {};
    return a;
}

void EmbeddedServices::WriteShared() const {
    const std::filesystem::path file = SharedFile();
    // Written beside the target and then renamed over it, so a game reading at that moment gets
    // the old file or the new one, never half of one. The inner block closes the stream before the
    // rename.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << nlohmann::json{{"pid", static_cast<int>(getpid())},
                              {"backend", BackendUrl()},
                              {"social", SocialUrl()},
                              {"rooms", RoomsAddress()}}
                   .dump();
        if (!out) {
            Log::Warn("cannot write {}: a second game will start services of its own", temp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::permissions(temp,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    std::filesystem::rename(temp, file, ec);
}

bool EmbeddedServices::Start(const std::filesystem::path& dataDir,
                             const std::filesystem::path& gameContentDir, const std::string& socialAppId,
                             std::string& error) {
    // Lets go of an earlier run's host and temporary folder before their members are reused. Stop
    // leaves dataProblem alone, so it is cleared separately.
    Stop();
    dataProblem.clear();
    // Returns before dataDir is looked at: the store in use is the other game's, so DataProblem
    // stays empty.
    if (Addresses found = FindShared(); !found.backend.empty()) {
        shared = found;
        Log::Info("using the services of the game already running: backend {} rooms {}", shared.backend,
                  shared.rooms.empty() ? "none" : shared.rooms);
        return true;
    }
    RouteServiceLogToGameLog();
    std::filesystem::path storeDir = dataDir;
    if (std::string why; !Paths::CheckWritable(dataDir, why)) {
        // Play goes on with a store that lasts this run; the player is told what is lost.
        Log::Error("cannot write in the data folder {}: {}", dataDir.string(), why);
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "beatstage-XXXXXX").string();
        // mkdtemp replaces the X's in place, so from here on pattern holds the real folder's name.
        if (ec || !mkdtemp(pattern.data())) {
            error = fmt::format(
                "the game cannot save in its data folder {} ({}) nor in a temporary folder, so its services "
                "cannot start",
                dataDir.string(), why);
            dataProblem = fmt::format(
                "The game cannot save anything: its data folder {} cannot be written ({}), nor can a "
                "temporary folder. Make the folder writable (or set XDG_DATA_HOME to one that is) and "
                "start the game again.",
                dataDir.string(), why);
            return false;
        }
        // Set only for a folder created here, so the remove_all in Stop can never reach the
        // player's dataDir.
        temporaryDir = storeDir = pattern;
        dataProblem = fmt::format(
            "Your progress will not be kept: the game cannot save in its data folder {} ({}). You can "
            "play, but what you earn is lost when you quit. To keep it, make that folder writable and "
            "start the game again.",
            dataDir.string(), why);
        Log::Warn("the services keep this run's store in {}, removed when the game quits", storeDir.string());
    }
    ServerSettings s = ServerSettings::LocalDev(storeDir.string(), SeedContentDir(gameContentDir).string());
    s.logLevel = "warn";
    // They serve this machine's games, not a crowd: a few threads, and a room host sized for a
    // few players (ENet sets up every connection slot it may hold at once, 4095 by default).
    s.httpThreads = 4;
    s.ioThreads = 1;
    s.roomsMaxClients = 64;
    if (!socialAppId.empty()) s.socialAppId = socialAppId;
    try {
        ServiceHost::Roles roles;
        roles.backend = roles.social = roles.rooms = true;
        // Handed to `host` only once started. If either step throws, `host` stays null and
        // Running() is false; a temporary folder stays until the next Stop.
        auto h = std::make_unique<ServiceHost>(s, roles);
        h->Start();
        host = std::move(h);
    } catch (const std::exception& e) {
        error = std::string("cannot start the embedded services: ") + e.what();
        return false;
    }
    Log::Info("embedded services: backend {} social {} rooms {} store {}", BackendUrl(), SocialUrl(),
              RoomsAddress(), s.storage.sqlitePath);
    // Must follow the assignment of `host`, since the addresses written come from the getters that
    // read it.
    WriteShared();
    return true;
}

// With another game's services this only forgets their addresses; that game keeps running them.
void EmbeddedServices::Stop() {
    if (host) {
        // The file names these services only while they run.
        std::error_code ec;
        std::ifstream in(SharedFile());
        const nlohmann::json doc = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        in.close();
        // Two games starting together can both find no file and both write one, and the later
        // rename wins. The file is removed only if it still names this host's backend, so the
        // other game's entry survives.
        if (doc.is_object() && doc.value("backend", "") == host->BackendUrl())
            std::filesystem::remove(SharedFile(), ec);
        host->Stop();
    }
    host.reset();
    shared = {};
    // Comes after the host is stopped and destroyed, so its store is no longer in use when the
    // folder goes.
    if (!temporaryDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temporaryDir, ec);
        temporaryDir.clear();
    }
}

std::string EmbeddedServices::BackendUrl() const {
    return host ? host->BackendUrl() : shared.backend;
}

std::string EmbeddedServices::SocialUrl() const {
    return host ? host->SocialUrl() : shared.social;
}

std::string EmbeddedServices::RoomsAddress() const {
    return host ? host->RoomsAddress() : shared.rooms;
}

EmbeddedServices::Links EmbeddedServices::LinkUrls() const {
    // Only a host in this process yields links; otherwise all four are empty and FillEmptyLinks
    // changes nothing.
    if (!host) return {};
    const std::string base = host->SocialUrl();
    return {base + SocialPages::studioPath, base + SocialPages::votePostPath,
            base + SocialPages::promotedGame1Path, base + SocialPages::promotedGame2Path};
}

void EmbeddedServices::FillEmptyLinks(Links& links) const {
    // Kept in a local because the pairs below point into it for the whole loop.
    const Links own = LinkUrls();
    for (auto [mine, embedded] :
         {std::pair{&links.studioPage, &own.studioPage}, std::pair{&links.votePost, &own.votePost},
          std::pair{&links.promotedGame1, &own.promotedGame1},
          std::pair{&links.promotedGame2, &own.promotedGame2}})
        if (mine->empty()) *mine = *embedded;
}

}  // namespace bs
