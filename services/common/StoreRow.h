#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services/common/StoreValue.h"

namespace bs {

// One result row. PostgreSQL answers every column as text, so Int() reads text as well.
class StoreRow {
public:
    std::vector<StoreValue> columns;

    bool IsNull(size_t i) const { return columns.at(i).kind == StoreValue::Kind::Null; }
    int64_t Int(size_t i) const;
    std::string Text(size_t i) const;
};

}  // namespace bs
