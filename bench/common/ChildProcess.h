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

namespace bs::bench {

// This program started again with other arguments, spoken to a line at a time through its input
// and output: the load benchmarks spread their clients over processes of their own this way.
class ChildProcess {
public:
    enum class End { Wait, Kill };  // at destruction: wait for it to finish its input, or kill it

    ChildProcess(std::vector<std::string> args, End end) : end(end) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (failed != 0) {
            ::close(in[1]);
            ::close(out[0]);
            throw std::runtime_error("cannot start " + args.front());
        }
        input = fdopen(in[1], "w");
        output = fdopen(out[0], "r");
    }
    ~ChildProcess() {
        if (input) fclose(input);
        if (pid > 0) {
            if (end == End::Kill) ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output) fclose(output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line it writes, without its newline; empty at its end.
    std::string Line() {
        char buf[4096];
        if (!fgets(buf, sizeof buf, output)) return "";
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void Say(const std::string& line) {
        fputs((line + "\n").c_str(), input);
        fflush(input);
    }
    void Reap() {
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t Pid() const { return pid; }

private:
    End end;
    pid_t pid = -1;
    FILE* input = nullptr;
    FILE* output = nullptr;
};

}  // namespace bs::bench
