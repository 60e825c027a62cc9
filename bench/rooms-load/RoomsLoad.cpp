// Load generator for the room service: `beatstage-server rooms` runs as a process of its own
// (so its CPU and memory are its own), and R rooms of 2 clients of ours (RoomLink over ENet)
// play in it: each client streams its dancer's state at 10 Hz and makes one remote call a
// second to the other player. Prints, per R: delivered messages a second, send-to-receive
// latency (p50, p99, p99.9), loss, the server's CPU share and memory, and as the noise floor
// the round trip of a plain UDP echo on loopback measured during the same window and the
// load client's worst loop gap. It measures and prints; it never fails a build.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <queue>
#include <sstream>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "EnetFragments.h"
#include "ServerProcess.h"
#include "protocol/EnetLibrary.h"
#include "protocol/RealtimeToken.h"
#include "protocol/RoomLink.h"
#include "services/common/Crypto.h"

using namespace bs;
using W = RoomWire;
using Steady = std::chrono::steady_clock;

namespace {

// The steady clock's own epoch (boot), so the load processes and the coordinator share one time.
const Steady::time_point benchStart{};

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - benchStart).count();
}

// Send times travel as 32-bit microseconds since the bench started (wraps after 35 minutes).
int32_t Stamp(int64_t us) {
    return static_cast<int32_t>(static_cast<uint32_t>(us));
}
int64_t AgeUs(int32_t stamp, int64_t nowUs) {
    return static_cast<int64_t>(static_cast<uint32_t>(Stamp(nowUs)) - static_cast<uint32_t>(stamp));
}

double Quantile(std::vector<int64_t>& v, double q) {
    if (v.empty()) return 0;
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return static_cast<double>(v[at]) / 1000.0;
}

struct Client {
    explicit Client(RoomLink::Options o) : link(o) {}
    RoomLink link;
    std::string player;
    std::string address;  // the shard its room is on: both players of a room meet there
    W::Hello hello;
    bool creator = false;  // makes the room; the other joins one
    bool welcomed = false, joined = false, partnerObject = false, gone = false;
    int64_t nextStateUs = 0, nextCallUs = 0;
};

// What one load thread saw in the measured window.
struct Tally {
    std::vector<int64_t> latencyUs;
    uint64_t sent = 0, received = 0, failures = 0;
    std::map<std::string, int> losses;  // links that ended, by reason
    int64_t worstGapUs = 0;
};

enum class Phase { SignIn, Create, Join, Objects, Play, Drain, Done };

// One load thread: its share of the clients, woken by their sockets through epoll.
class LoadThread {
public:
    LoadThread(std::vector<std::unique_ptr<Client>> clients) : clients(std::move(clients)) {
        epoll = epoll_create1(0);
    }
    ~LoadThread() { close(epoll); }

    // The links start from the thread's loop, a few at a time (a real crowd does not arrive in
    // one instant); each signs in as soon as it is up.
    void Prepare(const std::string& secret, const std::string& app) {
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        for (auto& c : clients) {
            RealtimeToken::Claims claims{c->player, app, now, now + 600, "bench", "Bench"};
            c->hello = W::Hello{"1", c->player, RealtimeToken::Issue(claims, secret)};
        }
    }
    size_t Count(bool Client::*flag) const {
        size_t n = 0;
        for (const auto& c : clients) n += (*c).*flag ? 1 : 0;
        return n;
    }
    size_t Creators() const {
        return static_cast<size_t>(
            std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->creator; }));
    }

    // Runs until phase becomes Done; the main thread moves the phase on.
    void Run(const std::atomic<Phase>& phase, const std::atomic<int64_t>& windowStartUs,
             const std::atomic<int64_t>& windowEndUs) {
        std::vector<epoll_event> ready(256);
        Phase seen = Phase::SignIn;
        int64_t lastTurnUs = NowUs(), lastConnectUs = 0;
        while (true) {
            const Phase now = phase.load();
            if (now == Phase::Done) break;
            if (now != seen) Enter(now), seen = now;
            const int n = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), 1);
            const int64_t t = NowUs();
            if (t >= windowStartUs && t < windowEndUs)
                tally.worstGapUs = std::max(tally.worstGapUs, t - lastTurnUs);
            lastTurnUs = t;
            for (int i = 0; i < n; ++i) Serve(*clients[ready[i].data.u64], windowStartUs, windowEndUs);
            // ENet's timers (pings, resends) want a turn now and then even without traffic: a
            // few links each turn, so no turn stalls on all of them.
            for (int k = 0; k < 8 && !clients.empty(); ++k) {
                sweep = (sweep + 1) % clients.size();
                Serve(*clients[sweep], windowStartUs, windowEndUs);
            }
            if (now == Phase::Play) Stream(t, windowStartUs, windowEndUs);
            if (connected < clients.size() && t - lastConnectUs >= 5'000) {
                ConnectSome(10);
                lastConnectUs = t;
            }
        }
    }
    Tally tally;

