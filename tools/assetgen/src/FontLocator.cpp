/*
 * Resolves font files by running fc-match in a shell and checking its answer, then trying a fixed
 * path. The named lookups go through Find and keep their result for the life of the process.
 */
#include "FontLocator.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace bs {

namespace {

// Collects the command's whole output without trailing line ends. A pipe that cannot be opened
// gives an empty string, which Find treats as no match.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), int(buf.size()), pipe)) out += buf.data();
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

std::filesystem::path FontLocator::Find(const std::string& pattern, const std::string& fileHint,
                                        const std::filesystem::path& fallback) {
    const std::string found = Run("fc-match -f '%{file}' '" + pattern + "' 2>/dev/null");
    // An empty answer, a path without the hint or a file that does not exist all lead on to the
    // fallback.
    if (!found.empty() && found.find(fileHint) != std::string::npos && std::filesystem::exists(found))
        return found;
    if (std::filesystem::exists(fallback)) return fallback;
    throw std::runtime_error("font not found: " + pattern +
                             " (install fonts-league-spartan and fonts-inter)");
}

std::filesystem::path FontLocator::LeagueSpartanBold() {
    // The static runs the lookup once. If Find throws, the path stays uninitialised and the next
    // call tries again.
    static const std::filesystem::path path =
        Find("League Spartan:bold", "LeagueSpartan",
             "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf");
    return path;
}

std::filesystem::path FontLocator::InterBold() {
    static const std::filesystem::path path =
        Find("Inter:bold", "Inter", "/usr/share/fonts/opentype/inter/Inter-Bold.otf");
    return path;
}

}  // namespace bs
