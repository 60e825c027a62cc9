// Load generator for the backend: N keep-alive connections, each on a thread of its own, send
// one kind of request as fast as answers come back. Prints throughput and latency per phase,
// and the raw durable single-commit rate of the same store on the same disk. Then the same
// active clients beside thousands of idle connections, held by a child process of this program
// (so that its descriptors are not this process's), and the server's memory per idle one.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "services/backend/BackendService.h"
#include "services/common/Crypto.h"
#include "services/common/Store.h"
#include "services/common/StoreSettings.h"
#include "services/host/ServiceHost.h"

using namespace bs;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

// Runs the service and its load clients in one process. For each store it first times bare
// commits, then starts a new service for each connection count and puts the same set of logged-in
// connections through four timed phases. After that the first store gets one more service, where
// 64 clients stay active while a child process opens and closes idle sockets on command. A
// connection's id is filled in before the phases that read it, and each service is stopped before
// its schema is dropped.
extern char** environ;

namespace {

// Only steps that succeeded enter the rate and the two percentiles; failed ones are counted in
// errors alone. All stay 0 when nothing succeeded.
struct Result {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int64_t errors = 0;
};

// One client with its own socket and account. A phase gives it to a single thread, so nothing here
// is locked.
struct Connection {
    explicit Connection(const std::string& url) : client(url) {
        client.set_keep_alive(true);
        // Turns off Nagle's algorithm, so a small request is not held back waiting for the
        // acknowledgement of an earlier one, which would show up as latency.
        client.set_tcp_nodelay(true);
        // An answer slower than 60 seconds becomes an error instead of a latency sample.
        client.set_read_timeout(60);
    }
    // Returns false both when no answer came and for a status other than 200, and then leaves out
    // untouched. The timed phases pass no out, so parsing the answer is not part of their latency.
    bool Post(const std::string& path, const json& body, json* out = nullptr) {
        httplib::Headers headers;
        // Before the first login there is no ticket, so that request goes out without the header.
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
    // Each thread writes only to the slot of its own index, so samples need no lock; they are
    // merged after the join.
    std::vector<std::vector<double>> latencies(conns.size());
    std::vector<int64_t> errors(conns.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < conns.size(); ++i) {
        // The index is captured by value because the loop changes it while threads are starting;
        // everything else is shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, i] {
            // Room for 16,384 samples up front keeps the vector from growing during most short
            // phases.
            latencies[i].reserve(1 << 14);
            // Threads report here and then spin until go is set, so the time spent creating
            // hundreds of threads stays out of the measured period.
            ++ready;
            while (!go) std::this_thread::yield();
            while (!stop) {
                auto t0 = Steady::now();
                bool ok = step(*conns[i]);
                auto t1 = Steady::now();
                if (ok)
                    latencies[i].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                else
                    ++errors[i];
            }
        });
    }
    while (ready < static_cast<int>(conns.size())) std::this_thread::yield();
    auto start = Steady::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The flag is looked at between steps, so a request already on its way is finished and
    // counted.
    stop = true;
    for (auto& t : threads) t.join();
    // Taken after the join, so the time of those last requests is in the divisor as well. A 5 s
    // phase whose last answer takes 0.2 s is divided by about 5.2.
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
        // With 250 samples the index is 250 * 99 / 100 = 247, and the median is at 125. The min
        // keeps the index within the vector.
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

// Single-row transactions, one after the other from one writer: each its own durable commit.
double RawCommitRate(const StoreSettings& base, const std::string& path, double seconds) {
    // A copy, so the path and schema set here do not reach the caller's settings.
    StoreSettings s = base;
    s.sqlitePath = path;
    if (s.kind == "postgres") s.postgresSchema = "bench_raw_" + Crypto::RandomHex(4);
    auto store = Store::Open(s);
    store->Write([](StoreTx& tx) {
        tx.Script("CREATE TABLE IF NOT EXISTS raw_commits (id BIGINT PRIMARY KEY, v TEXT)");
    });
    // The counter is also the primary key. It starts at 0, which needs an empty table: the caller
    // has just wiped the directory, and PostgreSQL gets a schema with a random name.
    int64_t n = 0;
    auto start = Steady::now();
    while (std::chrono::duration<double>(Steady::now() - start).count() < seconds) {
        store->Write([&](StoreTx& tx) {
            tx.Exec("INSERT INTO raw_commits (id, v) VALUES ($1, $2)", {n, "x"});
        });
        ++n;
    }
    // The clock is read again because the last commit may end after the limit.
    double rate = n / std::chrono::duration<double>(Steady::now() - start).count();
    // The SQLite file needs no such step, as it goes when the data directory is removed.
    if (s.kind == "postgres")
        store->Write([&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + s.postgresSchema + "\" CASCADE"); });
    return rate;
}

