/*
 * Gives a POSIX descriptor one owner at a time, with moves handing the number over through release
 * and reset closing the old one first.
 */
#pragma once

#include <unistd.h>

namespace Kelvra {

// An owned POSIX file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    // The caller must close what it gets; this object then holds -1 and closes nothing.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // `fd` must not be the descriptor already held, which would be closed and then stored.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

} // namespace Kelvra
