#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace bs::test {

// A TCP connection of the test's own to a loopback port: for requests no HTTP library sends
// (broken framing, NUL bytes, a header sent a byte at a time) and for sockets held idle.
class RawConnection {
public:
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) throw std::runtime_error("socket() failed: out of descriptors?");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
            throw std::runtime_error("connect() to the server failed");
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawConnection() {
        if (fd >= 0) ::close(fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    RawConnection(RawConnection&& o) noexcept : fd(o.fd) { o.fd = -1; }

    static int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Everything the server sends until it closes the connection or the seconds are over.
    std::string ReadUntilClosed(double seconds) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count());
            if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    // The status of one answer, read to the end of its header: 0 when none came in time.
    int ReadStatus(double seconds, std::string* answer = nullptr) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buf, static_cast<size_t>(n));
        }
        if (answer) *answer = got;
        if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) return 0;
        return std::stoi(got.substr(9, 3));
    }

    // True when the server has closed the connection (or reset it): a read sees its end.
    bool PeerClosed(double waitSeconds = 0) {
        if (closed) return true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(waitSeconds * 1000)) <= 0) return false;
        char c;
        ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        closed = n <= 0;
        return closed;
    }

    int Fd() const { return fd; }

private:
    int fd = -1;
    bool closed = false;
};

}  // namespace bs::test