// The child's side: reads "open PORT N WARM" and "close" on its standard input. Each opened
// connection sends one GET /healthz and reads its answer when WARM is 1 (a keep-alive client
// between requests), or sends nothing at all when it is 0. Answers "ready N" and "closed".
int HoldIdle() {
    rlimit lim;
    getrlimit(RLIMIT_NOFILE, &lim);
    // Raises the soft descriptor limit to the hard one, since each held connection costs this
    // process a descriptor.
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::vector<int> fds;
    std::string command;
    // Ends when the parent closes its end of the pipe; that is how the child learns it is done.
    while (std::cin >> command) {
        // Closing empties the list but keeps the process, so more open commands can follow.
        // Without a close in between, a new open adds to the sockets already held.
        if (command == "close") {
            for (int fd : fds) ::close(fd);
            fds.clear();
            std::cout << "closed" << std::endl;
            continue;
        }
        int port = 0, n = 0, warm = 0;
        std::cin >> port >> n >> warm;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // The service runs on this same machine, so loopback is enough.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int opened = 0;
        for (int i = 0; i < n; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // The first failure ends the attempt, for example when descriptors run out. The reply
            // then carries the smaller number, and the parent works with that.
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                if (fd >= 0) ::close(fd);
                break;
            }
            if (warm) {
                const char request[] = "GET /healthz HTTP/1.1\r\nHost: bench\r\n\r\n";
                // The minus one leaves out the string's terminating zero. MSG_NOSIGNAL turns a
                // write to a closed socket into an error return, where SIGPIPE would end the
                // process.
                if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) break;
                // The loop below looks at the last character only after the end of the header was
                // found, so the string is not empty at that point.
                std::string got;
                char buf[1024];
                // The answer is small: its header and body end with the JSON's closing brace.
                while (got.find("\r\n\r\n") == std::string::npos || got.back() != '}') {
                    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
                    if (r <= 0) break;
                    got.append(buf, static_cast<size_t>(r));
                }
            }
            fds.push_back(fd);
            ++opened;
        }
        // endl flushes, which matters on a pipe: the parent is blocked reading this line and would
        // wait for good if it stayed in the buffer.
        std::cout << "ready " << opened << std::endl;
    }
    for (int fd : fds) ::close(fd);
    return 0;
}

// This program again, as the holder of idle connections.
class IdleHolder {
public:
    // With End::Wait the destructor closes the child's input, which ends its command loop, and
    // then waits for it to exit.
    IdleHolder() : child({"/proc/self/exe", "--hold-idle"}, bench::ChildProcess::End::Wait) {}
    // Blocks until the child has tried all n and returns how many it holds, which can be fewer
    // than asked.
    int Open(int port, int n, bool warm) {
        child.Say(fmt::format("open {} {} {}", port, n, warm ? 1 : 0));
        const std::string line = child.Line();
        // "ready " is six characters, so for "ready 1000" the number starts at offset 6. An empty
        // line, as from a child that has ended, gives 0.
        return line.size() > 6 ? std::atoi(line.c_str() + 6) : 0;
    }
    void CloseAll() {
        child.Say("close");
        // Waits for "closed". The server may still take a moment to notice, so callers also poll
        // its connection count.
        child.Line();
    }

private:
    bench::ChildProcess child;
};

