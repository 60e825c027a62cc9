/*
 * Reads one column as a number or as text, converting when the store delivered the other kind.
 */
#include "services/common/StoreRow.h"

#include <charconv>

#include "services/common/StoreError.h"

namespace bs {

int64_t StoreRow::Int(size_t i) const {
    const auto& v = columns.at(i);
    if (v.kind == StoreValue::Kind::Int) return v.i;
    // Null reads as 0, so only IsNull tells the two apart.
    if (v.kind == StoreValue::Kind::Null) return 0;
    int64_t out = 0;
    auto [p, ec] = std::from_chars(v.s.data(), v.s.data() + v.s.size(), out);
    // The whole text must be a number: "42" gives 42, "42x" and "" throw.
    if (ec != std::errc() || p != v.s.data() + v.s.size())
        throw StoreError(StoreError::Kind::Other, "a number column holds \"" + v.s + "\"");
    return out;
}

std::string StoreRow::Text(size_t i) const {
    const auto& v = columns.at(i);
    if (v.kind == StoreValue::Kind::Int) return std::to_string(v.i);
    return v.s;
}

}  // namespace bs
