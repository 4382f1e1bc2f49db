#pragma once

#include <string>

namespace Kelvra {

// Remembers, beside a vault database, that the file was last seen sound: by
// a full check, or when this program closed it cleanly. An open that finds
// the file unchanged since then skips the check, which reads and decrypts
// every page. The fingerprint covers the file's identity, size, times and its
// first page (kept whole), which SQLite rewrites with a fresh IV on every committed change.
class SoundFileRecord {
public:
    explicit SoundFileRecord(std::string databasePath);

    // True when the record names the file as it is now.
    bool matches() const;
    // Records the file as it is now; false when it cannot be.
    bool store() const;
    void clear() const;
    // Device and inode of the file now, for telling whether the path still names the file opened.
    std::string identity() const;

    std::string recordPath() const { return databasePath_ + "-checked"; }

private:
    std::string fingerprint() const;

    std::string databasePath_;
};

} // namespace Kelvra
