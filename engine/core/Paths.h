#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace bs {

// Where the game keeps its files. The user directories follow the XDG base-directory rules
// (an unset, empty or relative variable falls back to the usual place under $HOME) and are
// created when asked for; a directory that cannot be created is still returned, so the file
// opened in it reports the failure with its full path.
class Paths {
public:
    // ($XDG_CONFIG_HOME or ~/.config)/beatstage: settings.toml.
    static std::filesystem::path ConfigDir();
    // ($XDG_STATE_HOME or ~/.local/state)/beatstage: the log and what the program caches.
    static std::filesystem::path StateDir();
    // ($XDG_DATA_HOME or ~/.local/share)/beatstage: what the program stores.
    static std::filesystem::path DataDir();
    // ($XDG_RUNTIME_DIR, else the state directory)/beatstage, only the user's (0700): what lives
    // only while the game runs, such as the addresses of its embedded services.
    static std::filesystem::path RuntimeDir();

    // Whether files can be made in dir (created first when missing): a file is written there
    // and removed. False with the reason in the system's words ("Permission denied", "Not a
    // directory", "No space left on device").
    static bool CheckWritable(const std::filesystem::path& dir, std::string& why);

    // The directory holding the running executable (from /proc/self/exe); empty if unknown.
    static std::filesystem::path ExecutableDir();
    // $BS_CONTENT_DIR when set; else "content" beside the executable when that directory
    // exists; else the content directory of the build tree the game was compiled in.
    static std::filesystem::path DefaultContentDir();

    // The content directory in use: the one set last (from the content.dir setting), else
    // DefaultContentDir(). Thread-safe.
    static std::filesystem::path ContentDir();
    static void SetContentDir(std::filesystem::path dir);
    // A file of the content directory by its relative name ("catalog.json").
    static std::filesystem::path ContentFile(std::string_view relativeName);
};

}  // namespace bs
