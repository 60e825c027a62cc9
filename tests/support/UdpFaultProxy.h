#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace bs::test {

// A UDP relay on loopback between one client and a service, for tests of what the network does
// to them: the client talks to Address() instead of the service; the proxy forwards both ways,
// can drop a share of the packets in either direction (from a seeded source, so a run can be
// repeated), and can cut the link (everything dropped) and mend it. Its own thread forwards.
class UdpFaultProxy {
public:
    UdpFaultProxy(const std::string& serviceHost, int servicePort, uint32_t seed = 1) : random(seed) {
        service = Loopback(0);
        if (inet_pton(AF_INET, serviceHost.c_str(), &service.sin_addr) != 1)
            throw std::invalid_argument("the fault proxy needs an IPv4 address, not " + serviceHost);
        service.sin_port = htons(static_cast<uint16_t>(servicePort));
        clientSide = Bound();
        serviceSide = Bound();
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(clientSide, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Run(); });
    }
    ~UdpFaultProxy() {
        stopping = true;
        thread.join();
        close(clientSide);
        close(serviceSide);
    }
    UdpFaultProxy(const UdpFaultProxy&) = delete;
    UdpFaultProxy& operator=(const UdpFaultProxy&) = delete;

    int Port() const { return port; }
    std::string Address() const { return "udp://127.0.0.1:" + std::to_string(port); }

    // Shares from 0 (none) to 1 (all) of the packets dropped on their way to the service and
    // on their way back to the client.
    void SetLoss(double toService, double toClient) {
        std::lock_guard lock(mutex);
        lossToService = toService;
        lossToClient = toClient;
    }
    // A cut link drops everything both ways until it is mended.
    void Cut(bool cut = true) { this->cut = cut; }

    uint64_t Forwarded() const { return forwarded; }
    uint64_t Dropped() const { return dropped; }

private:
    static sockaddr_in Loopback(uint16_t p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(p);
        return a;
    }
    static int Bound() {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) throw std::runtime_error("the fault proxy cannot open a socket");
        sockaddr_in a = Loopback(0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("the fault proxy cannot bind");
        return fd;
    }
    bool Lose(bool toService) {
        std::lock_guard lock(mutex);
        const double share = toService ? lossToService : lossToClient;
        return share > 0 && std::uniform_real_distribution<double>(0, 1)(random) < share;
    }
    void Run() {
        pollfd fds[2] = {{clientSide, POLLIN, 0}, {serviceSide, POLLIN, 0}};
        uint8_t buffer[65536];
        while (!stopping) {
            if (poll(fds, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                sockaddr_in from{};
                socklen_t n = sizeof from;
                const ssize_t got =
                    recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
                if (got < 0) continue;
                const bool toService = i == 0;
                if (toService) {
                    client = from;  // the one client this proxy serves: the last one heard from
                    hasClient = true;
                }
                if (cut || Lose(toService) || (!toService && !hasClient)) {
                    ++dropped;
                    continue;
                }
                const sockaddr_in& to = toService ? service : client;
                sendto(toService ? serviceSide : clientSide, buffer, static_cast<size_t>(got), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ++forwarded;
            }
        }
    }

    sockaddr_in service{}, client{};
    bool hasClient = false;  // the proxy's thread only
    int clientSide = -1, serviceSide = -1;
    int port = 0;
    std::mutex mutex;
    std::mt19937 random;
    double lossToService = 0, lossToClient = 0;
    std::atomic<bool> cut{false};
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> forwarded{0}, dropped{0};
    std::thread thread;
};

}  // namespace bs::test
