#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bs {

// A parameter or column value of the store: null, a 64-bit integer or text.
class StoreValue {
public:
    enum class Kind { Null, Int, Text };

    StoreValue() = default;
    StoreValue(int v) : kind(Kind::Int), i(v) {}
    StoreValue(int64_t v) : kind(Kind::Int), i(v) {}
    StoreValue(std::string v) : kind(Kind::Text), s(std::move(v)) {}
    StoreValue(std::string_view v) : kind(Kind::Text), s(v) {}
    StoreValue(const char* v) : kind(Kind::Text), s(v) {}

    Kind kind = Kind::Null;
    int64_t i = 0;
    std::string s;
};

}  // namespace bs
