#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// Replies shared by the command entry and the vault dispatcher.
namespace CommandText {
constexpr const char* kNotConfigured = "Kelvra Core is not configured. Please config first.";
constexpr const char* kConfigFailed = "Error in core configuration.";
constexpr const char* kNotOpened = "App is not opened. Current State:";
constexpr const char* kVaultNotOpened = "Vault is not opened. Open or Create vault first.";
constexpr const char* kPrimaryNotFound = "Primary Vault not found.";
constexpr const char* kPrimaryNotOpened = "Primary Vault is not opened.";
constexpr const char* kOpenFailed = "Error in opening vault with the given credentials.";
constexpr const char* kKeyFileError = "Error in Keyfile.";
} // namespace CommandText

// -1 "Unknown Value:'<action>' for key -action- for type =<type>=.": an action
// of a family that nothing here answers.
nlohmann::json makeUnknownActionResult(const std::string& action, const std::string& type);

} // namespace Kelvra
