#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ImportHelper {

// An attachment travels base64-encoded inside the one document line; these
// bound what one export can make the program hold.
constexpr size_t kMaxAttachmentBytes = 64ull << 20;
constexpr size_t kMaxAttachmentTotalBytes = 128ull << 20;

// Counts the attachment bytes one import writes and refuses more than the
// total limit.
class AttachmentBudget {
public:
    explicit AttachmentBudget(size_t total = kMaxAttachmentTotalBytes) : m_left(total), m_total(total) {}
    // Throws ImportFailure when `bytes` no longer fit.
    void charge(size_t bytes);

private:
    size_t m_left;
    size_t m_total;
};

// {"compressed": false, "data": base64, "format": "base64", "kind", "name"}.
nlohmann::json attachmentRecord(const std::string& name, std::string_view content);
// The same with the content already encoded and its kind known.
nlohmann::json attachmentRecord(const std::string& name, std::string base64, std::string kind);

} // namespace ImportHelper
