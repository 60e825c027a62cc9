#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace bs::test {

// Runs a shell command and gives what it wrote to stdout; rawStatus is pclose's (-1 when the
// command could not be started), exitCode the command's own exit status (-1 when it did not exit).
inline std::string CommandOutput(const std::string& command, int* rawStatus = nullptr,
                                 int* exitCode = nullptr) {
    std::string out;
    int raw = -1;
    if (std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose); pipe) {
        std::array<char, 4096> buffer{};
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
            out.append(buffer.data(), got);
        raw = pclose(pipe.release());
    }
    if (rawStatus) *rawStatus = raw;
    if (exitCode) *exitCode = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

}  // namespace bs::test
