/*
 * Guesses which template suits a record from its field labels, and a field's type from its value.
 * DetectTemplate runs the lower-cased labels against a fixed list of keyword rules; the first rule
 * with enough hits decides, and a record that meets none falls to a miscellaneous template. The
 * generic table answers a different question: which field uid a given label has within a template.
 * The rules and the table are each built once, on first use, and are read-only afterwards.
 */
#include "utils/TemplateDetection.h"

#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <cstdint>

namespace ImportHelper {

namespace {

// One detection rule: the keywords to look for, and the template uid and category, in that order,
// to return when enough of them are found.
struct TemplateRule {
    std::vector<std::string> Fields;
    std::pair<std::string, std::string> Template;
    // How many of the keywords in Fields must occur; it is not a text length.
    size_t MinLen;
};

const std::vector<TemplateRule>& detectionRules()
{
    // Order decides when a record meets several rules: email, url and website satisfy both the
    // login and the licence rule, and login wins by standing first. Keywords must be lower case,
    // because the text they are sought in has been lower-cased.
    static const std::vector<TemplateRule> rules = {
        {{"pin", "expir", "expiry date", "cvv", "cvc", "number", "cardholder"},
         {"creditcard.default", "creditcard"},
         4},
        {{"bank", "account", "swift", "iban"}, {"finance.bankaccount", "finance"}, 4},
        {{"username", "login", "email", "password", "url", "website"}, {"login.default", "login"}, 3},
        {{"email", "key", "url", "website"}, {"license.software", "license"}, 3},
        {{"number", "name", "birth", "issue", "expir", "nation"}, {"travel.passport", "travel"}, 4},
    };
    return rules;
}

// Accepts an optional sign followed by digits alone, within the signed 32-bit range. Leading zeros
// pass; empty text, a lone sign and surrounding white space do not.
bool isDecimalInt32(std::string_view value)
{
    size_t at = 0;
    if (!value.empty() && (value[0] == '+' || value[0] == '-'))
        at = 1;
    if (at >= value.size())
        return false;
    int64_t magnitude = 0;
    for (size_t i = at; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
        magnitude = magnitude * 10 + (value[i] - '0');
        // Stopping as soon as the value passes 2147483648 keeps the 64-bit accumulator from
        // overflowing on long digit strings. That number itself is let through here because it is
        // valid after a minus sign.
        if (magnitude > 2147483648LL)
            return false;
    }
    // The negative side of the range reaches one further, so "-2147483648" passes and "2147483648"
    // fails.
    return value[0] == '-' || magnitude <= 2147483647LL;
}

// Turns lists of uid and labels into a map from label to uid: {"2", {"cvv", "cvc"}} becomes cvv ->
// 2 and cvc -> 2. A label listed under two uids would keep the later one. The title stays unset.
TemplateEntry entry(const std::string& templateUid,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& uids)
{
    TemplateEntry result;
    result.templateUid = templateUid;
    for (const auto& [uid, labels] : uids) {
        for (const auto& label : labels)
            result.fields[label] = uid;
    }
    return result;
}

TemplateTable buildGenericTable()
{
    // A uid has meaning only together with its templateUid: "number" is uid 1 on a credit card but
    // uid 2 on a bank account.
    const TemplateEntry card = entry("creditcard.default", {{"0", {"cardholder", "owner", "holder"}},
                                                            {"1", {"number"}},
                                                            {"2", {"cvv", "cvc"}},
                                                            {"3", {"pin"}},
                                                            {"4", {"expiry date", "expiry", "expires"}},
                                                            {"6", {"bank", "bank name"}},
                                                            {"8", {"phone"}},
                                                            {"10", {"creditLimit"}},
                                                            {"11", {"cash limit", "limit"}},
                                                            {"12", {"interest"}},
                                                            {"14", {"website", "url"}},
                                                            {"16", {"password"}},
                                                            {"17", {"type"}},
                                                            {"18", {"valid from"}}});
    // Map keys are case-sensitive, so the two spellings of TOTP are separate keys for the same
    // field.
    const TemplateEntry login = entry("login.default", {{"10", {"username", "login"}},
                                                        {"11", {"password"}},
                                                        {"12", {"email"}},
                                                        {"13", {"url", "website"}},
                                                        {"102", {"TOTP", "totp"}}});
    const TemplateEntry bank = entry("finance.bankaccount", {{"0", {"owner"}},
                                                             {"1", {"account type"}},
                                                             {"2", {"account", "account number", "number"}},
                                                             {"4", {"bank", "bank name"}},
                                                             {"5", {"Routing number"}},
                                                             {"6", {"branch"}},
                                                             {"7", {"Branch code"}},
                                                             {"8", {"swift"}},
                                                             {"9", {"iban"}},
                                                             {"11", {"card number"}},
                                                             {"12", {"pin"}},
                                                             {"14", {"cvv", "cvc"}},
                                                             {"16", {"Customer id"}},
                                                             {"17", {"website", "url"}},
                                                             {"18", {"username"}},
                                                             {"19", {"password"}},
                                                             {"20", {"Transaction password"}},
                                                             {"23", {"T-PIN"}},
                                                             {"24", {"address"}},
                                                             {"25", {"Branch phone"}},
                                                             {"26", {"type"}},
                                                             {"27", {"Withdrawal limit"}},
                                                             {"105", {"Internet banking"}},
                                                             {"106", {"phone"}},
                                                             {"108", {"Linked card"}},
                                                             {"109", {"Additional details"}},
                                                             {"169", {"ifsc code", "ifsc"}}});
    const TemplateEntry software =
        entry("license.software", {{"0", {"product_version"}}, {"1", {"key"}},
                                   {"3", {"reg_name"}},        {"4", {"Admin e-mail"}},
                                   {"5", {"company"}},         {"6", {"download"}},
                                   {"8", {"publisher_name"}},  {"9", {"website", "url"}},
                                   {"10", {"support_email"}},  {"12", {"retail_price"}},
                                   {"13", {"order_date"}},     {"14", {"order_number"}},
                                   {"15", {"order_total"}},    {"16", {"Product name"}},
                                   {"17", {"No. of users"}},   {"18", {"Login page"}},
                                   {"19", {"username"}},       {"20", {"password"}},
                                   {"21", {"Helpline"}},       {"180", {"email"}},
                                   {"181", {"One time fee"}},  {"182", {"Subscription fee"}},
                                   {"183", {"date"}},          {"184", {"Order details"}},
                                   {"185", {"Admin access"}},  {"186", {"Additional details"}}});
    // Where a category and a template uid both appear, they hold copies of the same entry, so a
    // lookup by either gives the same fields.
    return {{"creditcard", card},
            {"creditcard.default", card},
            {"login", login},
            {"login.default", login},
            {"finance", bank},
            {"finance.bankaccount", bank},
            {"license.software", software}};
}

} // namespace

// Joins the lower-cased labels into one search text and counts, rule by rule, the keywords that
// occur in it. "Card Number", "Expiry Date" and "CVV" give four hits for the credit card rule
// (number, expir, expiry date, cvv), which just meets its minimum of 4.
std::pair<std::string, std::string> DetectTemplate(std::vector<std::string>& labels)
{
    if (labels.empty())
        return {"note.default", "note"};
    std::string search;
    for (std::string& label : labels) {
        label = toLower(label);
        search += label;
    }
    for (const TemplateRule& rule : detectionRules()) {
        size_t found = 0;
        // A keyword counts once however many labels contain it, while one label may satisfy
        // several keywords.
        for (const std::string& keyword : rule.Fields) {
            if (contains(search, keyword))
                ++found;
        }
        if (found >= rule.MinLen)
            return rule.Template;
    }
    return {"misc.other", "misc"};
}

// The first test that matches wins, so their order matters: "-5" is numeric before its hyphen can
// suggest a date, and a value with both "@" and "." is an email even when it also contains "http".
std::string FieldTypeFromValue(const std::string& value)
{
    if (isDecimalInt32(value))
        return "numeric";
    if (contains(value, "@") && contains(value, "."))
        return "email";
    if (contains(value, "http") || contains(value, "www"))
        return "url";
    if (contains(value, "/") || contains(value, "-")) {
        // One kind of separator is removed, the slash when both occur. "31/12/2020" becomes
        // 31122020, a whole number, and hence a date; "1/2-3" becomes "12-3" and stays text. The
        // calendar validity of the parts is not checked.
        const std::string rest = contains(value, "/") ? replaceAll(value, "/", "") : replaceAll(value, "-", "");
        if (isDecimalInt32(rest))
            return "date";
    }
    return "text";
}

const TemplateTable& genericTemplateTable()
{
    // Built on the first call; the returned reference stays valid across later calls.
    static const TemplateTable table = buildGenericTable();
    return table;
}

} // namespace ImportHelper
