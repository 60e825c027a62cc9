#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace bs {

// A whole UTF-8 text file of the game's content (a catalog, the credits), read once and kept.
// A leading byte-order mark is dropped. A file that is missing, unreadable or not valid UTF-8
// leaves the resource unloaded with a message naming the full path.
class TextResource {
public:
    TextResource() = default;

    // A resource holding the given text, for tests and for text built by the program.
    static TextResource FromText(std::string text, std::string name = {});

    // The file of that relative name in the content directory (Paths::ContentDir()).
    bool Load(std::string_view relativeName);
    bool LoadFile(const std::filesystem::path& path);

    bool IsLoaded() const { return loaded; }
    const std::string& Text() const { return text; }
    // Why the last load failed; empty after a successful one.
    const std::string& Error() const { return error; }
    // The full path of the file (or the name given to FromText).
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
    std::string text;
    std::string error;
    bool loaded = false;
};

}  // namespace bs
