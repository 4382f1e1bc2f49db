#pragma once

#include <string>

namespace Kelvra {

// Remembers, beside a vault database, the file that last passed the full
// check, so that an open finding it unchanged can skip the check, which reads
// and decrypts every page. Any write since, ours included, makes the next open
// check again. The fingerprint covers the file's identity, size, times and
// its first page (kept whole), which SQLite rewrites with a fresh IV on every
// committed change.
class SoundFileRecord {
public:
    explicit SoundFileRecord(std::string databasePath);

    // The file as it is now; empty when it cannot be read.
    std::string fingerprint() const;
    // True when the record names the file as it is now.
    bool matches() const;
    // Records the file when it is still the one fingerprinted before the
    // check (not replaced or written while it ran); else clears the record.
    void storeIfUnchanged(const std::string& checked) const;
    void clear() const;

    std::string recordPath() const { return databasePath_ + "-checked"; }

private:
    std::string databasePath_;
};

} // namespace Kelvra
