// beatstage-server: the game's services and their operator commands.
#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "services/backend/BackendService.h"
#include "services/backend/Content.h"
#include "services/backend/Coupons.h"
#include "services/common/Store.h"
#include "services/host/ServiceHost.h"

namespace {

using namespace bs;

// Blocks the stop signals in every thread, so that the main thread alone waits for them.
sigset_t BlockStopSignals() {
    // Call it before any other thread is started: a new thread inherits the mask of its maker,
    // while threads already running keep theirs. The set it returns is the one to pass to sigwait.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

// Every connection is a descriptor: take all the system allows, and keep the connection cap
// below it so that the store and the log still get theirs.
void FitDescriptors(ServerSettings& settings) {
    rlimit lim{};
    // Without a known limit the configured connection cap stays as it is.
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    if (lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
        // Read again, because setrlimit may have been refused; the cap below must follow the limit
        // that really holds.
        getrlimit(RLIMIT_NOFILE, &lim);
    }
    const int64_t reserve = 256;
    // With 1024 descriptors 768 are usable, so a cap of 1000 becomes 768. With 200 the result is
    // -56, and the cap is held at 1. An unlimited value does not fit this signed arithmetic, hence
    // the separate RLIM_INFINITY test below.
    const int64_t usable = static_cast<int64_t>(lim.rlim_cur) - reserve;
    if (lim.rlim_cur != RLIM_INFINITY && settings.maxConnections > usable) {
        spdlog::warn("backend.max_connections {} is above what {} open files allow; using {}",
                     settings.maxConnections, lim.rlim_cur, std::max<int64_t>(usable, 1));
        settings.maxConnections = std::max<int64_t>(usable, 1);
    }
}

// Runs the chosen services until SIGINT or SIGTERM arrives. The order matters: the settings are
// finished before anything reads them, and the connection cap is fitted and the signals blocked
// before the host takes its copy of the settings and starts its threads.
int Serve(ServerSettings& settings, CLI::App& app, ServiceHost::Roles roles) {
    settings.Finish(app);
    spdlog::set_level(spdlog::level::from_str(settings.logLevel));
    FitDescriptors(settings);
    sigset_t stopSignals = BlockStopSignals();
    if (settings.dev) spdlog::warn("development mode: missing secrets are generated for this run");
    // Only for rooms run without a backend in the same process: when both run here, they share one
    // secret through the same settings.
    if (settings.dev && roles.rooms && !roles.backend && settings.realtimeSecret.empty())
        spdlog::warn(
            "development mode: the room service's token secret is made for this run, so only tokens "
            "signed with it sign in; give a backend and the room service the same "
            "--realtime-token-secret to play across processes");
    ServiceHost host(settings, roles);
    // A drained room service ends the process as a stop signal would.
    host.OnRoomsDrained([] { ::kill(::getpid(), SIGTERM); });
    // An exception from here goes to the handler in main, and the host's destructor stops what had
    // started. The listening line is printed only after this returns, so a reader who sees it can
    // connect; std::endl flushes it at once, even into a pipe.
    host.Start();
    // Tests and the game read this line to find the ports.
    std::cout << host.ListeningLine() << std::endl;
    int sig = 0;
    // A stop signal that came during Start is not lost: being blocked, it stays pending and is
    // taken here at once. The SIGTERM raised after a drain arrives the same way.
    sigwait(&stopSignals, &sig);
    spdlog::info("stopping on signal {}", sig);
    host.Stop();
    return 0;
}

// `rooms drain`: asks the running room server of these settings (its HTTP port) to take no new
// room, then waits until its last match has ended and it has exited.
int Drain(ServerSettings& settings, CLI::App& app) {
    settings.Finish(app);
    const std::string host = settings.roomsHost == "0.0.0.0" ? "127.0.0.1" : settings.roomsHost;
    httplib::Client http(host, settings.roomsHttpPort);
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
    auto res = http.Post("/drain");
    // res is empty when no HTTP answer came at all, and then error() tells why; otherwise the
    // status is reported. Either way the command ends with 1 before any waiting starts.
    if (!res || res->status != 200) {
        fmt::print(stderr, "no room server answers on http://{}:{} ({})\n", host, settings.roomsHttpPort,
                   res ? fmt::format("status {}", res->status) : httplib::to_string(res.error()));
        return 1;
    }
    fmt::print("draining the room server at http://{}:{}: no new rooms; waiting for its matches to end\n",
               host, settings.roomsHttpPort);
    std::string last;
    // Asks twice a second and prints the answer only when it differs from the last one, so a long
    // wait does not fill the terminal with equal lines.
    while (true) {
        auto s = http.Get("/drain");
        if (!s) break;  // it has exited
        if (s->body != last) fmt::print("{}\n", s->body);
        last = s->body;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    fmt::print("the room server has exited\n");
    return 0;
}

}  // namespace

// Declares the command tree, parses the arguments into one shared settings object, then runs the
// branch of the command that was given. The exit code is 0 on success and 1 when a command throws.
int main(int argc, char** argv) {
    // Logs go to stderr, which leaves stdout to output that others read: the listening line and
    // the coupon codes.
    spdlog::set_default_logger(spdlog::stderr_color_mt("beatstage-server"));
    CLI::App app{
        "beatstage-server: the game backend, the realtime room service, the social-network stand-in and "
        "operator commands"};
    app.require_subcommand(1);
    ServerSettings settings;

    auto* backend = app.add_subcommand("backend", "run the game backend");
    // Each runnable command registers its options on the same settings object. The command that
    // was parsed is later passed to Finish, so the two must match in every branch below.
    settings.AddOptions(*backend);
    auto* social =
        app.add_subcommand("social-dev", "run the social-network stand-in (local play and tests only)");
    settings.AddOptions(*social);
    auto* rooms = app.add_subcommand(
        "rooms", "run the realtime room service (UDP) and its HTTP port (/healthz, /metrics)");
    settings.AddOptions(*rooms);
    // A child of "rooms", so "rooms drain" marks both commands as parsed.
    auto* roomsDrain = rooms->add_subcommand(
        "drain",
        "tell the running room server (its HTTP port) to take no new room and exit once its matches end");
    settings.AddOptions(*roomsDrain);
    auto* all = app.add_subcommand("all", "run the backend, social-dev and the room service in one process");
    settings.AddOptions(*all);

    auto* admin = app.add_subcommand("admin", "operator commands");
    admin->require_subcommand(1);
    auto* content = admin->add_subcommand("content", "catalog and store content");
    content->require_subcommand(1);
    auto* contentLoad =
        content->add_subcommand("load", "load the catalog and the store from the content directory");
    settings.AddOptions(*contentLoad);
    auto* coupon = admin->add_subcommand("coupon", "coupon codes");
    coupon->require_subcommand(1);
    auto* couponCreate =
        coupon->add_subcommand("create", "make coupon codes; they are printed once, one a line");
    settings.AddOptions(*couponCreate);
    // CLI11 keeps references to these variables and writes them while parsing, so they must live
    // past the parse; the initial values are the defaults that the help shows.
    std::string couponItem;
    int64_t couponUses = 1;
    int64_t couponCount = 1;
    couponCreate->add_option("--item", couponItem, "catalog item the coupon grants")->required();
    couponCreate->add_option("--uses", couponUses, "redemptions per code (by different players)")
        ->capture_default_str();
    couponCreate->add_option("--count", couponCount, "how many codes")->capture_default_str();
    auto* backup = admin->add_subcommand("backup", "take a consistent online copy of the SQLite store");
    settings.AddOptions(*backup);
    std::string backupPath;
    backup->add_option("path", backupPath, "file to write (must not exist)")->required();

    // The macro returns from main by itself on a parse error or a help request, so the code below
    // sees only a complete command line.
    CLI11_PARSE(app, argc, argv);

    try {
        // The braces fill Roles in the order backend, social, rooms.
        if (backend->parsed()) return Serve(settings, *backend, {true, false, false});
        if (social->parsed()) return Serve(settings, *social, {false, true, false});
        // Must be tested before rooms: for "rooms drain" both are parsed, and the other order
        // would start a second server instead of draining the running one.
        if (roomsDrain->parsed()) return Drain(settings, *roomsDrain);
        if (rooms->parsed()) return Serve(settings, *rooms, {false, false, true});
        if (all->parsed()) return Serve(settings, *all, {true, true, true});
        if (contentLoad->parsed()) {
            settings.Finish(*contentLoad);
            spdlog::set_level(spdlog::level::from_str(settings.logLevel));
            // The operator commands open the store directly and start no service or listener.
            auto store = BackendService::OpenStore(settings);
            auto s = Content::Load(*store, settings.contentDir);
            fmt::print("loaded {} characters and {} store items from {}\n", s.characters, s.storeItems,
                       settings.contentDir);
            return 0;
        }
        if (couponCreate->parsed()) {
            settings.Finish(*couponCreate);
            spdlog::set_level(spdlog::level::from_str(settings.logLevel));
            auto store = BackendService::OpenStore(settings);
            BackendContext ctx{*store, settings, SystemNowMs};
            // The codes go to stdout one a line, with the log on stderr, so they can be redirected
            // to a file as they are.
            for (const auto& code : Coupons::Create(ctx, couponItem, couponUses, couponCount))
                fmt::print("{}\n", code);
            return 0;
        }
        if (backup->parsed()) {
            settings.Finish(*backup);
            spdlog::set_level(spdlog::level::from_str(settings.logLevel));
            auto store = BackendService::OpenStore(settings);
            store->Backup(backupPath);
            fmt::print("backup written to {}\n", backupPath);
            return 0;
        }
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    // Reached only if a parsed command has no branch above: a new command needs one, or it would
    // do nothing and still report success.
    return 0;
}
