/*
 * Keeps one login token as a small JSON file and reads it back. Save builds the JSON and hands it
 * to WritePrivate; Load takes the text from ReadAll and checks its shape before using it. No state
 * lives here between calls: the path is passed in each time.
 */
#include "platform/SocialLoginCache.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace bs {

std::filesystem::path SocialLoginCache::DefaultFile() {
    return Paths::StateDir() / "social-login.json";
}

bool SocialLoginCache::WritePrivate(const std::filesystem::path& file, const std::string& text,
                                    std::string& error) {
    std::error_code ec;
    // A failure here is not reported on its own; the open below then fails and gives the reason.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written beside the file and renamed over it, so a reader never sees half a token.
    std::filesystem::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = fmt::format("cannot write {}: {}", temp.string(), std::strerror(errno));
        return false;
    }
    // The mode given to open counts only for a new file, so a leftover .tmp with wider rights is
    // narrowed before the token goes in.
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    // write may take only a part: if it takes 60 of 100 bytes, the next round sends 40 from offset
    // 60.
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Synced before the rename, so that after a crash the name does not stand for data that never
    // reached the disk.
    if (ok) ok = ::fsync(fd) == 0;
    // close may change errno, so the write's reason is saved first; a failed rename reads errno
    // fresh.
    int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        error = fmt::format("cannot write {}: {}", file.string(), std::strerror(ok ? errno : savedErrno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> SocialLoginCache::ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<SocialLoginSdk::AccessToken> SocialLoginCache::Load(const std::filesystem::path& file) {
    auto text = ReadAll(file);
    if (!text) return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which fails is_object below.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("access_token") || !j["access_token"].is_string()) {
        Log::Warn("the cached social login in {} is unreadable; it is ignored", file.string());
        return std::nullopt;
    }
    SocialLoginSdk::AccessToken t;
    t.tokenString = j["access_token"].get<std::string>();
    t.userId = j.value("user_id", "");
    t.expiresAt = j.value("expires_at", int64_t{0});
    if (j.contains("permissions") && j["permissions"].is_array())
        for (const auto& p : j["permissions"])
            if (p.is_string()) t.permissions.push_back(p.get<std::string>());
    if (t.tokenString.empty()) return std::nullopt;
    return t;
}

bool SocialLoginCache::Save(const std::filesystem::path& file, const SocialLoginSdk::AccessToken& token,
                            std::string& error) {
    nlohmann::json j = {{"access_token", token.tokenString},
                        {"user_id", token.userId},
                        {"expires_at", token.expiresAt},
                        {"permissions", token.permissions}};
    return WritePrivate(file, j.dump(), error);
}

void SocialLoginCache::Remove(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace bs
