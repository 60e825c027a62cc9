#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/SocialLoginSdk.h"

namespace bs {

// The signed-in access token kept between runs, in a file only the user can read (0600).
class SocialLoginCache {
public:
    // social-login.json in the state directory.
    static std::filesystem::path DefaultFile();

    static std::optional<SocialLoginSdk::AccessToken> Load(const std::filesystem::path& file);
    static bool Save(const std::filesystem::path& file, const SocialLoginSdk::AccessToken& token,
                     std::string& error);
    static void Remove(const std::filesystem::path& file);

    // Writes text to file readable and writable by the user alone, replacing it whole.
    static bool WritePrivate(const std::filesystem::path& file, const std::string& text, std::string& error);
    static std::optional<std::string> ReadAll(const std::filesystem::path& file);
};

}  // namespace bs
