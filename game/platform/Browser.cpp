#include "platform/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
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
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        error = fmt::format("cannot start xdg-open: {}", std::strerror(rc));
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
