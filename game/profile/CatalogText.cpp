/*
 * Takes catalog text through three checks, loaded, valid JSON and right shape, and stops at the
 * first that fails, so the reason given is the earliest one.
 */
#include "profile/CatalogText.h"

namespace bs {

JsonNode ParseListText(const TextResource& text, const std::string& source, std::string& why) {
    // Cleared first because callers judge success by whether this is empty, so a reason left from
    // an earlier call would read as a failure.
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

std::string CatalogSourceName(const TextResource& text, const char* fallback) {
    return text.Path().empty() ? std::string(fallback) : text.Path().string();
}

}  // namespace bs
