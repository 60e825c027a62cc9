#include <sys/resource.h>

#include <thread>

#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RawConnection.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {

namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

// Raises this process's open-file limit as far as it goes; answers it.
size_t RaiseDescriptorLimit() {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
    return static_cast<size_t>(lim.rlim_cur);
}

}  // namespace

// What took the old server down: thousands of sockets that send nothing and clients that send a
// header a byte at a time. The backend runs as a process of its own, so that its descriptors and
// the test's are counted apart.
TEST(ConnectionLoad, IdleAndSlowClientsDelayNoFreshRequest) {
    const size_t limit = RaiseDescriptorLimit();
    const size_t idleCount = std::min<size_t>(10000, limit > 600 ? limit - 500 : 0);
    if (idleCount < 10000)
        std::cout << "only " << idleCount << " idle connections: the open-file limit is " << limit << "\n";
    ASSERT_GT(idleCount, 100u);
    constexpr int headerTimeout = 6;
    TempDir dir;
    ServerProcess server({"backend", "--dev", "--backend-port", "0", "--data-dir", dir.path.string(),
                          "--content-dir", WriteTestContent(dir.path / "content"), "--log-level", "error",
                          "--backend-header-timeout-seconds", std::to_string(headerTimeout),
                          "--backend-max-connections", "19000"});
    const std::string url = ServerProcess::Address(server.ReadListeningLine(), "backend");
    ASSERT_FALSE(url.empty());
    const int port = RawConnection::PortOf(url);

    std::vector<Player> players(64);
    for (int i = 0; i < 64; ++i) {
        Api api(url);
        auto a = api.Post("/v1/login/custom",
                          {{"customId", "load-test-install-" + std::to_string(i)}, {"createAccount", true}});
        ASSERT_EQ(a.status, 200);
        players[i].id = a.body["playerId"];
    }

    const auto idleSince = Steady::now();
    std::vector<RawConnection> idle;
    idle.reserve(idleCount);
    for (size_t i = 0; i < idleCount; ++i) idle.emplace_back(port);

    std::atomic<bool> stop{false};
    std::vector<std::thread> slow;
    std::atomic<int> slowCut{0};
    const auto slowSince = Steady::now();
    for (int i = 0; i < 20; ++i)
        slow.emplace_back([&] {
            RawConnection c(port);
            const std::string header =
                "POST /v1/login/custom HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(1000, 's');
            for (size_t k = 0; k < header.size() && !stop; ++k) {
                if (!c.Send(header.substr(k, 1)) || c.PeerClosed(0.3)) {
                    ++slowCut;
                    break;
                }
            }
        });

    // 64 clients sign in again and again; every answer must come, and quickly.
    std::atomic<int64_t> answered{0}, failed{0};
    std::atomic<int64_t> slowestMicros{0};
    std::vector<std::thread> active;
    const auto loginsStart = Steady::now();
    for (int i = 0; i < 64; ++i)
        active.emplace_back([&, i] {
            Api api(url);
            api.client.set_read_timeout(1, 0);
            api.client.set_connection_timeout(1, 0);
            while (SecondsSince(loginsStart) < 2.5) {
                const auto t0 = Steady::now();
                auto a = api.Post("/v1/login/custom", {{"customId", "load-test-install-" + std::to_string(i)},
                                                       {"createAccount", false}});
                const auto micros =
                    std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - t0).count();
                int64_t seen = slowestMicros;
                while (micros > seen && !slowestMicros.compare_exchange_weak(seen, micros)) {
                }
                (a.status == 200 ? answered : failed)++;
            }
        });
    for (auto& t : active) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_GT(answered, 64);
    EXPECT_LT(slowestMicros / 1e6, 1.0) << "a login waited that long behind the idle connections";

    // Still inside their timeout, the idle connections are open; past it, all are closed.
    if (SecondsSince(idleSince) < headerTimeout - 1) {
        size_t closedEarly = 0;
        for (auto& c : idle) closedEarly += c.PeerClosed(0);
        EXPECT_EQ(closedEarly, 0u);
    }
    std::vector<pollfd> fds;
    for (auto& c : idle) fds.push_back({c.Fd(), POLLIN, 0});
    size_t closed = 0;
    while (closed < idle.size() && SecondsSince(idleSince) < headerTimeout + 30) {
        ::poll(fds.data(), fds.size(), 200);
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            if (idle[i].PeerClosed(0)) {
                ++closed;
                fds[i].fd = -1;
            }
            fds[i].revents = 0;
        }
    }
    EXPECT_EQ(closed, idle.size());
    EXPECT_GE(SecondsSince(idleSince), headerTimeout - 1);
    // The slow clients came after the idle ones (a loaded machine takes seconds to open ten
    // thousand), so their deadlines fall later: wait for those too before calling them off.
    while (slowCut < 20 && SecondsSince(slowSince) < headerTimeout + 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    for (auto& t : slow) t.join();
    EXPECT_EQ(slowCut, 20);
    EXPECT_EQ(server.Kill(SIGTERM), 0);
}

}  // namespace bs::test
