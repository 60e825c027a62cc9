/*
 * Turns a catalog file into its "list" array, or into a reason why that failed. LoadCatalogText
 * fills the caller's TextResource and passes it to ParseListText, which checks in turn that the
 * text loaded, parsed and has the right shape.
 */
#include "profile/CatalogText.h"

#include "engine/core/Log.h"

namespace bs {

JsonNode ParseListText(const TextResource& text, const std::string& source, std::string& why) {
    why.clear();
    if (!text.IsLoaded()) {
        why = text.Error().empty() ? source + ": the catalog text is not loaded" : text.Error();
        return {};
    }
    JsonNode doc = JsonNode::Parse(text.Text());
    if (!doc.IsValid()) {
        why = source + ": " + doc.Error();  // the reader says "not valid JSON" and where
        return {};
    }
    if (!doc.IsObject() || !doc["list"].IsArray()) {
        why = source + ": not an object with a \"list\" array";
        return {};
    }
    return doc["list"];
}

JsonNode LoadCatalogText(const std::filesystem::path& contentDir, const char* fileName, TextResource& text,
                         std::string& why) {
    const std::filesystem::path file = contentDir / fileName;
    // Starts from an empty resource, so nothing of an earlier load carries over.
    text = TextResource();
    text.LoadFile(file);
    JsonNode list = ParseListText(text, file.string(), why);
    // ParseListText clears `why` first, so a non-empty one means this load failed.
    if (!why.empty()) Log::Error("{}", why);
    return list;
}

std::string CatalogSourceName(const TextResource& text, const char* fallback) {
    return text.Path().empty() ? std::string(fallback) : text.Path().string();
}

}  // namespace bs
