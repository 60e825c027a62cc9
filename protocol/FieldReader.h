#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ProtocolError.h"

namespace bs {

// Reads the members of one JSON object strictly: a wrong type or an out-of-range value is a
// ProtocolError naming the field, never a silent default. Missing optional members give the
// default passed in.
class FieldReader {
public:
    // Deepest nesting a request may have; bodies are small flat objects, and a bound keeps a
    // hostile body from costing stack or memory out of proportion to its size.
    static constexpr int maxDepth = 32;

    // Parses text as a JSON object; throws ProtocolError when it is not one.
    static nlohmann::json ParseObject(std::string_view text);

    explicit FieldReader(const nlohmann::json& object, std::string prefix = "");

    bool Has(const char* name) const;
    std::string String(const char* name, size_t maxLength, bool required = true,
                       std::string fallback = "") const;
    bool Bool(const char* name, bool fallback) const;
    int64_t Int(const char* name, int64_t min, int64_t max,
                std::optional<int64_t> fallback = std::nullopt) const;
    std::vector<std::string> StringList(const char* name, size_t maxCount, size_t maxLength) const;
    std::map<std::string, std::string> StringMap(const char* name, size_t maxCount, size_t maxKeyLength,
                                                 size_t maxValueLength) const;
    const nlohmann::json& Object(const char* name) const;  // an object member, {} when absent

    std::string FieldName(const char* name) const { return prefix + name; }

private:
    const nlohmann::json* Find(const char* name) const;

    const nlohmann::json& object;
    std::string prefix;
};

}  // namespace bs
