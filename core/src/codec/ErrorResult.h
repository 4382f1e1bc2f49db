#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// Codes that the command layer puts into "error_code" besides the handlers' own -1.
namespace ErrorCode {
constexpr int32_t kFailed = -1;
constexpr int32_t kNotConfigured = -986;
constexpr int32_t kIconTooLarge = -987;
constexpr int32_t kRecursiveLocation = -988;
constexpr int32_t kException = -990;
constexpr int32_t kRestoreRejected = -991;
constexpr int32_t kKeyFileInvalid = -992;
constexpr int32_t kNoVaultConverted = -985;
constexpr int32_t kKeyFileUnreadable = -998;
constexpr int32_t kAttachmentUnreadable = -996;
constexpr int32_t kPrimaryFolder = -981;
constexpr int32_t kNameTaken = -999;
} // namespace ErrorCode

// The refusal every command handler answers with:
// {"error": message, "error_code": code, "success": false}.
nlohmann::json makeErrorResult(std::string message, int32_t code);

} // namespace Kelvra