private:
    void ConnectSome(size_t n) {
        for (; n > 0 && connected < clients.size(); --n, ++connected) {
            Client& c = *clients[connected];
            c.link.Connect(c.address);
            c.link.SignIn(c.hello);
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = connected;
            epoll_ctl(epoll, EPOLL_CTL_ADD, c.link.SocketFd(), &e);
        }
    }
    void Enter(Phase p) {
        for (auto& c : clients) {
            if (p == Phase::Create && c->creator) c->link.Send(W::CreateRoom{2, true, true});
            if (p == Phase::Join && !c->creator) c->link.Send(W::JoinRandom{});
            if (p == Phase::Objects) c->link.Send(W::Instantiate{1, "Chara/nova", {0, 0, 0}, {0, 0, 0}, 0});
            if (p == Phase::Play) {
                // Spread the clients over the period, as real ones would be.
                const int64_t t = NowUs();
                c->nextStateUs = t + static_cast<int64_t>(std::hash<std::string>{}(c->player) % 100'000);
                c->nextCallUs =
                    t + static_cast<int64_t>(std::hash<std::string>{}(c->player + "c") % 1'000'000);
                queue.push({c->nextStateUs, c.get()});
            }
        }
    }
    void Stream(int64_t t, int64_t windowStart, int64_t windowEnd) {
        while (!queue.empty() && queue.top().first <= t) {
            Client* c = queue.top().second;
            queue.pop();
            if (c->gone) continue;
            const int64_t sendUs = NowUs();
            const bool counted = sendUs >= windowStart && sendUs < windowEnd;
            if (c->link.SendState(W::State{1, Stamp(sendUs)})) tally.sent += counted;
            if (sendUs >= c->nextCallUs) {
                if (c->link.Send(W::Rpc{0, 1, "SendTargetCam", W::Target::All, {Stamp(sendUs)}}))
                    tally.sent += counted;
                c->nextCallUs += 1'000'000;
            }
            c->nextStateUs += 100'000;
            queue.push({c->nextStateUs, c});
        }
    }
    void Serve(Client& c, int64_t windowStart, int64_t windowEnd) {
        auto events = c.link.Service();
        const int64_t t = NowUs();
        for (const auto& m : events.messages) {
            int32_t stamp = 0;
            bool timed = false;
            if (std::holds_alternative<W::Welcome>(m))
                c.welcomed = true;
            else if (std::holds_alternative<W::Joined>(m))
                c.joined = true;
            else if (std::holds_alternative<W::ObjectCreated>(m))
                c.partnerObject = true;
            else if (const auto* s = std::get_if<W::StateUpdate>(&m))
                stamp = s->state.value, timed = true;
            else if (const auto* r = std::get_if<W::RpcCall>(&m); r && !r->call.args.empty())
                stamp = std::get<int32_t>(r->call.args[0]), timed = true;
            else if (std::holds_alternative<W::Refused>(m) || std::holds_alternative<W::JoinRandomFailed>(m))
                ++tally.failures;
            if (!timed) continue;
            const int64_t age = AgeUs(stamp, t);
            const int64_t sentAt = t - age;
            if (sentAt >= windowStart && sentAt < windowEnd) {
                ++tally.received;
                tally.latencyUs.push_back(age);
            }
        }
        if (events.disconnection) {
            c.gone = true;
            ++tally.failures;
            ++tally.losses[events.disconnection->reason];
        }
    }

    std::vector<std::unique_ptr<Client>> clients;
    size_t connected = 0;
    size_t sweep = 0;
    int epoll = -1;
    using Due = std::pair<int64_t, Client*>;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> queue;
};

