#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <QMetaType>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// JSON whose texts and containers live in wiped, locked memory: the browser
// channel's requests and answers carry passwords and PINs.
using SecureJson = nlohmann::basic_json<std::map, std::vector, Kelvra::SecureString, bool, std::int64_t, std::uint64_t,
                                        double, Kelvra::secure_allocator>;

namespace SecureJsonText {
// Throws nlohmann's parse error on text that is not JSON.
SecureJson parse(const std::string& text);
// Compact; invalid UTF-8 is replaced, never thrown on.
std::string dump(const SecureJson& value);
// The text of `key` in an object; empty when missing or not a text.
QString text(const SecureJson& object, const char* key);
} // namespace SecureJsonText

Q_DECLARE_METATYPE(SecureJson)
