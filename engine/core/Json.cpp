/*
 * Parses JSON text with nlohmann::json and offers tolerant, typed reads of it. Parse puts the
 * document on the heap, and each node holds a shared pointer to it plus a raw pointer to one value
 * inside, so walking down with Member and Element copies no JSON. A null value pointer means
 * invalid; the readers test for it or for the kind first, which is what lets lookups be chained
 * without checks in between.
 */
#include "engine/core/Json.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace bs {

namespace {

// Both limits are exact in long double, so the comparison does not round. NaN fails it.
bool InIntRange(long double v) {
    return v >= static_cast<long double>(INT_MIN) && v <= static_cast<long double>(INT_MAX);
}

int IntFromText(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // from_chars takes a minus sign but not a plus sign.
    if (!text.empty() && text.front() == '+') {
        // Without this check "+-5" would read as -5, because from_chars accepts the minus that
        // follows.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;
    }
    if (text.empty()) return 0;
    int result = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result, 10);
    // The whole text must be used up: "12abc" stops at the "a" and gives 0. A number too large for
    // int reports an error and gives 0 too.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return result;
}

}  // namespace

JsonNode JsonNode::Parse(std::string_view text) {
    JsonNode node;
    try {
        auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(text.begin(), text.end()));
        // Points into the heap object, whose address stays the same when the shared pointer is
        // moved on the next line.
        node.value = parsed.get();
        node.document = std::move(parsed);
    } catch (const nlohmann::json::parse_error& e) {
        // what() reads "[json.exception.parse_error.101] parse error at line 1, column 5: ...".
        std::string_view reason = e.what();
        if (const size_t cut = reason.find("] ");
            !reason.empty() && reason.front() == '[' && cut != reason.npos)
            reason.remove_prefix(cut + 2);
        node.error = fmt::format("not valid JSON: {}", reason);
    } catch (const std::exception& e) {
        // Catches failures that are not syntax errors, such as a number like 1e999 that overflows
        // a double.
        node.error = fmt::format("not valid JSON: {}", e.what());
    }
    return node;
}

bool JsonNode::IsObject() const {
    return value && value->is_object();
}
bool JsonNode::IsArray() const {
    return value && value->is_array();
}
bool JsonNode::IsString() const {
    return value && value->is_string();
}
bool JsonNode::IsNumber() const {
    return value && value->is_number();
}
bool JsonNode::IsNull() const {
    return value && value->is_null();
}

// The result starts with an empty Error(), so the reason for a failed parse can be read only from
// the node Parse returned.
JsonNode JsonNode::Member(std::string_view key) const {
    JsonNode node;
    if (!IsObject()) return node;
    // Searching the underlying map directly makes an absent key a plain end() rather than an
    // exception.
    const auto& object = value->get_ref<const nlohmann::json::object_t&>();
    const auto it = object.find(key);
    if (it == object.end()) return node;
    node.document = document;
    node.value = &it->second;
    return node;
}

JsonNode JsonNode::Element(size_t index) const {
    JsonNode node;
    // A negative index converted to size_t becomes huge and is caught here as out of range.
    if (!IsArray() || index >= value->size()) return node;
    node.document = document;
    node.value = &(*value)[index];
    return node;
}

int JsonNode::Count() const {
    if (!IsArray()) return 0;
    const size_t n = value->size();
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

std::string JsonNode::AsText() const {
    if (!value) return {};
    switch (value->type()) {
        case nlohmann::json::value_t::string:
            return value->get_ref<const std::string&>();
        case nlohmann::json::value_t::number_integer:
            return fmt::format("{}", value->get<int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return fmt::format("{}", value->get<uint64_t>());
        case nlohmann::json::value_t::number_float:
            // The library's own output keeps a real number recognisable: 1.0 gives "1.0", not "1".
            return value->dump();
        default:
            return {};
    }
}

int JsonNode::AsInt() const {
    if (!value) return 0;
    switch (value->type()) {
        case nlohmann::json::value_t::number_integer: {
            const int64_t v = value->get<int64_t>();
            return (v >= INT_MIN && v <= INT_MAX) ? static_cast<int>(v) : 0;
        }
        case nlohmann::json::value_t::number_unsigned: {
            const uint64_t v = value->get<uint64_t>();
            // The parser stores non-negative integers as unsigned, so ordinary ids come through
            // here. 3000000000 is above INT_MAX and reads as 0.
            return v <= static_cast<uint64_t>(INT_MAX) ? static_cast<int>(v) : 0;
        }
        case nlohmann::json::value_t::number_float: {
            // Truncated before the range check, so 2147483647.9 still gives 2147483647, and -3.7
            // gives -3. Casting an out-of-range double to int would be undefined.
            const double v = std::trunc(value->get<double>());
            return (std::isfinite(v) && InIntRange(v)) ? static_cast<int>(v) : 0;
        }
        case nlohmann::json::value_t::string:
            return IntFromText(value->get_ref<const std::string&>());
        default:
            return 0;
    }
}

std::string JsonNode::Dump() const {
    if (!value) return {};
    // Replace invalid UTF-8 rather than throw: Dump is for logs.
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bs
