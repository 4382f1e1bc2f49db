/*
 * Holds the template table for the CSV importer: record type to template uid, and upper-case field
 * label to field uid. The labels do two jobs in OnePasswordCSV.cpp: fields() looks up a field's
 * uid by them, and chooseTemplate() counts how many of them occur in the names of the filled
 * columns when the record type does not settle the template. Adding or removing a label can
 * therefore change which template a row gets, not just the uid of one field.
 */
#include "onepasswordcsv/OnePasswordCSV.h"

namespace ImportHelper {

namespace {

// Labels must be upper case, since fields() upper-cases a label before looking it up. Several
// labels may share a uid, but a label can occur only once per template.
TemplateEntry entry(const std::string& templateUid, std::map<std::string, std::string> fields)
{
    return {templateUid, std::nullopt, std::move(fields)};
}

// Entries are built as named locals first, because several of them are stored under more than one
// record type.
TemplateTable buildTable()
{
    // "PASS" also occurs inside "PASSWORD", so one password column counts twice here. With a
    // "USERNAME" column beside it this entry scores 3 and the "Password" entry below only 2.
    const TemplateEntry login = entry("login.default", {{"USERID", "10"}, {"USERNAME", "10"}, {"PASS", "11"},
                                                        {"PASSWORD", "11"}, {"EMAIL", "12"}, {"URL", "13"},
                                                        {"WEBSITE", "13"}, {"ONE-TIME PASSWORD", "102"},
                                                        {"TOTP", "102"}});
    // Aliases add to the score: a "CARDHOLDER NAME" column matches both "CARDHOLDER" and
    // "CARDHOLDER NAME" and counts 2.
    const TemplateEntry card = entry(
        "creditcard.default",
        {{"CARDHOLDER", "0"}, {"CARDHOLDER NAME", "0"}, {"CCNUM", "1"}, {"NUMBER", "1"}, {"CVV", "2"},
         {"VERIFICATION NUMBER", "2"}, {"PIN", "3"}, {"EXPIRY", "4"}, {"EXPIRY DATE", "4"}, {"BANK", "6"},
         {"ISSUING BANK", "6"}, {"FREEPHONE", "8"}, {"TOLL FREE", "8"}, {"CREDIT LIMIT", "10"}, {"CREDITLIMIT", "10"},
         {"CASH WITHDRAWAL LIMIT", "11"}, {"CASHLIMIT", "11"}, {"INTEREST", "12"}, {"INTEREST RATE", "12"},
         {"WEBSITE", "14"}, {"USERNAME", "15"}, {"TYPE", "17"}, {"VALID FROM", "18"}, {"VALIDFROM", "18"}});
    // Uids are local to a template: "VERIFICATION NUMBER" is "14" here but "2" on a credit card,
    // and "EXPIRY DATE" is "13" here but "4" there.
    const TemplateEntry bank = entry(
        "finance.bankaccount",
        {{"NAME ON ACCOUNT", "0"}, {"OWNER", "0"}, {"ACCOUNT TYPE", "1"}, {"ACCOUNT NUMBER", "2"},
         {"ACCOUNTNO", "2"}, {"BANK NAME", "4"}, {"BANKNAME", "4"}, {"ROUTING NUMBER", "5"}, {"BRANCH NAME", "6"},
         {"BRANCH CODE", "7"}, {"SWIFT", "8"}, {"IBAN", "9"}, {"DEBIT CARD NUMBER", "11"}, {"PIN", "12"},
         {"EXPIRY DATE", "13"}, {"CVV", "14"}, {"VERIFICATION NUMBER", "14"}, {"CUSTOMER ID", "16"},
         {"WEBSITE", "17"}, {"USERNAME", "18"}, {"PASSWORD", "19"}, {"TRANSACTION PASSWORD", "20"},
         {"PHONE", "22"}, {"TELEPHONE", "22"}, {"T-PIN", "23"}, {"ADDRESS", "24"}, {"BRANCH PHONE", "25"},
         {" CARD TYPE", "26"}, {"WITHDRAWAL LIMIT", "27"}, {"INTERNET BANKING", "105"},
         {"REGISTERED PHONE", "106"}, {"BRANCH DETAILS", "107"}, {"LINKED CARD", "108"},
         {"ADDITIONAL DETAILS", "109"}, {"IFSC CODE", "169"}});
    // Spaced and joined spellings stand side by side, such as "JOB TITLE" and "JOBTITLE" for
    // "139", because the lookup needs the exact label.
    const TemplateEntry identity = entry(
        "identity.default",
        {{"INITIAL", "129"}, {"FIRST NAME", "130"}, {"FIRSTNAME", "130"}, {"LAST NAME", "132"}, {"LASTNAME", "132"},
         {"SEX", "133"}, {"BIRTH DATE", "134"}, {"BIRTHDATE", "134"}, {"DATE OF BIRTH", "134"},
         {"OCCUPATION", "136"}, {"COMPANY", "137"}, {"DEPARTMENT", "138"}, {"JOB TITLE", "139"},
         {"JOBTITLE", "139"}, {"BUSINESS", "140"}, {"BUSPHONE", "140"}, {"ADDRESS", "142"},
         {"DEFAULT PHONE", "149"}, {"DEFPHONE", "149"}, {"CELL", "150"}, {"CELLPHONE", "150"}, {"HOME", "151"},
         {"HOMEPHONE", "151"}, {"SKYPE", "156"}, {"YAHOO", "158"}, {"MSN", "159"}, {"ICQ", "160"}, {"AIM", "161"},
         {"AOL/AIM", "161"}, {"WEBSITE", "163"}, {"USERNAME", "164"}, {"EMAIL", "165"},
         {"REMINDER QUESTION", "166"}, {"REMINDERQ", "166"}, {"REMINDER ANSWER", "167"}, {"REMINDERA", "167"},
         {"FORUM SIGNATURE", "168"}, {"FORUMSIG", "168"}});
    // A "DATABASE_TYPE" column scores 3 in this entry, through "DATABASE", "DATABASE_TYPE" and
    // "TYPE".
    const TemplateEntry database = entry(
        "computer.database",
        {{"SERVER", "0"}, {"PORT", "1"}, {"DATABASE", "2"}, {"USERNAME", "3"}, {"PASSWORD", "4"}, {"SID", "5"},
         {"ALIAS", "6"}, {"CONNECTION OPTIONS", "7"}, {"OPTIONS", "7"}, {"DATABASE_TYPE", "8"}, {"TYPE", "8"}});
    // Short labels also match inside longer names: "HOSTING PROVIDER" contains "OS", so that one
    // column counts 2.
    const TemplateEntry server = entry(
        "computer.server",
        {{"SERVICE", "0"}, {"TASKS", "1"}, {"OS", "2"}, {"RAM", "3"}, {"STORAGE", "4"}, {"CPU", "5"},
         {"RAID", "6"}, {"LOCATION", "7"}, {"IP ADDRESS", "8"}, {"DNS", "9"}, {"ADMIN CONSOLE USERNAME", "11"},
         {"ADMIN_CONSOLE_USERNAME", "11"}, {"ADMIN_CONSOLE_PASSWORD", "12"}, {"CONSOLE PASSWORD", "12"},
         {"SUPPORT URL", "14"}, {"SUPPORT_CONTACT_URL", "14"}, {"BILLING INFO", "15"},
         {"ADMIN CONSOLE URL", "16"}, {"ADMIN_CONSOLE_URL", "16"}, {"HOSTING PROVIDER", "17"}, {"HELPLINE", "18"},
         {"PORT", "19"}, {"USERNAME", "175"}, {"PASSWORD", "176"}});
    // Different labels may lead to one uid on purpose of the lookup: "POP_PORT", "SMTP_PORT" and
    // "PORT NUMBER" all give "7", so a uid does not tell which label it came from.
    const TemplateEntry email = entry(
        "computer.emailaccount",
        {{"E-MAIL", "0"}, {"POP_SERVER", "3"}, {"SERVER", "3"}, {"IMAP SERVER", "4"}, {"SMTP SERVER", "5"},
         {"SMTP_SERVER", "5"}, {"POP_PORT", "7"}, {"PORT NUMBER", "7"}, {"SMTP_PORT", "7"},
         {"PROVIDER'S WEBSITE", "8"}, {"WEBSITE", "8"}, {"SERVER TYPE", "9"}, {"POP_AUTHENTICATION", "11"},
         {"SMTP_AUTHENTICATION", "11"}, {"SMTP_SECURITY", "15"}, {"AUTH METHOD", "16"}, {"PROVIDER", "18"},
         {"LOCAL", "19"}, {"HELPLINE", "20"}, {"POP_SECURITY", "21"}, {"WEB ACCESS", "21"},
         {"INCOMING SERVER", "112"}, {"OUTGOING SERVER", "113"}, {"CONTACT INFORMATION", "114"},
         {"POP_USERNAME", "170"}, {"SMTP_USERNAME", "170"}, {"USERNAME", "170"}, {"PASSWORD", "171"},
         {"POP_PASSWORD", "171"}, {"SMTP_PASSWORD", "171"}});
    // "NAME" is found inside "NETWORK_NAME" and "USERNAME" too, so either of these columns adds 2
    // to the score.
    const TemplateEntry wifi = entry(
        "computer.wifi",
        {{"NAME", "0"}, {"AIRPORT_ID", "1"}, {"NETWORK_NAME", "2"}, {"SECURITY", "3"}, {"WIRELESS_SECURITY", "3"},
         {"PASSWORD", "4"}, {"NETWORK PASSWORD", "5"}, {"DISK_PASSWORD", "6"}, {"WEBSITE", "7"},
         {"BILLING INFO", "8"}, {"WIRELESS_PASSWORD", "9"}, {"SERVER", "12"}, {"USERNAME", "13"}});
    // Stored below under both the "Licence" and the "License" spelling, so a change here affects
    // both record types.
    const TemplateEntry driver = entry(
        "license.driving",
        {{"FULL NAME", "0"}, {"NAME", "0"}, {"NUMBER", "1"}, {"CLASS", "2"}, {"LICENSE CLASS", "2"},
         {"STATE", "3"}, {"COUNTRY", "4"}, {"EXPIRY DATE", "5"}, {"EXPIRY_DATE", "5"}, {"ISSUED ON", "6"},
         {"IF LOST, CALL", "7"}, {"SEX", "8"}, {"BIRTH DATE", "9"}, {"BIRTHDATE", "9"}, {"DATE OF BIRTH", "9"},
         {"ADDRESS", "10"}, {"HEIGHT", "11"}, {"CONDITIONS", "13"}, {"CONDITIONS / RESTRICTIONS", "13"}});
    // Close to the driving licence but numbered differently: "STATE" is "2" here and "3" there.
    const TemplateEntry outdoor = entry(
        "license.hunting",
        {{"NAME", "0"}, {"NUMBER", "1"}, {"STATE", "2"}, {"REGION", "3"}, {"COUNTRY", "4"}, {"VALID FROM", "5"},
         {"VALID_FROM", "5"}, {"EXPIRES", "6"}, {"APPROVED WILDLIFE", "7"}, {"GAME", "7"}, {"MAXIMUM QUOTA", "8"},
         {"QUOTA", "8"}});
    // A "PRODUCT_VERSION" column counts 2, as "VERSION" is part of it; both labels give uid "0".
    const TemplateEntry softwareLicence = entry(
        "license.software",
        {{"PRODUCT_VERSION", "0"}, {"VERSION", "0"}, {"LICENSE KEY", "1"}, {"REG_CODE", "1"},
         {"LICENSED TO", "3"}, {"REG_NAME", "3"}, {"ADMIN E-MAIL", "4"}, {"COMPANY", "5"}, {"DOWNLOAD PAGE", "6"},
         {"DOWNLOAD_LINK", "6"}, {"PUBLISHER", "8"}, {"PUBLISHER_NAME", "8"}, {"WEBSITE", "9"},
         {"SUPPORT_EMAIL", "10"}, {"RETAIL PRICE", "12"}, {"RETAIL_PRICE", "12"}, {"ORDER_DATE", "13"},
         {"PURCHASE DATE", "13"}, {"ORDER NUMBER", "14"}, {"ORDER_NUMBER", "14"}, {"ORDER TOTAL", "15"},
         {"ORDER_TOTAL", "15"}, {"PRODUCT NAME", "16"}, {"NO. OF USERS", "17"}, {"LOGIN PAGE", "18"},
         {"USERNAME", "19"}, {"PASSWORD", "20"}, {"HELPLINE", "21"}, {"REGISTERED EMAIL", "180"},
         {"REG_EMAIL", "180"}, {"ONE TIME FEE", "181"}, {"SUBSCRIPTION FEE", "182"}, {"SUBSCRIPTION DUE", "183"},
         {"ORDER DETAILS", "184"}, {"ADMIN ACCESS", "185"}, {"ADDITIONAL DETAILS", "186"}});
    // A copy, so the label added next does not reach the "Software Licence" entry.
    TemplateEntry softwareLicense = softwareLicence;
    // With a filled "SUPPORT EMAIL" column "Software License" scores one more than "Software
    // Licence". Without it the two tie, and "Software Licence" wins as the earlier key in byte
    // order.
    softwareLicense.fields["SUPPORT EMAIL"] = "10";
    // "MEMBER SINCE" is "6" in this template but "12" in the membership below.
    const TemplateEntry reward = entry(
        "misc.rewardprogram",
        {{"COMPANY NAME", "0"}, {"COMPANY_NAME", "0"}, {"MEMBER NAME", "1"}, {"MEMBER_NAME", "1"}, {"NUMBER", "2"},
         {"PIN", "3"}, {"MEMBER SINCE", "6"}, {"MEMBER_SINCE", "6"}, {"CUSTOMER SERVICE PHONE", "7"},
         {"CUSTOMER_SERVICE_PHONE", "7"}, {"RESERVATION PHONE", "8"}, {"WEBSITE", "9"}, {"ADDITIONAL", "10"}});
    const TemplateEntry membership = entry(
        "misc.membership",
        {{"MEMBER ID", "1"}, {"TELEPHONE", "3"}, {"EXPIRY DATE", "4"}, {"WEBSITE", "6"}, {"USERNAME", "7"},
         {"PASSWORD", "8"}, {"MEMBER NAME", "10"}, {"GROUP", "11"}, {"MEMBER SINCE", "12"}});
    // With three labels this entry can score at most 3, so a row with more matches elsewhere goes
    // to the other template.
    const TemplateEntry ssn = entry("misc.socialsecurityno", {{"NAME", "0"}, {"NUMBER", "1"}, {"DATE", "2"}});
    // The three birth date spellings share "5" here, "9" on a driving licence and "134" in an
    // identity.
    const TemplateEntry passport = entry(
        "travel.passport",
        {{"FULL NAME", "0"}, {"FULLNAME", "0"}, {"TYPE", "1"}, {"NUMBER", "2"}, {"BIRTHPLACE", "4"},
         {"PLACE OF BIRTH", "4"}, {"BIRTH DATE", "5"}, {"BIRTHDATE", "5"}, {"DATE OF BIRTH", "5"},
         {"ISSUED AT", "6"}, {"ISSUED ON", "7"}, {"ISSUE_DATE ", "7"}, {"EXPIRY DATE", "8"}, {"EXPIRY_DATE", "8"},
         {"ISSUING COUNTRY", "9"}, {"ISSUING_COUNTRY", "9"}, {"AUTHORITY", "10"}, {"REPLACEMENTS", "12"},
         {"IF LOST, CALL", "13"}, {"SEX", "14"}, {"NATIONALITY", "15"}, {"ONLINE ACCESS", "187"},
         {"WEBSITE", "188"}, {"USERNAME", "189"}, {"PASSWORD", "190"}});

    // The keys are matched against the "Type" cell, and their byte order settles ties, so "Login"
    // comes before "login.default" although both hold the same labels. "Secure Note" has no labels
    // and cannot win by score; it is reached through its type or through the "notes" test in
    // chooseTemplate().
    return {
        {"Login", login},
        {"login.default", login},
        {"Password", entry("password.default", {{"USERNAME", "0"}, {"PASSWORD", "1"}})},
        {"Credit Card", card},
        {"creditcard.default", card},
        {"Bank Account", bank},
        {"finance.bankaccount", bank},
        {"Identity", identity},
        {"Secure Note", entry("note.default", {})},
        {"Database", database},
        {"Server", server},
        {"Email Account", email},
        {"Wireless Router", wifi},
        {"Driver Licence", driver},
        {"Driver License", driver},
        {"Outdoor Licence", outdoor},
        {"Outdoor License", outdoor},
        {"Software Licence", softwareLicence},
        {"Software License", softwareLicense},
        {"Reward Programme", reward},
        {"Reward Program", reward},
        {"Membership", membership},
        {"Social Security Number", ssn},
        {"Passport", passport},
    };
}

}  // namespace

// Record types of the export (and template uids for re-imported files);
// labels as the upper-cased field labels read.
const TemplateTable& OnePasswordCSV::templateTable()
{
    // Built on the first call and only read afterwards; the language guards this initialisation
    // across threads, and callers share the one table by reference.
    static const TemplateTable table = buildTable();
    return table;
}

}  // namespace ImportHelper
