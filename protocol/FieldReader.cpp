#include "protocol/FieldReader.h"

#include <fmt/format.h>

namespace bs {

namespace {

// A static object, because Object() returns it by reference and the reference must outlive the
// call.
const nlohmann::json& EmptyObject() {
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

// Nesting depth of a JSON text, counted on the raw characters (strings skipped), so that a
// deeply nested body is refused before the parser builds it.
int NestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            deepest = std::max(deepest, ++depth);
        else if (c == '}' || c == ']')
            --depth;
    }
    return deepest;
}

const char* TypeName(const nlohmann::json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "true/false";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "text";
    if (v.is_array()) return "a list";
    return "an object";
}

}  // namespace

nlohmann::json FieldReader::ParseObject(std::string_view text) {
    if (text.empty()) throw ProtocolError("", "the request has no body; a JSON object was expected");
    // The JSON parser takes a NUL byte for the end of the text: "{}\0anything" must not pass.
    if (text.find('\0') != std::string_view::npos)
        throw ProtocolError("", "the request body is not valid JSON");
    if (NestingDepth(text) > maxDepth)
        throw ProtocolError("", fmt::format("the request nests deeper than {} levels", maxDepth));
    nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded()) throw ProtocolError("", "the request body is not valid JSON");
    if (!body.is_object()) throw ProtocolError("", "the request body must be a JSON object");
    return body;
}

// The reader keeps a reference to o, not a copy, so the JSON value must outlive the reader. The
// prefix goes in front of field names in errors, and stands alone as the name when o itself is not
// an object.
FieldReader::FieldReader(const nlohmann::json& o, std::string p) : object(o), prefix(std::move(p)) {
    if (!object.is_object()) throw ProtocolError(prefix, "must be a JSON object");
}

// A member set to null counts as absent, so null gives the default of an optional member and "is
// missing" for a required one. The pointer leads into the caller's JSON.
const nlohmann::json* FieldReader::Find(const char* name) const {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool FieldReader::Has(const char* name) const {
    return Find(name) != nullptr;
}

std::string FieldReader::String(const char* name, size_t maxLength, bool required,
                                std::string fallback) const {
    const auto* v = Find(name);
    if (!v) {
        if (required) throw ProtocolError(FieldName(name), "is missing");
        return fallback;
    }
    if (!v->is_string())
        throw ProtocolError(FieldName(name), fmt::format("must be text, not {}", TypeName(*v)));
    const auto& s = v->get_ref<const std::string&>();
    if (s.size() > maxLength)
        throw ProtocolError(FieldName(name), fmt::format("is longer than {} bytes", maxLength));
    return s;
}

bool FieldReader::Bool(const char* name, bool fallback) const {
    const auto* v = Find(name);
    if (!v) return fallback;
    if (!v->is_boolean())
        throw ProtocolError(FieldName(name), fmt::format("must be true or false, not {}", TypeName(*v)));
    return v->get<bool>();
}

int64_t FieldReader::Int(const char* name, int64_t min, int64_t max, std::optional<int64_t> fallback) const {
    const auto* v = Find(name);
    if (!v) {
        if (!fallback) throw ProtocolError(FieldName(name), "is missing");
        return *fallback;
    }
    int64_t out = 0;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            throw ProtocolError(FieldName(name), fmt::format("must be from {} to {}", min, max));
        out = v->get<int64_t>();
    } else if (v->is_number_float()) {
        throw ProtocolError(FieldName(name), "must be a whole number");
    } else {
        throw ProtocolError(FieldName(name), fmt::format("must be a whole number, not {}", TypeName(*v)));
    }
    if (out < min || out > max)
        throw ProtocolError(FieldName(name), fmt::format("must be from {} to {}", min, max));
    return out;
}

std::vector<std::string> FieldReader::StringList(const char* name, size_t maxCount, size_t maxLength) const {
    std::vector<std::string> out;
    const auto* v = Find(name);
    if (!v) return out;
    if (!v->is_array())
        throw ProtocolError(FieldName(name), fmt::format("must be a list of texts, not {}", TypeName(*v)));
    if (v->size() > maxCount)
        throw ProtocolError(FieldName(name), fmt::format("holds more than {} entries", maxCount));
    for (size_t i = 0; i < v->size(); ++i) {
        const auto& e = (*v)[i];
        std::string field = fmt::format("{}[{}]", FieldName(name), i);
        if (!e.is_string()) throw ProtocolError(field, fmt::format("must be text, not {}", TypeName(e)));
        if (e.get_ref<const std::string&>().size() > maxLength)
            throw ProtocolError(field, fmt::format("is longer than {} bytes", maxLength));
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::map<std::string, std::string> FieldReader::StringMap(const char* name, size_t maxCount,
                                                          size_t maxKeyLength, size_t maxValueLength) const {
    std::map<std::string, std::string> out;
    const auto* v = Find(name);
    if (!v) throw ProtocolError(FieldName(name), "is missing");
    if (!v->is_object())
        throw ProtocolError(FieldName(name), fmt::format("must be an object of texts, not {}", TypeName(*v)));
    if (v->size() > maxCount)
        throw ProtocolError(FieldName(name), fmt::format("holds more than {} entries", maxCount));
    for (const auto& [key, value] : v->items()) {
        std::string field = FieldName(name) + "." + key;
        if (key.empty()) throw ProtocolError(FieldName(name), "holds an empty key");
        if (key.size() > maxKeyLength)
            throw ProtocolError(field, fmt::format("key is longer than {} bytes", maxKeyLength));
        if (!value.is_string())
            throw ProtocolError(field, fmt::format("must be text, not {}", TypeName(value)));
        if (value.get_ref<const std::string&>().size() > maxValueLength)
            throw ProtocolError(field, fmt::format("is longer than {} bytes", maxValueLength));
        out[key] = value.get<std::string>();
    }
    return out;
}

const nlohmann::json& FieldReader::Object(const char* name) const {
    const auto* v = Find(name);
    if (!v) return EmptyObject();
    if (!v->is_object())
        throw ProtocolError(FieldName(name), fmt::format("must be an object, not {}", TypeName(*v)));
    return *v;
}

}  // namespace bs
