#pragma once
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bs::test {

// A throwaway redis-server on a free loopback port, in memory only, started and stopped by the
// test. Stop and Start again keep the port, so a test can take Redis away and bring it back.
class RedisServer {
public:
    static constexpr const char* program = "/usr/bin/redis-server";
    // Checks the same fixed path that Start launches; PATH is not searched.
    static bool Installed() { return std::filesystem::exists(program); }

    RedisServer() : port(FreePort()) { Start(); }
    ~RedisServer() { Stop(); }
    // A copy would hold the same pid, and both objects would kill it.
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    void Start() {
        std::vector<std::string> args{
            program,        "--port", std::to_string(port), "--bind", "127.0.0.1",  "--save", "",
            "--appendonly", "no",     "--daemonize",        "no",     "--loglevel", "warning"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its banner and warnings would bury the test's own output.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        const int started = posix_spawn(&pid, program, &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (started != 0) throw std::runtime_error("cannot start redis-server");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Answers()) {
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("redis-server did not answer");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    static int FreePort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Binding to port 0 makes the kernel choose a free port, which getsockname then reads.
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    bool Answers() const {
        timeval tv{0, 200000};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
        bool ok = false;
        if (c && !c->err) {
            auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
            // PONG is a status reply; a server still loading answers with an error and does not
            // count as ready.
            ok = r && r->type == REDIS_REPLY_STATUS;
            if (r) freeReplyObject(r);
        }
        if (c) redisFree(c);
        return ok;
    }

    int port;
    pid_t pid = -1;
};

}  // namespace bs::test
