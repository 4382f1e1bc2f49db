#pragma once

#include "utils/FileDescriptor.h"

#include <cstddef>
#include <string>

namespace Kelvra {

// Writes a file under a temporary name in the target's directory and renames it over the target
// on commit, so the target is either its old self or the complete new content, never a torn mix.
// The temporary file is removed again unless committed. A new file gets mode 0600, a replaced
// file keeps its mode.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_.isValid(); }
    bool write(const void* data, std::size_t size);
    // Flushes to disk and renames over the target; false leaves the target untouched.
    bool commit();

private:
    std::string target_;
    std::string tempPath_;
    FileDescriptor fd_;
    bool failed_ = false;
    bool committed_ = false;
};

} // namespace Kelvra
