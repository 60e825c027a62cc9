#include "engine/app/Assets.h"

#include <stdexcept>

#include "engine/app/ContentFiles.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TextResource.h"

namespace bs {

Assets& Assets::Of(Engine& engine) {
    if (auto* a = engine.GetSystem<Assets>()) return *a;
    return *engine.AddSystem<Assets>(engine);
}

void Assets::EarlyUpdate() {
    if (trimInFrames > 0 && --trimInFrames == 0) TrimHeap();
    // The frame after a scene was built: what it uses it holds by now.
    if (engine->ActiveScene() == seenScene) return;
    seenScene = engine->ActiveScene();
    DropUnused();
    // What the last scene and the loading left freed stays resident in the C library's heap until
    // it is handed back; a window lets go of the new scene's picture copies on its first drawn
    // frame, so the heap is trimmed once after that, not every frame.
    trimInFrames = 3;
}

void Assets::TrimHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

size_t Assets::DropUnused() {
    // A picture that failed to load stays as null, so it is not tried (and logged) again.
    return std::erase_if(pictures,
                         [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
}

std::shared_ptr<Texture> Assets::Picture(std::string_view relativeName) {
    if (auto it = pictures.find(relativeName); it != pictures.end()) return it->second;
    std::shared_ptr<Texture> picture;
    try {
        picture = Texture::LoadFile(Paths::ContentFile(relativeName).string());
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
    }
    pictures.emplace(std::string(relativeName), picture);
    return picture;
}

std::shared_ptr<const AudioClip> Assets::Clip(std::string_view relativeName) {
    if (auto it = clips.find(relativeName); it != clips.end()) return it->second;
    std::string error;
    std::shared_ptr<const AudioClip> clip = AudioClip::Load(Paths::ContentFile(relativeName).string(), error);
    if (!clip) Log::Error("{}", error);
    clips.emplace(std::string(relativeName), clip);
    return clip;
}

bool Assets::CheckContent(const std::filesystem::path& dir, std::string& error) {
    TextResource list;
    if (!list.LoadFile(dir / "manifest.json")) {
        error = list.Error() + " (the content list; was the content generated?)";
        return false;
    }
    JsonNode doc = JsonNode::Parse(list.Text());
    JsonNode files = doc["files"];
    if (!files.IsArray()) {
        error = (dir / "manifest.json").string() + ": not a content list (no \"files\" array)";
        return false;
    }
    for (int i = 0; i < files.Count(); ++i) {
        JsonNode entry = files[static_cast<size_t>(i)];
        std::string name = entry.IsString() ? entry.AsText() : entry["path"].AsText();
        std::error_code ec;
        // A page fetches some files (a track's music) only when they are first needed.
        if (!name.empty() && ContentFiles::Deferred(name)) continue;
        if (name.empty() || !std::filesystem::is_regular_file(dir / name, ec)) {
            error = (dir / name).string() + ": missing (listed in " + (dir / "manifest.json").string() + ")";
            return false;
        }
    }
    return true;
}

}  // namespace bs
