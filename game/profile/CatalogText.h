#pragma once
#include <filesystem>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/TextResource.h"

namespace bs {

// The one shape both catalogs and both stored lists share: an object with a "list" array.
// Returns the array, or an invalid node with the reason (naming `source`) in `why`.
JsonNode ParseListText(const TextResource& text, const std::string& source, std::string& why);

// Reads the catalog text `fileName` of contentDir into `text` and checks its shape. Returns the
// "list" array, or an invalid node with the reason, naming the file's full path, in `why` (and
// in the log).
JsonNode LoadCatalogText(const std::filesystem::path& contentDir, const char* fileName, TextResource& text,
                         std::string& why);

// The name to use for a catalog text in messages: its path, else `fallback`.
std::string CatalogSourceName(const TextResource& text, const char* fallback);

}  // namespace bs
