#pragma once

#include <memory>
#include <string>

struct sqlite3;

namespace Kelvra {
namespace db {

struct ConnectionCloser {
    void operator()(sqlite3* connection) const;
};
// An owned database connection, closed when the owner lets go of it.
using ConnectionPtr = std::unique_ptr<sqlite3, ConnectionCloser>;

// Opens the file for reading and writing, creating it only when `create` is
// set; null with the reason in `error` on failure.
ConnectionPtr openConnection(const std::string& path, std::string* error = nullptr, bool create = true);
// Closes now and reports SQLite's result code (0 on success).
int closeConnection(ConnectionPtr& connection);

} // namespace db
} // namespace Kelvra
