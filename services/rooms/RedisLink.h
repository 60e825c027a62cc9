#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace bs {

// One connection to Redis (hiredis, blocking, with timeouts), for the room directory. It
// connects on first use and again after a failure, so a Redis that comes back is used again.
// Not thread-safe: its owner serialises calls.
class RedisLink {
public:
    // A reply: nil, an integer, a text, or an array of texts (nil items as nullopt).
    struct Reply {
        bool nil = false;
        long long integer = 0;
        std::string text;
        std::vector<std::optional<std::string>> items;
    };

    // address: "host:port" or "redis://host:port"; password empty when Redis asks for none.
    RedisLink(std::string address, std::string password, std::chrono::milliseconds timeout);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // Runs one command; throws std::runtime_error (naming the address, never the password) when
    // Redis cannot be reached or answers an error. The connection is dropped after a failure.
    Reply Command(const std::vector<std::string>& args);
    const std::string& Address() const { return address; }

private:
    void Open();
    void Close();

    std::string address;
    std::string password;
    std::string host;
    int port = 6379;
    std::chrono::milliseconds timeout;
    redisContext* context = nullptr;
};

}  // namespace bs
