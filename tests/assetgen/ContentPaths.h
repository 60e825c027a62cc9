#pragma once
#include <cstdlib>
#include <filesystem>

namespace bs {

// The catalog sources, and the content the build generated (CTest says where; a plain run of
// the test binary falls back to this build's content directory).
inline std::filesystem::path SourceContentDir() {
    return BS_ASSETGEN_SOURCE_CONTENT;
}
inline std::filesystem::path GeneratedContentDir() {
    const char* env = std::getenv("BS_CONTENT_DIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(BS_ASSETGEN_OUTPUT_CONTENT);
}

}  // namespace bs
