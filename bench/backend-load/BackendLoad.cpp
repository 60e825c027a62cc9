// Load generator for the backend: N keep-alive connections, each on a thread of its own, send
// one kind of request as fast as answers come back. Prints throughput and latency per phase,
// and the raw durable single-commit rate of the same store on the same disk.
#include <sys/resource.h>

#include <httplib.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "services/common/Crypto.h"
#include "services/common/Store.h"
#include "services/common/StoreSettings.h"
#include "services/host/ServiceHost.h"

using namespace bs;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

namespace {

struct Result {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int64_t errors = 0;
};

struct Connection {
    explicit Connection(const std::string& url) : client(url) {
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(60);
    }
    bool Post(const std::string& path, const json& body, json* out = nullptr) {
        httplib::Headers headers;
        if (!ticket.empty()) headers.emplace("Authorization", "Bearer " + ticket);
        auto res = client.Post(path.c_str(), headers, body.dump(), "application/json");
        if (!res || res->status != 200) return false;
        if (out) *out = json::parse(res->body);
        return true;
    }
    httplib::Client client;
    std::string customId;
    std::string ticket;
};

// Runs step(connection) on every connection at once for the given seconds.
template <class Step>
Result RunPhase(std::vector<std::unique_ptr<Connection>>& conns, double seconds, Step step) {
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::vector<double>> latencies(conns.size());
    std::vector<int64_t> errors(conns.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < conns.size(); ++i) {
        threads.emplace_back([&, i] {
            latencies[i].reserve(1 << 14);
            ++ready;
            while (!go) std::this_thread::yield();
            while (!stop) {
                auto t0 = Steady::now();
                bool ok = step(*conns[i]);
                auto t1 = Steady::now();
                if (ok) latencies[i].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                else ++errors[i];
            }
        });
    }
    while (ready < static_cast<int>(conns.size())) std::this_thread::yield();
    auto start = Steady::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    std::vector<double> all;
    Result r;
    for (size_t i = 0; i < conns.size(); ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        r.errors += errors[i];
    }
    std::sort(all.begin(), all.end());
    r.perSecond = all.size() / elapsed;
    if (!all.empty()) {
        r.p50Ms = all[all.size() / 2];
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

// Single-row transactions, one after the other from one writer: each its own durable commit.
double RawCommitRate(const StoreSettings& base, const std::string& path, double seconds) {
    StoreSettings s = base;
    s.sqlitePath = path;
    if (s.kind == "postgres") s.postgresSchema = "bench_raw_" + Crypto::RandomHex(4);
    auto store = Store::Open(s);
    store->Write([](StoreTx& tx) { tx.Script("CREATE TABLE IF NOT EXISTS raw_commits (id BIGINT PRIMARY KEY, v TEXT)"); });
    int64_t n = 0;
    auto start = Steady::now();
    while (std::chrono::duration<double>(Steady::now() - start).count() < seconds) {
        store->Write([&](StoreTx& tx) { tx.Exec("INSERT INTO raw_commits (id, v) VALUES ($1, $2)", {n, "x"}); });
        ++n;
    }
    double rate = n / std::chrono::duration<double>(Steady::now() - start).count();
    if (s.kind == "postgres")
        store->Write([&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + s.postgresSchema + "\" CASCADE"); });
    return rate;
}

void Print(const std::string& store, int conns, const char* op, const Result& r) {
    fmt::print("{:<9} {:>5}  {:<44} {:>10.0f} {:>9.2f} {:>9.2f} {:>7}\n", store, conns, op, r.perSecond, r.p50Ms, r.p99Ms,
               r.errors);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"beatstage backend load generator"};
    std::vector<int> connectionCounts = {64, 512};
    std::vector<std::string> stores = {"sqlite", "postgres"};
    double seconds = 5;
    std::string postgresUrl = std::getenv("BS_TEST_POSTGRES") ? std::getenv("BS_TEST_POSTGRES") : "";
    std::string dataDir = (std::filesystem::temp_directory_path() / "bs-backend-load").string();
    app.add_option("--connections", connectionCounts, "concurrent keep-alive connections")->capture_default_str();
    app.add_option("--stores", stores, "sqlite, postgres")->capture_default_str();
    app.add_option("--seconds", seconds, "length of each phase")->capture_default_str();
    app.add_option("--postgres-url", postgresUrl, "libpq connection string (default $BS_TEST_POSTGRES)");
    app.add_option("--data-dir", dataDir, "where the SQLite stores go (the disk measured)")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    spdlog::set_level(spdlog::level::err);

    // Both ends of every connection are in this process.
    rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);

