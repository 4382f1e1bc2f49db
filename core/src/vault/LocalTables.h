#pragma once

struct sqlite3;

namespace Kelvra {

// Writes the rows that are this device's own (the password generator's history, the vault's
// preferences, the stored credentials of other vaults) from `live` into `copy`, replacing the
// copy's. The merge never carries them, so the live database holds their latest state, rows
// written while a merge ran included. One transaction on `copy`: all or nothing.
bool copyLocalTables(sqlite3* live, sqlite3* copy);

} // namespace Kelvra
