#pragma once

// Result texts of the hello helper: a code, ":" and a payload. The program reads 1xx as the
// answer to a key request (102 carries the key, 101 "UserCanceled" a cancelled prompt, others
// are errors), 2xx as the answer to a set-up (202 carries the new key), 3xx as a removed key,
// and 402 as this helper's public key, which always comes before a payload sealed with it.
// Payloads never contain "_": the program takes any text with one for a failure of the bridge.
namespace Kelvra::Bridge::HelloReplies {

inline constexpr const char* KeyError = "100";
inline constexpr const char* KeyCancelled = "101:UserCanceled";
inline constexpr const char* KeyUnlocked = "102";
inline constexpr const char* SetupError = "200";
inline constexpr const char* SetupCancelled = "201:UserCanceled";
inline constexpr const char* SetupDone = "202";
inline constexpr const char* Deleted = "300:Deleted";
inline constexpr const char* NothingToDelete = "301:NotFound";
inline constexpr const char* DeleteFailed = "302:Failed";
inline constexpr const char* HelperPublicKey = "402";

} // namespace Kelvra::Bridge::HelloReplies