    fmt::print("backend load: {} s per phase, {} hardware threads, load generator and service in one process\n",
               seconds, std::thread::hardware_concurrency());
    fmt::print("{:<9} {:>5}  {:<44} {:>10} {:>9} {:>9} {:>7}\n", "store", "conns", "operation", "per s", "p50 ms",
               "p99 ms", "errors");
    for (const auto& kind : stores) {
        if (kind == "postgres" && postgresUrl.empty()) {
            fmt::print("postgres: skipped (no --postgres-url and no BS_TEST_POSTGRES)\n");
            continue;
        }
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        StoreSettings storeSettings;
        storeSettings.kind = kind;
        storeSettings.postgresUrl = postgresUrl;
        double raw = RawCommitRate(storeSettings, dataDir + "/raw.sqlite", 3);
        fmt::print("{:<9}        durable single-row commits, one writer: {:.0f}/s\n", kind, raw);
        for (int n : connectionCounts) {
            ServerSettings s;
            s.dev = true;
            s.backendPort = 0;
            s.httpThreads = n + 16;
            s.dataDir = dataDir + "/n" + std::to_string(n);
            s.storage.kind = kind;
            s.storage.sqlitePath = s.dataDir + "/backend.sqlite";
            s.storage.postgresUrl = postgresUrl;
            s.storage.postgresSchema = "bench_" + Crypto::RandomHex(4);
            s.storage.postgresPool = 64;
            s.storage.readers = 32;
            s.addCoinCap = 1000000;
            ServiceHost host(s, {true, false});
            host.Start();
            std::vector<std::unique_ptr<Connection>> conns;
            for (int i = 0; i < n; ++i) {
                conns.push_back(std::make_unique<Connection>(host.BackendUrl()));
                auto& c = *conns.back();
                c.customId = "bench-install-" + Crypto::RandomHex(8);
                json a;
                c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", true}}, &a);
                c.ticket = a.value("sessionTicket", "");
                c.Post("/v1/player/display-name", {{"displayName", "P" + c.customId.substr(14)}});
            }
            Print(kind, n, "(a) custom-id login, existing account",
                  RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", false}});
                  }));
            Print(kind, n, "(b) new account",
                  RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post("/v1/login/custom",
                                    {{"customId", "bench-new-" + Crypto::RandomHex(10)}, {"createAccount", true}});
                  }));
            std::atomic<int64_t> rank{0};
            Result chain = RunPhase(conns, seconds, [&](Connection& c) {
                json data = {{"ListScoreTrack", R"({"list":[{"id":"0","score":"12345"},{"id":"1","score":"0"}]})"},
                             {"levelPlayer", "3"}, {"expPlayerCurr", "40"}, {"expPlayerMax", "150"}, {"songID", "1"}};
                return c.Post("/v1/player/data", {{"data", data}}) &&
                       c.Post("/v1/functions/execute",
                              {{"functionName", "updateELORank"}, {"functionParameter", {{"Rank", ++rank % 5000}}}}) &&
                       c.Post("/v1/functions/execute", {{"functionName", "addCoin"}, {"functionParameter", {{"val", 75}}}});
            });
            Print(kind, n, "(c) result chain: data(5 keys), rank, coins", chain);
            fmt::print("{:<9} {:>5}  {:<44} {:>10.2f}   (3 durable writes per chain)\n", kind, n,
                       "    chains per raw single commit", chain.perSecond / raw);
            Print(kind, n, "(d) leaderboard top 10",
                  RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post("/v1/leaderboard",
                                    {{"statisticName", "ELO Ranking"}, {"startPosition", 0}, {"maxResults", 10}});
                  }));
            conns.clear();
            host.Stop();
            if (kind == "postgres") {
                auto clean = storeSettings;
                auto st = Store::Open(clean);
                st->Write([&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + s.storage.postgresSchema + "\" CASCADE"); });
            }
        }
    }
    std::filesystem::remove_all(dataDir);
    return 0;
}
