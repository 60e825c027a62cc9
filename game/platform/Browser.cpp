#include "platform/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace bs {

namespace {
std::mutex openerMutex;
Browser::Opener& CustomOpener() {
    static Browser::Opener opener;
    return opener;
}
}  // namespace

bool Browser::Open(const std::string& url, std::string& error) {
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        opener = CustomOpener();
    }
    return opener ? opener(url, error) : OpenWithDesktop(url, error);
}

void Browser::SetOpener(Opener opener) {
    std::lock_guard lock(openerMutex);
    CustomOpener() = std::move(opener);
}

bool Browser::OpenWithDesktop(const std::string& url, std::string& error) {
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
    // Reaped in the background, so the opener leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace bs
