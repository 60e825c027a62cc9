#pragma once
#include <string>

namespace bs {

struct StoreSettings {
    std::string kind = "sqlite";  // or "postgres"
    std::string sqlitePath;       // the database file
    std::string postgresUrl;      // a libpq connection string
    std::string postgresSchema;   // optional: a schema of its own (created when missing)
    int postgresPool = 16;        // connections
    int readers = 16;             // SQLite read connections
    int batchLimit = 256;         // SQLite: writes grouped into one durable commit
};

}  // namespace bs
