#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "services/common/StoreRow.h"
#include "services/common/StoreValue.h"

namespace bs {

// Statements inside one transaction. SQL is written once for both stores: parameters are
// $1, $2, ... and only what SQLite and PostgreSQL share is used (ON CONFLICT, RETURNING).
class StoreTx {
public:
    virtual ~StoreTx() = default;
    using Params = std::initializer_list<StoreValue>;

    virtual std::vector<StoreRow> Query(std::string_view sql, Params params = {}) = 0;
    // Rows changed.
    virtual int64_t Exec(std::string_view sql, Params params = {}) = 0;
    // Several statements without parameters (migrations).
    virtual void Script(std::string_view sql) = 0;

    std::optional<StoreRow> QueryOne(std::string_view sql, Params params = {}) {
        auto rows = Query(sql, params);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
};

}  // namespace bs
