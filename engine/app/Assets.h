#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Texture.h"

namespace bs {

// The game's generated content (pictures, clips) by relative name in the content directory,
// loaded once and shared. A file that cannot be loaded is logged with its path and what is
// wrong, and gives null.
//
// Once a new scene is up, the pictures nothing holds any more (the first screen's, once it is left;
// a previous screen's while another shows) are let go with their copies in the renderer; a later
// scene that asks for one reads it again.
class Assets : public EngineSystem {
public:
    explicit Assets(Engine& engine) : engine(&engine) {}
    // The engine's store, added on first use.
    static Assets& Of(Engine& engine);

    // Lets go of the pictures only this store holds; returns how many.
    size_t DropUnused();
    // Pictures held now (for tests and reports).
    size_t PictureCount() const { return pictures.size(); }

    std::shared_ptr<Texture> Picture(std::string_view relativeName);
    std::shared_ptr<const AudioClip> Clip(std::string_view relativeName);

    // Checks that every file the content list (manifest.json) names exists in dir, and that
    // the list itself is there and readable. False with a message naming the first problem.
    static bool CheckContent(const std::filesystem::path& dir, std::string& error);

    void EarlyUpdate() override;
    // Hands the heap's free pages back to the system (glibc's malloc_trim; nothing elsewhere).
    // Done by itself a few frames after each scene change.
    static void TrimHeap();

private:
    Engine* engine;
    std::string seenScene;  // the scene active when unused pictures were last let go
    int trimInFrames = 0;   // frames until the heap is trimmed; 0: none due
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> pictures;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
};

}  // namespace bs
