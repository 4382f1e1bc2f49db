#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Kelvra::Bridge {

// A fixed-size byte buffer for secrets: locked in memory where the system allows it and
// wiped before its memory is released. Its size never changes, so no unwiped copy is left behind.
class SecureBuffer {
public:
    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t size);
    SecureBuffer(const void* data, std::size_t size);
    ~SecureBuffer();
    SecureBuffer(SecureBuffer&& other) noexcept;
    SecureBuffer& operator=(SecureBuffer&& other) noexcept;
    SecureBuffer(const SecureBuffer&) = delete;
    SecureBuffer& operator=(const SecureBuffer&) = delete;

    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    const char* chars() const { return reinterpret_cast<const char*>(data_.get()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void release();

    std::unique_ptr<unsigned char[]> data_;
    std::size_t size_ = 0;
    bool locked_ = false;
};

// Overwrites the characters of a string that held a secret (its length stays).
void wipe(std::string& text);

} // namespace Kelvra::Bridge
