#pragma once
#include <filesystem>
#include <string>

namespace bs {

// Finds Debian's font files: asks fontconfig first, then looks in the package's own folder.
class FontLocator {
public:
    // pattern: a fontconfig pattern, e.g. "League Spartan:bold"; fileHint: a piece of the file
    // name that proves fontconfig did not fall back to another family; fallback: a path to try.
    // Throws std::runtime_error when neither gives an existing file.
    static std::filesystem::path Find(const std::string& pattern, const std::string& fileHint,
                                      const std::filesystem::path& fallback);

    static std::filesystem::path LeagueSpartanBold();
    static std::filesystem::path InterBold();
};

}  // namespace bs
