#include "db/Transaction.h"

#include "db/Statement.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {
namespace db {

namespace {
constexpr const char* kSavepoint = "kelvra_nested";
}

Transaction::Transaction(sqlite3* connection) : connection_(connection)
{
    if (!connection_) {
        error_ = "no database connection";
        return;
    }
    // Inside a caller's transaction a savepoint gives the same all-or-nothing
    // behaviour without the error of a nested BEGIN.
    nested_ = sqlite3_get_autocommit(connection_) == 0;
    active_ = nested_ ? exec(connection_, std::string("SAVEPOINT ") + kSavepoint, &error_)
                      : exec(connection_, "BEGIN TRANSACTION", &error_);
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit()
{
    if (!active_)
        return false;
    const bool ok = nested_ ? exec(connection_, std::string("RELEASE ") + kSavepoint, &error_)
                            : exec(connection_, "COMMIT", &error_);
    if (!ok) {
        rollback();
        return false;
    }
    active_ = false;
    return true;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    if (nested_) {
        exec(connection_, std::string("ROLLBACK TO ") + kSavepoint);
        exec(connection_, std::string("RELEASE ") + kSavepoint);
        return;
    }
    // A failed statement may already have ended the transaction (SQLITE_FULL,
    // for instance); the ROLLBACK then fails harmlessly.
    if (sqlite3_get_autocommit(connection_) == 0)
        exec(connection_, "ROLLBACK");
}

} // namespace db
} // namespace Kelvra
