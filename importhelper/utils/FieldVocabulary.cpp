/*
 * Holds the source labels that stand for each field type, as a table grouped by type and as a copy
 * sorted for searching. Both lists are built on first use and then shared, so the returned
 * references stay valid for the rest of the run. The sorted list is derived from the table, so a
 * new label has to be added in one place only.
 */
#include "utils/FieldVocabulary.h"

#include <algorithm>

namespace ImportHelper {

namespace {

// Labels are kept exactly as written, including case and leading blanks: " totp" and "totp" are
// separate entries.
std::vector<Synonym> buildSynonyms()
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> byType = {
        {"password",
         {"Password", "disk_password", "password", "admin_console_password", "pop_password", "smtp_password",
          "wireless_password", "concealed", "pass"}},
        {"pin", {"telephonePin"}},
        {"numeric", {"accountNo", "issuenumber", "number", "order_total", "pop_port", "smtp_port"}},
        {"date", {"date", "birthdate", "issue_date", "member_since", "order_date", "year"}},
        {"email", {"email", "reg_email", "support_email", "e-mail"}},
        {"url",
         {"web", "admin_console_url", "download_link", "provider_website", "support_contact_url", "url",
          "publisher_website", "website", "Web Site", "uri", "link", "domain"}},
        {"phone",
         {"phone", "mobile", "busphone", "customer_service_phone", "defphone", "homephone", "cellphone",
          "reservations_phone", "freephone", "intl", "local", "branchPhone", "support_contact_phone", "tel"}},
        {"note", {"note", "Notes"}},
        {"username", {"username", "admin_console_username", "login", "userid", "auth", "session_key", "user id"}},
        {"section", {"section"}},
        {"totp",
         {"totp", " totp", " one-time password", "one-time password", "one_time_password", "one time password"}},
        {"ccName", {"cardholder", "cardholder name", "name on card"}},
        {"ccNumber", {"ccnum", "card number"}},
        {"ccCvc", {"cvc", "cvv"}},
        {"ccPin", {"pin", "card pin"}},
        {"ccExpiry", {"expiry_date", "expiry", "expires", "expiration date"}},
        {"ccBankname", {"bankname", "bank name", "bank"}},
        {"ccTxnpassword", {"transection password"}},
        {"ccType", {"card type", "type"}},
        {"ccValidfrom", {"valid_from", "validFrom", "valid from"}},
    };
    std::vector<Synonym> synonyms;
    // Turns the grouped form into one label and type pair per entry, keeping the order in which
    // they are written.
    for (const auto& [type, labels] : byType) {
        for (const auto& label : labels)
            synonyms.push_back({label, type});
    }
    return synonyms;
}

} // namespace

const std::vector<Synonym>& synonymTable()
{
    static const std::vector<Synonym> table = buildSynonyms();
    return table;
}

const std::vector<Synonym>& synonymSearchOrder()
{
    static const std::vector<Synonym> ordered = [] {
        std::vector<Synonym> copy = synonymTable();
        // Length comes first so that "card number" is tried before "number", which it contains,
        // and gives ccNumber instead of numeric. std::sort does not keep the order of equal
        // elements, so the byte comparison fixes the order among labels of one length.
        std::sort(copy.begin(), copy.end(), [](const Synonym& a, const Synonym& b) {
            if (a.label.size() != b.label.size())
                return a.label.size() > b.label.size();
            return a.label < b.label;
        });
        return copy;
    }();
    return ordered;
}

} // namespace ImportHelper