// Heap memory in use by this process (the allocator's own count: freed memory that the
// allocator keeps for reuse does not hide what new connections take, as it would in the
// resident size). The kernel's socket buffers are not in it.
double HeapBytesInUse() {
    struct mallinfo2 m = mallinfo2();
    // Large blocks that the allocator maps on their own are counted in hblkhd and not in uordblks,
    // so both are needed.
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// A client's connect can succeed before the server has accepted it, so the server's own count is
// polled. After 30 seconds it returns anyway and the caller goes on with what is there.
void WaitForConnections(ServiceHost& host, size_t atLeast) {
    auto deadline = Steady::now() + std::chrono::seconds(30);
    while (host.Backend()->Http().OpenConnections() < atLeast && Steady::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Print(const std::string& store, int conns, const char* op, const Result& r) {
    fmt::print("{:<9} {:>5}  {:<44} {:>10.0f} {:>9.2f} {:>9.2f} {:>7}\n", store, conns, op, r.perSecond,
               r.p50Ms, r.p99Ms, r.errors);
    // Shows each row as its phase ends, even when the output goes to a file or pipe.
    std::fflush(stdout);
}

}  // namespace

// A backend of its own for one measurement: a fresh store (a new PostgreSQL schema each time),
// pools large enough that the connections, not the store's queue, are what is measured.
ServerSettings BenchBackend(const std::string& kind, const std::string& dataDir,
                            const std::string& postgresUrl, int ioThreads, int workers) {
    ServerSettings s;
    s.dev = true;
    // Port 0 lets the system pick a free one, so callers ask the started host for its URL or port.
    s.backendPort = 0;
    s.ioThreads = ioThreads;
    s.httpThreads = workers;
    s.dataDir = dataDir;
    s.storage.kind = kind;
    s.storage.sqlitePath = s.dataDir + "/backend.sqlite";
    s.storage.postgresUrl = postgresUrl;
    // The random part keeps runs on the same database apart; the caller drops the schema by this
    // name when done.
    s.storage.postgresSchema = "bench_" + Crypto::RandomHex(4);
    s.storage.postgresPool = 64;
    s.storage.readers = 32;
    return s;
}

int main(int argc, char** argv) {
    CLI::App app{"beatstage backend load generator"};
    std::vector<int> connectionCounts = {64, 512};
    std::vector<std::string> stores = {"sqlite", "postgres"};
    double seconds = 5;
    // The variable is tested first because a std::string must not be built from a null pointer.
    std::string postgresUrl = std::getenv("BS_TEST_POSTGRES") ? std::getenv("BS_TEST_POSTGRES") : "";
    std::string dataDir = (std::filesystem::temp_directory_path() / "bs-backend-load").string();
    app.add_option("--connections", connectionCounts, "concurrent keep-alive connections")
        ->capture_default_str();
    app.add_option("--stores", stores, "sqlite, postgres")->capture_default_str();
    app.add_option("--seconds", seconds, "length of each phase")->capture_default_str();
    app.add_option("--postgres-url", postgresUrl, "libpq connection string (default $BS_TEST_POSTGRES)");
    app.add_option("--data-dir", dataDir, "where the SQLite stores go (the disk measured)")
        ->capture_default_str();
    std::vector<int> idleCounts = {0, 1000, 10000};
    app.add_option("--idle", idleCounts, "idle connections held beside 64 active clients in (e)")
        ->capture_default_str();
    int ioThreads = ServerSettings{}.ioThreads;
    app.add_option("--io-threads", ioThreads, "the server's I/O threads (0: its default)")
        ->capture_default_str();
    int workers = 0;
    app.add_option("--workers", workers, "the server's worker threads (0: sized to the store)")
        ->capture_default_str();
    bool holdIdle = false;
    app.add_flag("--hold-idle", holdIdle, "(internal) hold idle connections for the parent process");
    CLI11_PARSE(app, argc, argv);
    // Must come before anything is printed: the parent takes the first line on this output as the
    // answer to its first command.
    if (holdIdle) return HoldIdle();
    spdlog::set_level(spdlog::level::err);

    // Both ends of every connection are in this process.
    rlimit lim;
    // The limit stays in lim, as the connection cap in the idle part is worked out from it.
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);

    fmt::print(
        "backend load: {} s per phase, {} hardware threads, load generator and service in one process\n",
        seconds, std::thread::hardware_concurrency());
    fmt::print("{:<9} {:>5}  {:<44} {:>10} {:>9} {:>9} {:>7}\n", "store", "conns", "operation", "per s",
               "p50 ms", "p99 ms", "errors");
    for (const auto& kind : stores) {
        if (kind == "postgres" && postgresUrl.empty()) {
            fmt::print("postgres: skipped (no --postgres-url and no BS_TEST_POSTGRES)\n");
            continue;
        }
        // Whatever --data-dir names is deleted here for each store and again at the end, so it
        // must hold nothing worth keeping.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        StoreSettings storeSettings;
        storeSettings.kind = kind;
        storeSettings.postgresUrl = postgresUrl;
        // Always 3 seconds, whatever --seconds says, and before any service runs, so that it has
        // the disk to itself.
        double raw = RawCommitRate(storeSettings, dataDir + "/raw.sqlite", 3);
        fmt::print("{:<9}        durable single-row commits, one writer: {:.0f}/s\n", kind, raw);
        for (int n : connectionCounts) {
            ServerSettings s =
                BenchBackend(kind, dataDir + "/n" + std::to_string(n), postgresUrl, ioThreads, workers);
            s.addCoinCap = 1000000;
            ServiceHost host(s, {true, false});
            host.Start();
            std::vector<std::unique_ptr<Connection>> conns;
            for (int i = 0; i < n; ++i) {
                conns.push_back(std::make_unique<Connection>(host.BackendUrl()));
                auto& c = *conns.back();
                // The prefix is 14 characters long, which is what substr(14) below cuts off to
                // make the display name from the random part.
                c.customId = "bench-install-" + Crypto::RandomHex(8);
                json a;
                c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", true}}, &a);
                // The ticket goes with all later requests of this connection; the display name
                // just below is the first.
                c.ticket = a.value("sessionTicket", "");
                c.Post("/v1/player/display-name", {{"displayName", "P" + c.customId.substr(14)}});
            }
            Print(kind, n, "(a) custom-id login, existing account",
                  RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", false}});
                  }));
            // A new random id in each request makes each one create an account, so the phases
            // after this one run on a store that has grown.
            Print(kind, n, "(b) new account", RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post("/v1/login/custom", {{"customId", "bench-new-" + Crypto::RandomHex(10)},
                                                         {"createAccount", true}});
                  }));
            // Shared by all threads, so chains running together send different ranks: 1, 2 and so
            // on to 4999, then 0 again.
            std::atomic<int64_t> rank{0};
            Result chain = RunPhase(conns, seconds, [&](Connection& c) {
                json data = {
                    {"ListScoreTrack", R"({"list":[{"id":"0","score":"12345"},{"id":"1","score":"0"}]})"},
                    {"levelPlayer", "3"},
                    {"expPlayerCurr", "40"},
                    {"expPlayerMax", "150"},
                    {"songID", "1"}};
                // The three calls run in order and stop at the first failure, which counts as one
                // error. One latency sample therefore covers three round trips.
                return c.Post("/v1/player/data", {{"data", data}}) &&
                       c.Post("/v1/functions/execute", {{"functionName", "updateELORank"},
                                                        {"functionParameter", {{"Rank", ++rank % 5000}}}}) &&
                       c.Post("/v1/functions/execute",
                              {{"functionName", "addCoin"}, {"functionParameter", {{"val", 75}}}});
            });
            Print(kind, n, "(c) result chain: data(5 keys), rank, coins", chain);
            // At 1,000 raw commits and 800 chains a second this prints 0.80. That is 2,400 writes
            // a second, so a figure above about 0.33 means the connections together commit more
            // than the single writer did.
            fmt::print("{:<9} {:>5}  {:<44} {:>10.2f}   (3 durable writes per chain)\n", kind, n,
                       "    chains per raw single commit", chain.perSecond / raw);
            Print(kind, n, "(d) leaderboard top 10", RunPhase(conns, seconds, [](Connection& c) {
                      return c.Post(
                          "/v1/leaderboard",
                          {{"statisticName", "ELO Ranking"}, {"startPosition", 0}, {"maxResults", 10}});
                  }));
            // Clients close their sockets first, then the service stops, and only then is the
            // schema dropped, when the service no longer uses it.
            conns.clear();
            host.Stop();
            if (kind == "postgres") {
                auto clean = storeSettings;
                auto st = Store::Open(clean);
                st->Write([&](StoreTx& tx) {
                    tx.Script("DROP SCHEMA \"" + s.storage.postgresSchema + "\" CASCADE");
                });
            }
        }
    }
    // (e) and (f): the connection model, on the first store.
    if (!stores.empty() && (stores[0] != "postgres" || !postgresUrl.empty())) {
        const std::string kind = stores[0];
        std::filesystem::remove_all(dataDir);
        ServerSettings s = BenchBackend(kind, dataDir + "/idle", postgresUrl, ioThreads, workers);
        // Idle connections stay for the whole run; the cap is what the descriptors allow.
        s.headerTimeoutSeconds = 600;
        s.idleTimeoutSeconds = 600;
        // With a limit of 65,536 descriptors the cap is 65,024; the 512 left over are for the 64
        // clients, the store and other files.
        s.maxConnections = static_cast<int64_t>(lim.rlim_cur) - 512;
        ServiceHost host(s, {true, false});
        host.Start();
        const int port = host.Backend()->Http().Port();
        std::vector<std::unique_ptr<Connection>> conns;
        for (int i = 0; i < 64; ++i) {
            conns.push_back(std::make_unique<Connection>(host.BackendUrl()));
            auto& c = *conns.back();
            c.customId = "bench-install-" + Crypto::RandomHex(8);
            // No ticket is kept, since the phases here only log in again by custom id.
            c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", true}});
        }
        IdleHolder holder;
        // Warm the caches and pools first, so that the first figure is not the cold one.
        RunPhase(conns, 1, [](Connection& c) {
            return c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", false}});
        });
        for (int idle : idleCounts) {
            // A count of 0 opens nothing and gives the baseline row. From here on the number
            // really held is used, also in the printed label.
            int held = idle > 0 ? holder.Open(port, idle, true) : 0;
            WaitForConnections(host, static_cast<size_t>(held) + conns.size());
            Result r = RunPhase(conns, seconds, [](Connection& c) {
                return c.Post("/v1/login/custom", {{"customId", c.customId}, {"createAccount", false}});
            });
            Print(kind, 64, fmt::format("(e) login, {} idle connections held", held).c_str(), r);
            holder.CloseAll();
            // Goes on once only the 64 active clients are left, so one round's idle connections do
            // not count in the next; it gives up after 30 seconds.
            auto deadline = Steady::now() + std::chrono::seconds(30);
            while (host.Backend()->Http().OpenConnections() > conns.size() && Steady::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // (f) memory: the heap in use before and after 10,000 more idle connections, both kinds.
        for (bool warm : {false, true}) {
            const int n = 10000;
            // A short pause lets work left from the connections just closed or opened settle
            // before the heap is read.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            double before = HeapBytesInUse();
            int held = holder.Open(port, n, warm);
            WaitForConnections(host, static_cast<size_t>(held) + conns.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // The clients' ends are in the child, so the difference shows the server's side. If it
            // is 80,000,000 bytes for 10,000 held, 7.8 KiB each and 76.3 MiB in all are printed.
            double after = HeapBytesInUse();
            fmt::print(
                "{:<9} {:>5}  (f) server memory per idle connection, {}: {:.1f} KiB ({} held, {:.1f} MiB in "
                "all)\n",
                kind, held, warm ? "after one request" : "never sent a byte",
                held > 0 ? (after - before) / held / 1024 : 0.0, held, (after - before) / (1024 * 1024));
            std::fflush(stdout);
            holder.CloseAll();
            auto deadline = Steady::now() + std::chrono::seconds(30);
            while (host.Backend()->Http().OpenConnections() > conns.size() && Steady::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        conns.clear();
        host.Stop();
        if (kind == "postgres") {
            // These settings do not name the schema that is about to be dropped.
            StoreSettings clean;
            clean.kind = kind;
            clean.postgresUrl = postgresUrl;
            Store::Open(clean)->Write(
                [&](StoreTx& tx) { tx.Script("DROP SCHEMA \"" + s.storage.postgresSchema + "\" CASCADE"); });
        }
    }
    std::filesystem::remove_all(dataDir);
    return 0;
}
