#include "startup/EmbeddedServices.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <exception>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "services/common/ServerSettings.h"
#include "services/host/ServiceHost.h"
#include "services/social/SocialPages.h"

namespace bs {

namespace {

// The services log through spdlog; inside the game their lines join the game's own log (file and
// stderr), so standard output stays free for what the game prints there (the bot's result line).
class GameLogSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                         : msg.level == spdlog::level::warn ? LogLevel::Warn
                         : msg.level == spdlog::level::info ? LogLevel::Info
                                                             : LogLevel::Debug;
        Log::Write(level, std::string("services: ") + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
};

void RouteServiceLogToGameLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("services", std::make_shared<GameLogSink>()));
    });
}

}  // namespace

EmbeddedServices::EmbeddedServices() = default;

EmbeddedServices::~EmbeddedServices() {
    Stop();
}

std::filesystem::path EmbeddedServices::SeedContentDir(const std::filesystem::path& gameContentDir) {
    std::error_code ec;
    if (std::filesystem::exists(gameContentDir / "backend" / "store.json", ec)) return gameContentDir;
    return BS_SOURCE_CONTENT_DIR;
}

bool EmbeddedServices::Start(const std::filesystem::path& dataDir, const std::filesystem::path& gameContentDir,
                             const std::string& socialAppId, std::string& error) {
    Stop();
    RouteServiceLogToGameLog();
    ServerSettings s = ServerSettings::LocalDev(dataDir.string(), SeedContentDir(gameContentDir).string());
    s.logLevel = "warn";
    s.httpThreads = 8;
    if (!socialAppId.empty()) s.socialAppId = socialAppId;
    try {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        auto h = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, true});
        h->Start();
        host = std::move(h);
    } catch (const std::exception& e) {
        error = std::string("cannot start the embedded services: ") + e.what();
        return false;
    }
    Log::Info("embedded services: backend {} social {} store {}", BackendUrl(), SocialUrl(), s.storage.sqlitePath);
    return true;
}

void EmbeddedServices::Stop() {
    if (host) host->Stop();
    host.reset();
}

std::string EmbeddedServices::BackendUrl() const {
    return host ? host->BackendUrl() : "";
}

std::string EmbeddedServices::SocialUrl() const {
    return host ? host->SocialUrl() : "";
}

EmbeddedServices::Links EmbeddedServices::LinkUrls() const {
    if (!host) return {};
    const std::string base = host->SocialUrl();
    return {base + SocialPages::studioPath, base + SocialPages::votePostPath, base + SocialPages::promotedGame1Path,
            base + SocialPages::promotedGame2Path};
}

void EmbeddedServices::FillEmptyLinks(Links& links) const {
    const Links own = LinkUrls();
    for (auto [mine, embedded] : {std::pair{&links.studioPage, &own.studioPage}, std::pair{&links.votePost, &own.votePost},
                                  std::pair{&links.promotedGame1, &own.promotedGame1},
                                  std::pair{&links.promotedGame2, &own.promotedGame2}})
        if (mine->empty()) *mine = *embedded;
}

}  // namespace bs
