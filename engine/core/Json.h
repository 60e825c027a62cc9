#pragma once
#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace bs {

// The game's JSON reader: a read-only view of one value of a parsed document. Reads are
// tolerant and nothing here throws: a missing member, an index past the end or a value of the
// wrong kind gives an invalid node, and an invalid node reads as empty text, 0 and no elements.
//
//   JsonNode doc = JsonNode::Parse(text);
//   for (int i = 0; i < doc["list"].Count(); ++i) {
//       std::string id = doc["list"][i]["id"].AsText();
//       int owned = doc["list"][i]["isOwned"].AsInt();   // 1 and "1" both read as 1
//   }
//
// A node shares ownership of its document, so it stays usable after the root is gone.
class JsonNode {
public:
    JsonNode() = default;  // invalid

    // An invalid node on a parse failure, with the reason in Error().
    static JsonNode Parse(std::string_view text);

    bool IsValid() const { return value != nullptr; }
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    bool IsNull() const;
    // Why Parse failed (with line and column); empty otherwise.
    const std::string& Error() const { return error; }

    // The member named key of an object; invalid when absent or when this is not an object.
    JsonNode Member(std::string_view key) const;
    JsonNode operator[](std::string_view key) const { return Member(key); }
    // Element i of an array; invalid when out of range or when this is not an array.
    JsonNode Element(size_t index) const;
    JsonNode operator[](size_t index) const { return Element(index); }
    // The number of elements of an array; 0 for anything else (objects included).
    int Count() const;

    // A string as it is; a number as its decimal text (12 -> "12", 1.5 -> "1.5"), since the
    // catalogs read ids and names as text even when written as numbers; "" for anything else.
    std::string AsText() const;
    // An integer number as it is; a real number truncated toward zero; a string holding a whole
    // decimal integer ("12", "-3", " +7 ") as that integer; 0 for anything else, including
    // values outside the 32-bit range, "12abc", "1.5" as text, booleans and null.
    int AsInt() const;

    // The value written back as compact JSON; "" when invalid.
    std::string Dump() const;

private:
    std::shared_ptr<const nlohmann::json> document;
    const nlohmann::json* value = nullptr;
    std::string error;
};

}  // namespace bs
