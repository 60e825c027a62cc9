#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bs::test {

// beatstage-server as a child process: started with arguments, its start-up line read from
// its standard output, killed or stopped by the test.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) : ServerProcess(BS_SERVER_EXE, std::move(args)) {}
    // Another program (a load balancer in front of servers), run the same way.
    ServerProcess(const std::string& program, std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + program);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output = fdopen(out[0], "r");
    }
    ~ServerProcess() {
        if (pid > 0) Kill(SIGKILL);
        if (output) fclose(output);
    }

    // Reads standard output up to the listening line; empty when the process ended first.
    std::string ReadListeningLine() {
        char line[1024];
        while (fgets(line, sizeof line, output)) {
            std::string s(line);
            if (s.rfind("beatstage-server listening:", 0) == 0) return s;
        }
        return "";
    }
    static std::string Address(const std::string& line, const std::string& role) {
        auto at = line.find(role + "=");
        if (at == std::string::npos) return "";
        auto end = line.find_first_of(" \n", at);
        return line.substr(at + role.size() + 1, end - at - role.size() - 1);
    }

    // Sends sig and waits for the process; answers its exit status (-1 when killed by a signal).
    int Kill(int sig) {
        ::kill(pid, sig);
        return Wait();
    }
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return pid; }
    std::string RestOfOutput() {
        std::string all;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, output)) > 0) all.append(buf, n);
        return all;
    }

private:
    pid_t pid = -1;
    FILE* output = nullptr;
};

// Runs beatstage-server to its end; answers exit status and standard output and error together.
inline std::pair<int, std::string> RunServer(const std::string& args) {
    std::string cmd = std::string(BS_SERVER_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace bs::test
