/*
 * Works out where the game keeps its settings, state, data and runtime files, and where it finds
 * its content. The per-user directories come from the XDG variables with fallbacks under the home
 * directory, and are created on request. The content directory is an override held under a mutex
 * or, when none is set, the result of a fresh search on each call. Failures to create a directory
 * are not reported by the getters; CheckWritable gives the reason.
 */
#include "engine/core/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace bs {

namespace {

std::filesystem::path Home() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // No $HOME (a service account, a bare container): ask the password database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call can return 0 and still leave found null when the user has no entry, so both are
    // checked. pw_dir points into buffer, and the return copies it into a path before buffer goes
    // away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

// A relative value in the variable is ignored like an unset one. XDG_CONFIG_HOME=/cfg gives
// /cfg/beatstage; without it, HOME=/home/player gives /home/player/.config/beatstage.
std::filesystem::path UserDir(const char* variable, const char* fallbackUnderHome) {
    std::filesystem::path base;
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute())
        base = value;
    else
        base = Home() / fallbackUnderHome;
    std::filesystem::path dir = base / "beatstage";
    std::error_code ec;
    // The error is dropped on purpose of the signature: dir is returned whether or not it exists.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

// Guards contentDir, where no value means that DefaultContentDir decides.
std::mutex contentMutex;
std::optional<std::filesystem::path> contentDir;

}  // namespace

std::filesystem::path Paths::ConfigDir() {
    return UserDir("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path Paths::StateDir() {
    return UserDir("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path Paths::DataDir() {
    return UserDir("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path Paths::RuntimeDir() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path dir;
    if (value && *value && std::filesystem::path(value).is_absolute()) {
        dir = std::filesystem::path(value) / "beatstage";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    } else {
        dir = StateDir() / "run";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    std::error_code ec;
    // Replaces the mode with owner-only access (0700) on every call, so a directory that already
    // existed is tightened too.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return dir;
}

bool Paths::CheckWritable(const std::filesystem::path& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // The process id keeps two processes probing the same directory from removing each other's
    // file.
    const std::filesystem::path probe = dir / (".write-check-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // A full disk lets the file be made but not written.
    const bool wrote = ::write(fd, "x", 1) == 1;
    // Saved at once, because close and remove may overwrite errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    std::filesystem::remove(probe, ec);
    if (!wrote) {
        why = std::strerror(writeErrno);
        return false;
    }
    return true;
}

// Reads the link Linux keeps to the running binary; an empty path means it could not be read.
std::filesystem::path Paths::ExecutableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

// The first match wins: the environment variable, taken without checking that it exists, then
// "content" beside the executable, then the build's default. Without a build default, the relative
// "content" depends on the working directory.
std::filesystem::path Paths::DefaultContentDir() {
    if (const char* env = std::getenv("BS_CONTENT_DIR"); env && *env) return env;
    if (std::filesystem::path exeDir = ExecutableDir(); !exeDir.empty()) {
        std::error_code ec;
        std::filesystem::path beside = exeDir / "content";
        if (std::filesystem::is_directory(beside, ec)) return beside;
    }
#ifdef BS_DEFAULT_CONTENT_DIR
    return BS_DEFAULT_CONTENT_DIR;
#else
    return "content";
#endif
}

std::filesystem::path Paths::ContentDir() {
    {
        // The scope releases the lock before the default search, which touches the file system.
        // The path is returned as a copy, so a later SetContentDir cannot change it under the
        // caller.
        std::lock_guard lock(contentMutex);
        if (contentDir) return *contentDir;
    }
    return DefaultContentDir();
}

// An empty path removes the override and brings the default search back.
void Paths::SetContentDir(std::filesystem::path dir) {
    std::lock_guard lock(contentMutex);
    if (dir.empty())
        contentDir.reset();
    else
        contentDir = std::move(dir);
}

std::filesystem::path Paths::ContentFile(std::string_view relativeName) {
    return ContentDir() / std::filesystem::path(relativeName);
}

}  // namespace bs
