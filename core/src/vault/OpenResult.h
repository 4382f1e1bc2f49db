#pragma once

namespace Kelvra {

// Result of opening a vault database; callers compare the plain integers.
namespace OpenResult {
constexpr int Failed = 0;       // not opened, not keyed (wrong key), or not probed
constexpr int OlderVersion = 1; // a vault database of a version below 6
constexpr int NewerVersion = 2; // a vault database of a version above 6
constexpr int Ready = 3;        // a vault database of the current version
constexpr int NotAVault = 4;    // no Identity row 1, or another signature
constexpr int NoDatabase = 5;   // no database file, or no key could be derived
} // namespace OpenResult

} // namespace Kelvra
