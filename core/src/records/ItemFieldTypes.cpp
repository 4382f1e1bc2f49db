/*
 * Holds the tables of current and former field types and answers look-ups on them, turning former
 * numbers and card keys into type texts.
 */
#include "records/ItemFieldTypes.h"

namespace Kelvra {

// Keep the size equal to the number of entries: too few would leave null pointers, which
// isItemFieldType cannot compare.
const std::array<const char*, 23> ItemFieldTypes = {
    "text",     "password",  "pin",        "numeric", "date",          "email",      "url",         "phone",
    "section",  "multiline", "apppackage", "none",    "username",      "totp",       "ccName",      "ccType",
    "ccNumber", "ccCvc",     "ccExpiry",   "ccPin",   "ccTxnpassword", "ccBankname", "ccValidfrom",
};

// The position is the stored number: 0 is "text", 8 is "separator". Moving an entry changes what
// old data means.
const std::array<const char*, 12> LegacyFieldTypes = {
    "text", "password", "pin", "numeric", "date", "email", "url", "phone", "separator", "note", "none", "username",
};

const std::map<std::string, std::string>& LegacyCardFieldTypes()
{
    static const std::map<std::string, std::string> table = {
        {"card_cvc", "ccCvc"},
        {"card_number", "ccNumber"},
        {"expiry_date", "ccExpiry"},
        {"cardholder_name", "ccName"},
        {"cardtype_options", "ccType"},
        {"card_pin", "ccPin"},
        {"txn_password", "ccTxnpassword"},
        {"bank_name", "ccBankname"},
    };
    return table;
}

bool isItemFieldType(const std::string& type)
{
    for (const char* t : ItemFieldTypes)
        if (type == t)
            return true;
    return false;
}

// The size test comes first because the subtraction would wrap for shorter texts. For
// "ccTxnpassword" the comparison starts at 13 - 8 = 5.
bool isPasswordFieldType(const std::string& type)
{
    static const std::string suffix = "password";
    return type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string legacyFieldType(int number)
{
    if (number < 0 || number >= static_cast<int>(LegacyFieldTypes.size()))
        return {};
    return LegacyFieldTypes[static_cast<size_t>(number)];
}

std::string legacyCardFieldType(const std::string& key)
{
    const auto& table = LegacyCardFieldTypes();
    auto it = table.find(key);
    return it == table.end() ? key : it->second;
}

} // namespace Kelvra
