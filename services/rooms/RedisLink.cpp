/*
 * Turns an argument list into one blocking Redis round trip and copies the answer into a Reply
 * that owns its data. The constructor only parses the address; Command opens the connection when
 * there is none, and Open signs in before any other command runs. A null context means "not
 * connected", and Close restores that state after each connection failure.
 */
#include "services/rooms/RedisLink.h"

#include <fmt/format.h>
#include <hiredis/hiredis.h>

#include <stdexcept>

namespace bs {

namespace {

// 1500 ms becomes 1 s and 500000 µs.
timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

RedisLink::RedisLink(std::string a, std::string p, std::chrono::milliseconds t)
    : address(std::move(a)), password(std::move(p)), timeout(t) {
    std::string rest = address;
    if (rest.rfind("redis://", 0) == 0) rest = rest.substr(8);
    const auto colon = rest.rfind(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        try {
            port = std::stoi(rest.substr(colon + 1));
        } catch (const std::exception&) {
            // An unreadable port takes the same error path as one out of range.
            port = -1;
        }
    }
    if (host.empty() || port <= 0 || port > 65535)
        throw std::runtime_error(
            fmt::format("the room directory's address \"{}\" is not host:port", address));
}

RedisLink::~RedisLink() {
    Close();
}

void RedisLink::Close() {
    if (context) redisFree(context);
    context = nullptr;
}

void RedisLink::Open() {
    const timeval tv = ToTimeval(timeout);
    context = redisConnectWithTimeout(host.c_str(), port, tv);
    if (!context || context->err) {
        // The text lives inside the context, so it is copied before Close frees it.
        const std::string why = context ? context->errstr : "out of memory";
        Close();
        throw std::runtime_error(fmt::format("the room directory at {} cannot be reached: {}", address, why));
    }
    // The connect timeout covers connecting only; this one bounds the reads and writes that
    // follow.
    redisSetTimeout(context, tv);
    if (!password.empty()) {
        auto* r = static_cast<redisReply*>(redisCommand(context, "AUTH %s", password.c_str()));
        const bool ok = r && r->type != REDIS_REPLY_ERROR;
        if (r) freeReplyObject(r);
        if (!ok) {
            Close();
            throw std::runtime_error(fmt::format("the room directory at {} refused its password", address));
        }
    }
}

RedisLink::Reply RedisLink::Command(const std::vector<std::string>& args) {
    // A connection from before a Redis restart fails once; a fresh one is tried at once.
    const bool fresh = !context;
    if (!context) Open();
    // Lengths travel beside the pointers, so an argument may hold spaces or zero bytes. The
    // pointers borrow from `args`, which outlives the call.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (!r) {
        const std::string why = context->errstr;
        Close();
        // Close has cleared the context, so the second try counts as fresh and the recursion ends
        // there.
        if (!fresh) return Command(args);
        throw std::runtime_error(fmt::format("the room directory at {} failed: {}", address, why));
    }
    Reply out;
    std::string error;
    switch (r->type) {
        case REDIS_REPLY_NIL:
            out.nil = true;
            break;
        case REDIS_REPLY_INTEGER:
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            // Kept aside so the reply is freed before the throw.
            error.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            for (size_t i = 0; i < r->elements; ++i) {
                const redisReply* e = r->element[i];
                // An item that is not text still takes a slot, so positions match the request's.
                if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS)
                    out.items.emplace_back(std::string(e->str, e->len));
                else
                    out.items.emplace_back(std::nullopt);
            }
            break;
        default:
            break;
    }
    freeReplyObject(r);
    if (!error.empty())
        throw std::runtime_error(fmt::format("the room directory at {} answered: {}", address, error));
    return out;
}

}  // namespace bs
