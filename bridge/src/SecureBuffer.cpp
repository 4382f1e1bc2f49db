/*
 * Owns zero-initialized heap bytes, tries to keep them out of swap, and wipes them in release(),
 * which the destructor and move assignment share. Size zero allocates and locks nothing.
 */
#include "SecureBuffer.h"

#include <cstring>
#include <string.h>
#include <sys/mman.h>

namespace Kelvra::Bridge {

SecureBuffer::SecureBuffer(std::size_t size) : data_(size ? new unsigned char[size]() : nullptr), size_(size)
{
    // A refusal (RLIMIT_MEMLOCK) is tolerated: the buffer is still wiped.
    if (size_)
        locked_ = mlock(data_.get(), size_) == 0;
}

SecureBuffer::SecureBuffer(const void* data, std::size_t size) : SecureBuffer(size)
{
    if (size_)
        std::memcpy(data_.get(), data, size_);
}

SecureBuffer::~SecureBuffer() { release(); }

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), locked_(other.locked_)
{
    // The moved unique_ptr is null by itself, but the plain members must be reset for the source
    // to read as empty.
    other.size_ = 0;
    other.locked_ = false;
}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept
{
    if (this != &other) {
        // Assigning data_ directly would free the old secret unwiped.
        release();
        data_ = std::move(other.data_);
        size_ = other.size_;
        locked_ = other.locked_;
        other.size_ = 0;
        other.locked_ = false;
    }
    return *this;
}

void SecureBuffer::release()
{
    if (data_) {
        // Wiping comes before unlocking, so the secret cannot be swapped out in between.
        explicit_bzero(data_.get(), size_);
        if (locked_)
            munlock(data_.get(), size_);
    }
    data_.reset();
    size_ = 0;
    locked_ = false;
}

void wipe(std::string& text)
{
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
}

} // namespace Kelvra::Bridge
