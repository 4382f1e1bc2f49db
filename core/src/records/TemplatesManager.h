#pragma once

#include <string>

struct sqlite3;

namespace Kelvra {

// The vault's custom templates and categories (tables template and category)
// on the vault's borrowed connection.
class TemplatesManager {
public:
    explicit TemplatesManager(sqlite3* connection);

    bool createTables();
    const std::string& lastError() const { return lastError_; }

private:
    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
