#pragma once

#include <string>

struct sqlite3;

namespace Kelvra {
namespace db {

// A write transaction that rolls back unless commit() succeeded, so a write
// of several statements is stored whole or not at all.
class Transaction {
public:
    explicit Transaction(sqlite3* connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when BEGIN failed; nothing may be written then.
    bool active() const { return active_; }
    // Commits; on failure the transaction is rolled back and the reason kept.
    bool commit();
    void rollback();
    const std::string& error() const { return error_; }

private:
    sqlite3* connection_;
    bool active_ = false;
    bool nested_ = false;
    std::string error_;
};

} // namespace db
} // namespace Kelvra
