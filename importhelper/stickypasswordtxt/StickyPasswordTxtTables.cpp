/*
 * Supplies the table that the text importer reads in two ways. fields() looks up a trimmed label
 * by exact match to give a field its uid, while checkCardType() searches the whole block for each
 * label as a substring and picks the kind with the most hits. A label added here for its uid
 * therefore also shifts how blocks without a section kind are sorted.
 */
#include "stickypasswordtxt/StickyPasswordTxt.h"

namespace ImportHelper {

// Block kind -> template; the labels give field uids and are the key words
// that type a block found after its section's first one.
const TemplateTable& StickyPasswordTxt::templateTable()
{
    // Row names have to equal the kind constants in StickyPasswordTxt.cpp. Without its row an
    // identity, card or bank block makes parseIdentity() throw, while a login would merely lose
    // its uids. Alternative spellings share a uid, but each counts as a hit: a block with "Bank
    // name:" and "SWIFT Code:" scores three for BankAccount, since "SWIFT" matches too. "Account
    // name" and "Description" are not in the Login row because loginCards() takes them out as
    // title and note before fields() runs.
    static const TemplateTable table = {
        {"Login",
         {"login.default", std::nullopt,
          {{"Login", "10"}, {"Password", "11"}, {"E-mail", "12"}, {"Link", "13"}, {"TOTP", "102"}}}},
        {"Identity",
         {"identity.default", std::nullopt,
          {{"Initial", "129"},        {"Title", "129"},          {"First name", "130"},
           {"Middle name", "131"},    {"Last name", "132"},      {"Gender", "133"},
           {"Birth date", "134"},     {"Work", "135"},           {"Occupation", "136"},
           {"Company name", "137"},   {"Department", "138"},     {"Job title", "139"},
           {"Job Title", "139"},      {"Work phone", "140"},     {"Address Line 1", "142"},
           {"Street", "143"},         {"City", "144"},           {"State", "145"},
           {"Country", "146"},        {"ZIP or postal code", "147"}, {"Contact", "148"},
           {"Mobile phone", "149"},   {"Phone cell", "150"},     {"Home phone", "151"},
           {"Social", "152"},         {"Twitter", "153"},        {"Facebook", "154"},
           {"LinkedIn", "155"},       {"Skype Name", "156"},     {"Instagram", "157"},
           {"Yahoo ID", "158"},       {"MSN ID", "159"},         {"ICQ Number", "160"},
           {"AIM", "161"},            {"Additional details", "162"}, {"Website", "163"},
           {"Username", "164"},       {"Email", "165"},          {"E-mail", "165"},
           {"Security question", "166"}, {"Security Answer", "167"}, {"Signature", "168"},
           {"Social Security Number", "212"}, {"Organization", "213"}}}},
        {"CreditCard",
         {"creditcard.default", std::nullopt,
          {{"Card holder name", "0"},      {"Card number", "1"},       {"CVC", "2"},
           {"Security code (CVC/CVV)", "2"}, {"PIN code", "3"},        {"Expiration date", "4"},
           {"Issuing bank", "6"},          {"Issued on", "7"},         {"Customer service phone", "8"},
           {"Transaction password", "9"},  {"Credit limit", "10"},     {"Withdrawal limit", "11"},
           {"Interest rate", "12"},        {"Website", "14"},          {"Username", "15"},
           {"Login password", "16"},       {"Card type", "17"},        {"Valid from", "18"},
           {"Internet banking", "103"},    {"Additional details", "104"}}}},
        {"BankAccount",
         {"finance.bankaccount", std::nullopt,
          {{"Account owner", "0"},       {"Account type", "1"},       {"Account number", "2"},
           {"Bank name", "4"},           {"Routing number", "5"},     {"Bank branch", "6"},
           {"Branch code", "7"},         {"SWIFT Code", "8"},         {"SWIFT", "8"},
           {"IBAN", "9"},                {"Debit card number", "11"}, {"Bank PIN code", "12"},
           {"Expiry date", "13"},        {"CVV", "14"},               {"Customer id", "16"},
           {"Website", "17"},            {"Username", "18"},          {"Login password", "19"},
           {"Transaction password", "20"}, {"Helpline", "22"},        {"T-PIN", "23"},
           {"Bank address", "24"},       {"Bank phone", "25"},        {" Card type", "26"},
           {"Withdrawal limit", "27"},   {"Internet banking", "105"}, {"Registered phone", "106"},
           {"Branch details", "107"},    {"Linked card", "108"},      {"Additional details", "109"},
           {"IFSC code", "169"}}}},
    };
    // There is no "Note" row: card() sends that kind to secureMemo(), which sets its own template,
    // and checkCardType() falls back to it when no label here occurs in the block.
    return table;
}

}  // namespace ImportHelper
