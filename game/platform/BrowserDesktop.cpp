#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Browser.h"

extern char** environ;

namespace bs {

bool Browser::OpenWithSystem(const std::string& url, std::string& error, std::shared_ptr<Launch>* launch) {
    // $BROWSER, as the desktop's own tools read it (its first entry), else the desktop's opener.
    // The program runs without a shell, the address as its one argument.
    std::string program = "xdg-open";
    if (const char* chosen = std::getenv("BROWSER"); chosen && *chosen) {
        std::string first(chosen);
        first = first.substr(0, first.find(':'));
        if (!first.empty()) program = first;
    }
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        error = fmt::format("cannot start {}: {}", program, std::strerror(rc));
        return false;
    }
    // Reaped in the background, so the opener leaves no zombie behind; an opener that gives up
    // says so through the launch.
    auto progress = std::make_shared<Launch>();
    if (launch) *launch = progress;
    std::thread([pid, program, progress] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            progress->Fail(
                fmt::format("the browser could not be opened ({} ended with status {}): is a web "
                            "browser installed?",
                            program, WEXITSTATUS(status)));
        else if (WIFSIGNALED(status))
            progress->Fail(fmt::format("the browser could not be opened ({} was stopped by signal {})",
                                       program, WTERMSIG(status)));
    }).detach();
    return true;
}

}  // namespace bs
