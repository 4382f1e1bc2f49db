#pragma once

#include <array>
#include <map>
#include <string>

namespace Kelvra {

// The closed vocabulary of item field types; the order is part of the definition.
extern const std::array<const char*, 23> ItemFieldTypes;

// The former generation stored a type as a number; its position in this list.
extern const std::array<const char*, 12> LegacyFieldTypes;

// Former credit-card field keys to current types.
const std::map<std::string, std::string>& LegacyCardFieldTypes();

// Exact, case-sensitive membership in ItemFieldTypes.
bool isItemFieldType(const std::string& type);

// Password types end in "password" ("password", "ccTxnpassword" and any stored
// type with that ending): their values are encrypted and audited.
bool isPasswordFieldType(const std::string& type);

// The type of a former type number, or "" when the number names none.
std::string legacyFieldType(int number);

// The current type of a former card field key; other texts come back unchanged.
std::string legacyCardFieldType(const std::string& key);

} // namespace Kelvra
