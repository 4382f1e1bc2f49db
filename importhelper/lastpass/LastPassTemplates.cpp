/*
 * Supplies the lookup table that ties each note type to a template uid and each of its labels to a
 * field uid. LastPass.cpp uses it in two steps: chooseTemplate() turns the type after "NoteType:"
 * into a template and remembers the type in cardType, then addUid() asks for the uid of a label
 * under that type. The line "Routing Number:123" in a "Bank Account" note thus belongs to
 * finance.bankaccount, field "5". The table is constant data, built once and shared by reference.
 */
#include "lastpass/LastPass.h"

namespace ImportHelper {

namespace {

// Builds one table row from a template uid and its label-to-uid map. The map is keyed by label, so
// several labels may point to one uid, but one label cannot point to two: a label listed twice in
// the braces would leave a single entry without any error. Look for an existing label, including
// its exact case, before adding one, because std::map treats spellings that differ in case as
// separate keys.
TemplateEntry entry(const std::string& templateUid, std::map<std::string, std::string> fields)
{
    // The middle member stays unset for these templates. The map was taken by value, so it can be
    // moved into the entry instead of being copied a second time; the parameter must not be used
    // after this.
    return {templateUid, std::nullopt, std::move(fields)};
}

}  // namespace

// Note types of the export's typed secure notes ("Login" for ordinary rows);
// labels as the export writes them.
const TemplateTable& LastPass::templateTable()
{
    // A field uid has a meaning only together with its template: "1" is "Number" under "Credit
    // Card" but "Port" under "Database". It need not be unique within a template either, as
    // "pop_port" and "SMTP Port" of "Email Account" both map to "7", so the inner maps cannot be
    // reversed. Some keys are also spelled out in LastPass.cpp: chooseTemplate() sets cardType to
    // "Login" and returns "login.default" itself, and noteFields() compares with "Credit Card" and
    // "Number". Renaming one of these here needs the same change there.
    static const TemplateTable table = {
        {"Login", entry("login.default", {{"username", "10"}, {"password", "11"}, {"E-mail", "12"}, {"url", "13"},
                                          {"Phone", "14"}, {"Security Question", "15"}, {"Security Answer", "16"},
                                          {"Additional details", "101"}, {"TOTP", "102"}})},
        {"Credit Card",
         entry("creditcard.default", {{"Name on Card", "0"}, {"Number", "1"}, {"cvv", "2"}, {"pin", "3"},
                                      {"Expiration Date", "4"}, {"bank", "6"}, {"phoneTollFree", "8"},
                                      {"creditLimit", "10"}, {"cashLimit", "11"}, {"interest", "12"},
                                      {"website", "14"}, {"Type", "17"}, {"Start Date", "18"}})},
        {"Bank Account",
         entry("finance.bankaccount",
               {{"owner", "0"}, {"Account Type", "1"}, {"Account Number", "2"}, {"Bank Name", "4"},
                {"Routing Number", "5"}, {"Branch name", "6"}, {"Branch code", "7"}, {"SWIFT Code", "8"},
                {"IBAN Number", "9"}, {"Debit card number", "11"}, {"Pin", "12"}, {"Expiry date", "13"},
                {"cvv", "14"}, {"Customer id", "16"}, {"website", "17"}, {"Username", "18"}, {"password", "19"},
                {"Transaction password", "20"}, {"phone", "22"}, {"T-PIN", "23"}, {"Branch Address", "24"},
                {"Branch Phone", "25"}, {" Card type", "26"}, {"Withdrawal limit", "27"},
                {"Internet banking", "105"}, {"Registered phone", "106"}, {"Branch details", "107"},
                {"Linked card", "108"}, {"Additional details", "109"}, {"IFSC code", "169"}})},
        {"Address",
         entry("identity.default",
               {{"initial", "129"}, {"firstname", "130"}, {"sex", "133"}, {"birthdate", "134"},
                {"occupation", "136"}, {"company", "137"}, {"department", "138"}, {"jobtitle", "139"},
                {"busphone", "140"}, {"address", "142"}, {"defphone", "149"}, {"cellphone", "150"},
                {"homephone", "151"}, {"skype", "156"}, {"yahoo", "158"}, {"msn", "159"}, {"icq", "160"},
                {"aim", "161"}, {"website", "163"}, {"username", "164"}, {"email", "165"}, {"reminderq", "166"},
                {"remindera", "167"}, {"forumsig", "168"}})},
        {"Database", entry("computer.database", {{"Server", "0"}, {"Port", "1"}, {"Database", "2"}, {"Hostname", "3"},
                                                 {"Password", "4"}, {"SID", "5"}, {"Alias", "6"}, {"options", "7"},
                                                 {"Type", "8"}})},
        {"Driver's License",
         entry("license.driving", {{"Name", "0"}, {"Number", "1"}, {"License Class", "2"}, {"State", "3"},
                                   {"Country", "4"}, {"Expiration Date", "5"}, {"Issued on", "6"},
                                   {"If lost, call", "7"}, {"Sex", "8"}, {"Date of Birth", "9"}, {"Address", "10"},
                                   {"Height", "11"}, {"conditions", "13"}})},
        {"Server",
         entry("computer.server",
               {{"Service", "0"}, {"Tasks", "1"}, {"OS", "2"}, {"RAM", "3"}, {"Storage", "4"}, {"CPU", "5"},
                {"RAID", "6"}, {"Location", "7"}, {"IP address", "8"}, {"DNS", "9"},
                {"admin_console_username", "11"}, {"admin_console_password", "12"}, {"support_contact_url", "14"},
                {"Billing info", "15"}, {"admin_console_url", "16"}, {"Hosting provider", "17"}, {"Helpline", "18"},
                {"Port", "19"}, {"Username", "175"}, {"Password", "176"}})},
        {"Email Account",
         entry("computer.emailaccount",
               {{"E-mail", "0"}, {"pop_server", "3"}, {"IMAP server", "4"}, {"SMTP Server", "5"}, {"pop_port", "7"},
                {"SMTP Port", "7"}, {"website", "8"}, {"Type", "9"}, {"pop_authentication", "11"},
                {"smtp_authentication", "11"}, {"smtp_security", "15"}, {"Auth. method", "16"}, {"provider", "18"},
                {"local", "19"}, {"Helpline", "20"}, {"Web access", "21"}, {"pop_security", "21"},
                {"Incoming server", "112"}, {"Server", "113"}, {"Contact information", "114"}, {"Username", "170"},
                {"Password", "170"}, {"password", "171"}, {"pop_password", "171"}, {"smtp_password", "171"}})},
        {"Membership",
         entry("misc.membership", {{"Organization", "0"}, {"Member ID", "1"}, {"PIN", "2"}, {"Telephone", "3"},
                                   {"Expiration Date", "4"}, {"Website", "6"}, {"Member Name", "7"},
                                   {"Password", "8"}, {"If lost, call", "9"}, {"Membership Number", "10"},
                                   {"Group", "11"}, {"Start Date", "12"}, {"E-mail", "13"},
                                   {"Online access", "126"}})},
        {"Instant Messenger", entry("computer.messaging", {{"Type", "0"}, {"ID", "1"}, {"Server", "2"}, {"Port", "3"},
                                                           {"Nick name", "4"}, {"Username", "5"}, {"Password", "6"}})},
        {"Passport",
         entry("travel.passport", {{"Name", "0"}, {"Type", "1"}, {"Number", "2"}, {"birthplace", "4"},
                                   {"Date of Birth", "5"}, {"Expiration Date", "6"}, {"Issued Date", "7"},
                                   {"expiry_date", "8"}, {"Country", "9"}, {"Issuing Authority", "10"},
                                   {"Replacements", "12"}, {"If lost, call", "13"}, {"Sex", "14"},
                                   {"Nationality", "15"}, {"Online access", "187"}, {"website", "188"},
                                   {"username", "189"}, {"password", "190"}})},
        {"Wi-Fi Password",
         entry("computer.wifi", {{"name", "0"}, {"airport_id", "1"}, {"network_name", "2"},
                                 {"wireless_security", "3"}, {"Password", "4"}, {"Network password", "5"},
                                 {"disk_password", "6"}, {"website", "7"}, {"Billing info", "8"},
                                 {"wireless_password", "9"}, {"server", "12"}, {"username", "13"}})},
        {"Insurance",
         entry("finance.insurance",
               {{"Company", "0"}, {"Policy name", "1"}, {"Policy Number", "2"}, {"Policy Type", "3"},
                {"Premium", "5"}, {"Sum assured", "6"}, {"Issue date", "7"}, {"Expiration", "8"}, {"Term", "9"},
                {"Customer ID", "11"}, {"URL", "12"}, {"Username", "13"}, {"Password", "14"}, {"Agent name", "16"},
                {"Helpline", "17"}, {"Renewal date", "18"}, {"Policy holder", "19"}, {"Nominee", "20"},
                {"Online access", "110"}, {"Additional details", "111"}})},
        {"Social Security", entry("misc.socialsecurityno", {{"Name", "0"}, {"Number", "1"}, {"Date", "2"}})},
        {"Software License",
         entry("license.software",
               {{"Version", "0"}, {"License Key", "1"}, {"Licensed to", "3"}, {"Admin e-mail", "4"},
                {"Company", "5"}, {"Download page", "6"}, {"Publisher", "8"}, {"Website", "9"},
                {"Support Email", "10"}, {"Price", "12"}, {"Purchase date", "13"}, {"Order number", "14"},
                {"Order Total", "15"}, {"Product name", "16"}, {"Number of Licenses", "17"}, {"Login page", "18"},
                {"Username", "19"}, {"Password", "20"}, {"Helpline", "21"}, {"Registered e-mail", "180"},
                {"One time fee", "181"}, {"Subscription fee", "182"}, {"Subscription due", "183"},
                {"Order details", "184"}, {"Admin access", "185"}, {"Additional details", "186"}})},
    };
    // The table is a function-local static: the first call builds it, the language makes that
    // initialisation safe across threads, and the reference stays valid until static objects are
    // destroyed at exit. Uids are kept as strings, and "0" is an ordinary one, for example for
    // "Name on Card", so it must not be read as "no uid".
    return table;
}

}  // namespace ImportHelper