// A plain UDP echo on loopback and a pinger beside it: the floor under any UDP round trip on
// this machine while the load runs.
class UdpEcho {
public:
    UdpEcho() {
        server = Socket();
        client = Socket();
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(server, reinterpret_cast<sockaddr*>(&a), &n);
        target = a;
        echo = std::thread([this] {
            uint8_t buf[64];
            pollfd p{server, POLLIN, 0};
            while (!stop) {
                if (poll(&p, 1, 20) <= 0) continue;
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t got =
                    recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (got > 0)
                    sendto(server, buf, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        });
    }
    ~UdpEcho() {
        stop = true;
        echo.join();
        close(server);
        close(client);
    }
    // Round trips, one every millisecond, until the time is over.
    std::vector<int64_t> Measure(Steady::time_point until) {
        std::vector<int64_t> rtt;
        uint8_t buf[64] = {};
        pollfd p{client, POLLIN, 0};
        while (Steady::now() < until) {
            const int64_t t0 = NowUs();
            sendto(client, buf, 16, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
            if (poll(&p, 1, 100) > 0 && recv(client, buf, sizeof buf, 0) > 0) rtt.push_back(NowUs() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return rtt;
    }

private:
    static int Socket() {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    int server = -1, client = -1;
    sockaddr_in target{};
    std::atomic<bool> stop{false};
    std::thread echo;
};

// CPU seconds (user + system) in a /proc stat file of a process or a thread; 0 when it is gone.
double StatCpuSeconds(const std::filesystem::path& stat) {
    std::ifstream f(stat);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds and resident memory of a process, from /proc.
double CpuSeconds(pid_t pid) {
    return StatCpuSeconds(fmt::format("/proc/{}/stat", pid));
}
// CPU seconds of each shard's thread (named rooms-shard-N), by shard.
std::map<int, double> ShardCpuSeconds(pid_t pid) {
    std::map<int, double> out;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream commFile(task.path() / "comm");
        std::string comm;
        std::getline(commFile, comm);
        if (comm.rfind("rooms-shard-", 0) != 0) continue;
        out[std::stoi(comm.substr(12))] += StatCpuSeconds(task.path() / "stat");
    }
    return out;
}

std::string Memory(pid_t pid, const char* key) {
    std::ifstream f(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(f, line);)
        if (line.rfind(key, 0) == 0) {
            std::istringstream in(line.substr(std::string(key).size()));
            double kb = 0;
            in >> kb;
            return fmt::format("{:.1f} MB", kb / 1024);
        }
    return "?";
}

// One sample of the room server's /metrics ("name value"); -1 when absent or unreachable.
double MetricsSample(httplib::Client& http, const std::string& series) {
    auto res = http.Get("/metrics");
    if (!res) return -1;
    const std::string head = "\n" + series + " ";
    const auto at = ("\n" + res->body).find(head);
    return at == std::string::npos ? -1 : std::stod(res->body.substr(at + head.size() - 1));
}

// The machine's one-minute load average: how much else was running.
double LoadAverage() {
    double avg[1] = {0};
    return getloadavg(avg, 1) == 1 ? avg[0] : -1;
}

struct Options {
    std::vector<int> rooms{100, 1000, 2000};
    int threads = 4;
    int shards = 1;
    int processes = 1;  // load processes; each holds up to about 9,000 links (the open-file limit)
    double warmupSeconds = 3;
    double seconds = 10;
    std::string serverLog = "warn";
    // 0: normal scheduling; 1-99: SCHED_FIFO for the server's shards / the load threads, so a busy
    // machine's other work does not stand between a packet and the thread that reads it.
    int serverPriority = 0;
    int loadPriority = 0;
    bool attack = false;  // each R again with the attacks beside the rooms
};

template <class F>
bool WaitUntil(F done, double seconds) {
    const auto until = Steady::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Steady::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A load process's part: `rooms` rooms (players numbered from `offset`) on the shards, round
// them. Prints "ready" once every client is in its room and sees the other's dancer, then reads
// "window START END" (steady microseconds) from its input, plays through it and a second more,
// writes the window's latencies (int64 microseconds) to `latencyFile` and prints
// "result sent received failures worstGapUs", then one "loss COUNT REASON" line per way a link ended.
int Worker(int rooms, int offset, const std::vector<std::string>& shardAddresses, const std::string& secret,
           const Options& o, const std::string& latencyFile) {
    const std::string app = "beatstage-rooms";
    std::vector<std::vector<std::unique_ptr<Client>>> shares(static_cast<size_t>(o.threads));
    for (int i = 0; i < 2 * rooms; ++i) {
        // Each link from a loopback address of its own, as real players come from many (the
        // service lets only a few connections of one address wait to sign in at once).
        const int g = offset * 2 + i;
        auto c = std::make_unique<Client>(
            RoomLink::Options{10000, 5000, fmt::format("127.1.{}.{}", (g / 250) % 250, 1 + g % 250)});
        c->player = fmt::format("bench-{}-{}", rooms, offset * 2 + i);
        c->creator = i % 2 == 0;
        c->address = shardAddresses[static_cast<size_t>((offset + i / 2)) % shardAddresses.size()];
        shares[static_cast<size_t>(i) % shares.size()].push_back(std::move(c));
    }
    std::vector<std::unique_ptr<LoadThread>> loads;
    for (auto& share : shares) loads.push_back(std::make_unique<LoadThread>(std::move(share)));
    std::atomic<Phase> phase{Phase::SignIn};
    std::atomic<int64_t> windowStart{INT64_MAX}, windowEnd{INT64_MAX};
    for (auto& load : loads) load->Prepare(secret, app);
    std::vector<std::thread> threads;
    for (auto& load : loads)
        threads.emplace_back([&, l = load.get()] {
            if (o.loadPriority > 0) {
                sched_param p{};
                p.sched_priority = o.loadPriority;
                if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) != 0)
                    std::fprintf(stderr,
                                 "rooms-load: the load threads run at normal priority (realtime refused)\n");
            }
            l->Run(phase, windowStart, windowEnd);
        });
    auto total = [&](bool Client::*flag) {
        size_t n = 0;
        for (auto& l : loads) n += l->Count(flag);
        return n;
    };
    const double setupSeconds = 60 + rooms / 50.0;
    bool ok =
        WaitUntil([&] { return total(&Client::welcomed) == static_cast<size_t>(2 * rooms); }, setupSeconds);
    if (ok) {
        phase = Phase::Create;
        ok = WaitUntil([&] { return total(&Client::joined) == static_cast<size_t>(rooms); }, setupSeconds);
    }
    if (ok) {
        phase = Phase::Join;
        ok =
            WaitUntil([&] { return total(&Client::joined) == static_cast<size_t>(2 * rooms); }, setupSeconds);
    }
    if (ok) {
        phase = Phase::Objects;
        ok = WaitUntil([&] { return total(&Client::partnerObject) == static_cast<size_t>(2 * rooms); },
                       setupSeconds);
    }
    if (!ok) {
        fmt::print(
            "failed set-up did not finish: {} signed in, {} in rooms, {} saw the other's dancer of {}\n",
            total(&Client::welcomed), total(&Client::joined), total(&Client::partnerObject), 2 * rooms);
        std::fflush(stdout);
        phase = Phase::Done;
        for (auto& t : threads) t.join();
        return 1;
    }
    phase = Phase::Play;
    fmt::print("ready\n");
    std::fflush(stdout);
    std::string word;
    int64_t start = 0, end = 0;
    std::cin >> word >> start >> end;
    windowStart = start;
    windowEnd = end;
    std::this_thread::sleep_until(benchStart + std::chrono::microseconds(end) + std::chrono::seconds(1));
    phase = Phase::Done;
    for (auto& t : threads) t.join();
    Tally all;
    for (auto& l : loads) {
        all.sent += l->tally.sent;
        all.received += l->tally.received;
        all.failures += l->tally.failures;
        all.worstGapUs = std::max(all.worstGapUs, l->tally.worstGapUs);
        all.latencyUs.insert(all.latencyUs.end(), l->tally.latencyUs.begin(), l->tally.latencyUs.end());
        for (const auto& [why, n] : l->tally.losses) all.losses[why] += n;
    }
    std::ofstream(latencyFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(all.latencyUs.data()),
               static_cast<std::streamsize>(all.latencyUs.size() * sizeof(int64_t)));
    fmt::print("result {} {} {} {}\n", all.sent, all.received, all.failures, all.worstGapUs);
    for (const auto& [why, n] : all.losses) fmt::print("loss {} {}\n", n, why);
    std::fflush(stdout);
    return 0;
}

// What a hostile crowd does beside the rooms, from addresses of its own, on every shard, until
// stopped: peers that send the first fragments of long packets before signing in (cut off,
// they come back) and after (they stay, held to a few packets' worth); a flood of connections
// that never say a word; a loop that signs in again and again with one spent token.
class Attack {
public:
    Attack(std::vector<std::string> shards, std::string secret, std::string app)
        : shards(std::move(shards)), secret(std::move(secret)), app(std::move(app)) {
        thread = std::thread([this] { Run(); });
    }
    ~Attack() {
        stop = true;
        thread.join();
    }

private:
    enum class Kind { FragmentsFirst, FragmentsSignedIn, Silent, Replay };
    struct Crowd {
        Kind kind;
        ENetHost* host = nullptr;
        size_t peers = 0;
    };
    ENetAddress Target(size_t i) const {
        ENetAddress a{};
        const std::string& s = shards[i % shards.size()];
        const auto colon = s.rfind(':');
        enet_address_set_host_ip(&a, s.substr(6, colon - 6).c_str());
        a.port = static_cast<enet_uint16>(std::stoi(s.substr(colon + 1)));
        return a;
    }
    std::string Token(const std::string& player) {
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        RealtimeToken::Claims c{player, app, now, now + 600, fmt::format("a{}", ++issued), "Attacker"};
        return RealtimeToken::Issue(c, secret);
    }
    void Send(ENetHost* host, ENetPeer* peer, const W::Message& m) {
        const auto bytes = W::Encode(m);
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    void Run() {
        EnetLibrary library;
        // One address a crowd: the service's cap of connections waiting to sign in is per address.
        std::vector<Crowd> crowds{{Kind::FragmentsFirst, nullptr, 8},
                                  {Kind::FragmentsSignedIn, nullptr, 16},
                                  {Kind::Silent, nullptr, 256},
                                  {Kind::Replay, nullptr, 8}};
        for (size_t k = 0; k < crowds.size(); ++k) {
            ENetAddress local{};
            enet_address_set_host_ip(&local, fmt::format("127.2.{}.1", k).c_str());
            crowds[k].host = enet_host_create(&local, crowds[k].peers, 2, 0, 0);
        }
        const std::string spent = Token("attacker-replay");
        size_t next = 0;
        auto lastFragments = Steady::now();
        while (!stop) {
            const bool fragmentsDue = Steady::now() - lastFragments > std::chrono::seconds(1);
            if (fragmentsDue) lastFragments = Steady::now();
            for (auto& crowd : crowds) {
                ENetHost* host = crowd.host;
                if (!host) continue;
                // Every free place connects again (the silent ones a few a turn).
                for (int n = 0; n < (crowd.kind == Kind::Silent ? 16 : 2); ++n) {
                    const ENetAddress target = Target(next++);
                    if (!enet_host_connect(host, &target, 2, 0)) break;
                }
                ENetEvent e;
                while (enet_host_service(host, &e, 0) > 0) {
                    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                        if (crowd.kind == Kind::FragmentsSignedIn && e.packet->dataLength >= 2 &&
                            e.packet->data[1] == W::Message(W::Welcome{}).index())
                            test::SendFirstFragments(host, e.peer, 500, W::maxPacketBytes);
                        enet_packet_destroy(e.packet);
                    } else if (e.type == ENET_EVENT_TYPE_CONNECT) {
                        if (crowd.kind == Kind::FragmentsFirst)
                            test::SendFirstFragments(host, e.peer, 500, W::maxPacketBytes);
                        else if (crowd.kind == Kind::FragmentsSignedIn) {
                            const std::string player = fmt::format("attacker-{}", issued + 1);
                            Send(host, e.peer, W::Hello{"1", player, Token(player)});
                        } else if (crowd.kind == Kind::Replay)
                            Send(host, e.peer, W::Hello{"1", "attacker-replay", spent});
                    }
                }
                if (fragmentsDue && crowd.kind == Kind::FragmentsSignedIn)
                    for (size_t i = 0; i < host->peerCount; ++i)
                        if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
                            test::SendFirstFragments(host, &host->peers[i], 100, W::maxPacketBytes);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (auto& crowd : crowds)
            if (crowd.host) enet_host_destroy(crowd.host);
    }

    std::vector<std::string> shards;
    std::string secret, app;
    uint64_t issued = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

void RunOne(int rooms, const Options& o, const std::filesystem::path& dir, bool attack = false) {
    const std::string secret = Crypto::RandomHex(24);
    const std::string app = "beatstage-rooms";
    const auto config = dir / "rooms.toml";
    std::ofstream(config) << "[realtime]\napp_id = \"" << app << "\"\ntoken_secret = \"" << secret << "\"\n";
    test::ServerProcess server(
        {"rooms", "--config", config.string(), "--rooms-port", "0", "--rooms-http-port", "0",
         "--rooms-shards", std::to_string(o.shards),
         // Hosts sized to need: ENet walks every slot of a host twice a turn.
         "--rooms-max-clients", std::to_string(std::min(4095, (2 * rooms + o.shards - 1) / o.shards + 64)),
         "--rooms-shard-priority", std::to_string(o.serverPriority), "--log-level", o.serverLog});
    const std::string line = server.ReadListeningLine();
    const std::string address = test::ServerProcess::Address(line, "rooms");
    httplib::Client metricsHttp(test::ServerProcess::Address(line, "rooms-http"));
    if (address.empty()) {
        fmt::print("R={}: the room service did not start\n", rooms);
        return;
    }
    std::string shardList = test::ServerProcess::Address(line, "rooms-shards");
    if (shardList.empty()) shardList = address;
    const pid_t pid = server.Pid();
    const std::string idleMemory = Memory(pid, "VmRSS:");

    // Load processes one after the other, each signed in and in its rooms before the next starts,
    // so the sign-in storm stays a drizzle and each one's joiners find its own creators' rooms.
    const int processes = std::max(1, std::min(o.processes, rooms));
    std::vector<std::unique_ptr<bench::ChildProcess>> workers;
    int offset = 0;
    for (int k = 0; k < processes; ++k) {
        const int share = rooms / processes + (k < rooms % processes ? 1 : 0);
        workers.push_back(std::make_unique<bench::ChildProcess>(
            std::vector<std::string>{"bench_rooms_load", "--worker-rooms", std::to_string(share),
                                     "--worker-offset", std::to_string(offset), "--worker-shards", shardList,
                                     "--worker-latencies", (dir / fmt::format("latency-{}", k)).string(),
                                     "--threads", std::to_string(o.threads), "--load-priority",
                                     std::to_string(o.loadPriority)},
            bench::ChildProcess::End::Kill));
        workers.back()->Say(secret);
        offset += share;
        const std::string ready = workers.back()->Line();
        if (ready != "ready") {
            fmt::print("R={}: load process {} {}\n", rooms, k, ready.empty() ? "ended" : ready);
            server.Kill(SIGTERM);
            return;
        }
    }
    std::unique_ptr<Attack> attacker;
    if (attack) {
        std::vector<std::string> shards;
        std::stringstream list(shardList);
        for (std::string a; std::getline(list, a, ',');) shards.push_back(a);
        attacker = std::make_unique<Attack>(shards, secret, app);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(o.warmupSeconds));
    UdpEcho echo;
    // The window opens a little ahead, so every process knows it before its first message.
    const int64_t startUs = NowUs() + 100'000;
    const int64_t endUs = startUs + static_cast<int64_t>(o.seconds * 1e6);
    for (auto& w : workers) w->Say(fmt::format("window {} {}", startUs, endUs));
    std::this_thread::sleep_until(benchStart + std::chrono::microseconds(startUs));
    const double allocations0 = MetricsSample(metricsHttp, "bs_rooms_allocations_total");
    const double relayed0 = MetricsSample(metricsHttp, "bs_rooms_messages_relayed_total");
    const double cpu0 = CpuSeconds(pid);
    const auto shardCpu0 = ShardCpuSeconds(pid);
    // The load processes' own CPU: near one core a thread, and they (not the server) set the pace.
    auto loadCpu = [&] {
        double total = 0;
        for (auto& w : workers) total += CpuSeconds(w->Pid());
        return total;
    };
    const double loadCpu0 = loadCpu();
    auto rtt = echo.Measure(benchStart + std::chrono::microseconds(endUs));
    const double cpu1 = CpuSeconds(pid);
    const auto shardCpu1 = ShardCpuSeconds(pid);
    const double loadCpu1 = loadCpu();
    const double allocations1 = MetricsSample(metricsHttp, "bs_rooms_allocations_total");
    const double relayed1 = MetricsSample(metricsHttp, "bs_rooms_messages_relayed_total");
    const double wall = static_cast<double>(NowUs() - startUs) / 1e6;
    const std::string rss = Memory(pid, "VmRSS:"), peak = Memory(pid, "VmHWM:");
    std::string attacked;
    if (attacker) {
        attacker.reset();
        httplib::Client m(test::ServerProcess::Address(line, "rooms-http"));
        auto drops = [&](const char* cause) {
            return MetricsSample(m, fmt::format("bs_rooms_drops_total{{cause=\"{}\"}}", cause));
        };
        attacked = fmt::format(
            "        the attack beside it: {:.0f} refused busy, {:.0f} cut for no sign-in, {:.0f} for a bad "
            "packet (fragments before signing in), {:.0f} replays refused; the hosts held {:.0f} bytes of "
            "unread packets at the end; {:.0f} datagrams dropped unread, {:.0f} connects unanswered, {:.0f} "
            "addresses banned at the end\n",
            drops("busy"), drops("no_sign_in"), drops("bad_packet"), drops("token_reused"),
            MetricsSample(m, "bs_rooms_waiting_bytes"), MetricsSample(m, "bs_rooms_datagrams_dropped_total"),
            MetricsSample(m, "bs_rooms_connects_ignored_total"),
            MetricsSample(m, "bs_rooms_banned_addresses"));
    }

    Tally all;
    for (size_t k = 0; k < workers.size(); ++k) {
        for (std::string l = workers[k]->Line(); !l.empty(); l = workers[k]->Line()) {
            std::istringstream in(l);
            std::string word;
            in >> word;
            if (word == "result") {
                uint64_t sent = 0, received = 0, failures = 0;
                int64_t gap = 0;
                in >> sent >> received >> failures >> gap;
                all.sent += sent;
                all.received += received;
                all.failures += failures;
                all.worstGapUs = std::max(all.worstGapUs, gap);
            } else if (word == "loss") {
                int n = 0;
                in >> n;
                std::string why;
                std::getline(in, why);
                all.losses[why] += n;
            }
        }
        workers[k]->Reap();
        std::ifstream f(dir / fmt::format("latency-{}", k), std::ios::binary);
        for (int64_t v; f.read(reinterpret_cast<char*>(&v), sizeof v);) all.latencyUs.push_back(v);
    }
    const double loss =
        all.sent ? 1.0 - static_cast<double>(all.received) / static_cast<double>(all.sent) : 0;
    fmt::print(
        "{:>6} {:>8} {:>12.0f} {:>8.3f} {:>8.3f} {:>8.3f} {:>8.3f}% {:>9.1f}% {:>10} {:>10} {:>10} {:>8.3f} "
        "{:>8.3f} {:>9.2f} {:>6} {:>6.1f}\n",
        rooms, 2 * rooms, static_cast<double>(all.received) / wall, Quantile(all.latencyUs, 0.5),
        Quantile(all.latencyUs, 0.99), Quantile(all.latencyUs, 0.999), 100 * loss, 100 * (cpu1 - cpu0) / wall,
        idleMemory, rss, peak, Quantile(rtt, 0.5), Quantile(rtt, 0.99),
        static_cast<double>(all.worstGapUs) / 1000, all.failures, LoadAverage());
    std::string perShard;
    for (const auto& [shard, seconds] : shardCpu1) {
        const auto before = shardCpu0.find(shard);
        const double used = seconds - (before == shardCpu0.end() ? 0 : before->second);
        perShard += fmt::format(" {}:{:.1f}%", shard, 100 * used / wall);
    }
    const double relayed = relayed1 - relayed0;
    fmt::print(
        "        shard CPU (one core = 100%):{}; server allocations per relayed message: {:.3f} "
        "(C++ and ENet, whole process, over the window); {} load processes\n",
        perShard, relayed > 0 ? (allocations1 - allocations0) / relayed : 0.0, workers.size());
    const double loadThreads = static_cast<double>(workers.size() * static_cast<size_t>(o.threads));
    fmt::print("        load processes' CPU: {:.1f}% in all, {:.1f}% a load thread ({} threads)\n",
               100 * (loadCpu1 - loadCpu0) / wall, 100 * (loadCpu1 - loadCpu0) / wall / loadThreads,
               static_cast<int>(loadThreads));
    for (const auto& [why, n] : all.losses) fmt::print("        {} links ended:{}\n", n, why);
    fmt::print("{}", attacked);
    std::fflush(stdout);
    server.Kill(SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"rooms-load: the room service under R rooms of two players (see docs/room-service.md)"};
    app.add_option("--rooms", o.rooms, "room counts to run, one after the other")
        ->delimiter(',')
        ->capture_default_str();
    app.add_option("--threads", o.threads, "load-client threads")->capture_default_str();
    app.add_option("--processes", o.processes,
                   "load processes, started one after the other (each with --threads)")
        ->capture_default_str();
    int workerRooms = 0, workerOffset = 0;
    std::string workerShards, workerLatencies;
    app.add_option("--worker-rooms", workerRooms, "(a load process's own part)")->group("");
    app.add_option("--worker-offset", workerOffset)->group("");
    app.add_option("--worker-shards", workerShards)->group("");
    app.add_option("--worker-latencies", workerLatencies)->group("");
    app.add_option("--shards", o.shards, "the room server's shards (its rooms.shards); rooms go round them")
        ->capture_default_str();
    app.add_option("--warmup", o.warmupSeconds, "seconds of play before measuring")->capture_default_str();
    app.add_option("--seconds", o.seconds, "seconds measured per room count")->capture_default_str();
    app.add_option("--server-log", o.serverLog, "the server's log level (info shows every drop)")
        ->capture_default_str();
    app.add_option("--server-priority", o.serverPriority,
                   "the server's rooms.shard_priority (0: normal; 1-99: SCHED_FIFO)")
        ->capture_default_str();
    app.add_flag("--attack", o.attack,
                 "each R again with an attack beside the rooms: the first fragments of long packets before "
                 "and after signing in, a flood of silent connections, a loop replaying one token");
    app.add_option("--load-priority", o.loadPriority, "the load threads' SCHED_FIFO priority (0: normal)")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    o.threads = std::max(1, o.threads);

    // Two sockets a room plus the server's share: past the usual 1,024 open files.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // 10,000 rooms are 20,000 links: more than the usual hard limit, which root may raise.
    rlimit wanted = limit;
    wanted.rlim_cur = wanted.rlim_max = std::max<rlim_t>(limit.rlim_max, 65536);
    if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (workerRooms > 0) {
        std::string secret;
        std::getline(std::cin, secret);  // not on the command line, where ps shows it
        std::vector<std::string> shards;
        std::stringstream list(workerShards);
        for (std::string a; std::getline(list, a, ',');) shards.push_back(a);
        return Worker(workerRooms, workerOffset, shards, secret, o, workerLatencies);
    }

    const auto dir = std::filesystem::temp_directory_path() / ("bs-rooms-load-" + Crypto::RandomHex(4));
    std::filesystem::create_directories(dir);
    fmt::print(
        "rooms-load: beatstage-server rooms ({} shards) as its own process; R rooms of 2 clients (RoomLink, "
        "ENet) in {} load "
        "processes of {} threads each, started one after the other;\n"
        "each client streams its dancer's state at 10 Hz (unreliable, sequenced) and makes one remote call a "
        "second to the other (reliable);\n"
        "{} s warm-up, then {} s measured. Latency: a message's send time (in it) to its receipt by the "
        "other "
        "client; loss: sent in the window and never received\n"
        "(the state stream is unreliable by design). Server CPU: user+system seconds over the window / wall; "
        "memory: resident (idle before the clients, at the end, peak).\n"
        "Noise floor: a plain UDP echo's round trip on loopback during the window (echo, ms); the worst gap "
        "between two turns of a load thread (ms);\n"
        "load: the machine's one-minute load average at the end ({} cores).\n\n",
        o.shards, o.processes, o.threads, o.warmupSeconds, o.seconds, std::thread::hardware_concurrency());
    if (o.serverPriority > 0 || o.loadPriority > 0)
        fmt::print(
            "Scheduling: the server's shards {}, the load threads {} (SCHED_FIFO at that priority; 0: "
            "normal).\n\n",
            o.serverPriority, o.loadPriority);
    fmt::print(
        "{:>6} {:>8} {:>12} {:>8} {:>8} {:>8} {:>9} {:>10} {:>10} {:>10} {:>10} {:>8} {:>8} {:>9} {:>6} "
        "{:>6}\n",
        "rooms", "clients", "delivered/s", "p50 ms", "p99 ms", "p99.9 ms", "loss", "server CPU", "idle RSS",
        "RSS", "peak RSS", "echo p50", "echo p99", "worst gap", "errors", "load");
    for (int r : o.rooms) {
        RunOne(r, o, dir);
        if (o.attack) {
            fmt::print("   the same with the attacks beside it:\n");
            RunOne(r, o, dir, true);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
