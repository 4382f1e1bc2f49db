/*
 * Holds the fixed knowledge of which RoboForm label belongs to which template field. Each template
 * pairs a template uid with a map from label to field uid, and the table at the end files the
 * templates under the captions used to find them. The field uids count only within their template:
 * "Name" is 130 for a person and 0 in a passport. Several labels may lead to one uid, mostly an
 * English and a German wording, so the way back from uid to label is not unique.
 */
#include "roboform/RoboForm.h"

namespace ImportHelper {

// Category caption -> template; labels compared exactly (" Card type" with
// its leading blank). Four German captions share an English caption's entry.
const TemplateTable& RoboForm::templateTable()
{
    // The lambda runs once, on the first call, and later calls return the same table, so
    // references to it stay valid while the program runs. The umlauts in the labels stand in the
    // source as plain characters; they match an export only if the source is compiled with the
    // same encoding as the decoded text, UTF-8.
    static const TemplateTable table = [] {
        // "Title" and "Anrede" share 129, and "Job Title" and "Position" share 139. The mail
        // address is listed as "E-Mail" and "Email"; another spelling needs its own entry, since
        // case and hyphen both count.
        const TemplateEntry person = {"identity.default", std::nullopt,
            {{"Anrede", "129"}, {"Title", "129"}, {"Name", "130"}, {"Sex", "133"}, {"Birth Date", "134"},
             {"Geb.dat.", "134"}, {"occupation", "136"}, {"company", "137"}, {"department", "138"},
             {"Job Title", "139"}, {"Position", "139"}, {"Tel. Büro", "140"}, {"Work Tel", "140"},
             {"address", "142"}, {"Phone", "149"}, {"Telefon", "149"}, {"Cell Tel", "150"}, {"Tel. mobil", "150"},
             {"Home Tel", "151"}, {"Tel. Privat", "151"}, {"Skype ID", "156"}, {"Yahoo ID", "158"},
             {"Yahoo-ID", "158"}, {"MSN ID", "159"}, {"MSN-ID", "159"}, {"ICQ No", "160"}, {"ICQ-Nr.", "160"},
             {"aim", "161"}, {"website", "163"}, {"username", "164"}, {"E-Mail", "165"}, {"Email", "165"},
             {"reminderq", "166"}, {"remindera", "167"}, {"forumsig", "168"}}};
        // "Gültig bis" is 6 here and 4 in the credit card, so such a label has no uid until the
        // template is known.
        const TemplateEntry passport = {"travel.passport", std::nullopt,
            {{"Name", "0"}, {"Ausweistyp", "1"}, {"Passport Type", "1"}, {"Ausweis-Nr.", "2"},
             {"Passport Number", "2"}, {"birthplace", "4"}, {"Date of Birth", "5"}, {"Gültig bis", "6"},
             {"Passport Expiration Date", "6"}, {"Austelldat.", "7"}, {"Passport Issue Date", "7"},
             {"expiry_date", "8"}, {"Country", "9"}, {"Issuing Authority", "10"}, {"Replacements", "12"},
             {"If lost, call", "13"}, {"Geschlecht", "14"}, {"Sex", "14"}, {"Nationality", "15"},
             {"Online access", "187"}, {"website", "188"}, {"username", "189"}, {"password", "190"}}};
        // The uids 6 for "ZIP" and 4 for "City" are also written out in RoboForm::postCodeFields,
        // which splits a combined row without asking this table. Change them in both places.
        const TemplateEntry address = {"misc.address", std::nullopt,
            {{"Name", "0"}, {"Door No.", "1"}, {"Address Line 1", "2"}, {"Adresszeile 1", "2"}, {"Street", "2"},
             {"Address Line 2", "3"}, {"Adresszeile 2", "3"}, {"Locality", "3"}, {"City", "4"}, {"Ort", "4"},
             {"Bundesstaat", "5"}, {"State", "5"}, {"ZIP", "6"}, {"Country", "7"}, {"Land", "7"}, {"Phone", "9"},
             {"E-mail", "10"}}};
        // "Card Type" is 17 here, while the bank account has its own, differently spelled label
        // with uid 26. The two are told apart by exact spelling.
        const TemplateEntry creditCard = {"creditcard.default", std::nullopt,
            {{"Card User Name", "0"}, {"Karteninhaber", "0"}, {"Card Number", "1"}, {"Kartennummer", "1"},
             {"Prüfziffern", "2"}, {"Validation Code", "2"}, {"PIN Number", "3"}, {"PIN-Nummer", "3"},
             {"Card Expires", "4"}, {"Gültig bis", "4"}, {"Ausst. Bank", "6"}, {"Issuing Bank", "6"},
             {"Cust Svc Phone", "8"}, {"Service-Tel.", "8"}, {"Credit Limit", "10"}, {"Kreditlimit", "10"},
             {"Interest Rate", "12"}, {"Zinssatz", "12"}, {"website", "14"}, {"Card Type", "17"},
             {"Kartenanbieter", "17"}, {"Gültig ab", "18"}, {"Valid From", "18"}}};
        // The uids are not a dense sequence: they go from 27 to 105 and on to 169. Take a new one
        // from the target template, not by counting on.
        const TemplateEntry bankAccount = {"finance.bankaccount", std::nullopt,
            {{"Account Owner", "0"}, {"Kontoinhaber", "0"}, {"Account Type", "1"}, {"Kontoart", "1"},
             {"Account Number", "2"}, {"Konto-Nr.", "2"}, {"Bank", "4"}, {"Bank Name", "4"}, {"BLZ", "5"},
             {"Routing Number", "5"}, {"Bank Branch", "6"}, {"Name der Filiale", "6"}, {"Branch code", "7"},
             {"BIC/SWIFT", "8"}, {"SWIFT", "8"}, {"IBAN Number", "9"}, {"Debit card number", "11"},
             {"Bank PIN Code", "12"}, {"Bank PIN-Code", "12"}, {"Expiry date", "13"}, {"cvv", "14"},
             {"Customer id", "16"}, {"website", "17"}, {"Username", "18"}, {"password", "19"},
             {"Transaction password", "20"}, {"Bank Phone", "22"}, {"Tel. (Bank)", "22"}, {"T-PIN", "23"},
             {"Adr. (Bank)", "24"}, {"Bank Address", "24"}, {"Branch Phone", "25"}, {" Card type", "26"},
             {"Withdrawal limit", "27"}, {"Internet banking", "105"}, {"Registered phone", "106"},
             {"Branch details", "107"}, {"Linked card", "108"}, {"Additional details", "109"},
             {"IFSC code", "169"}}};
        // English labels only, so a German export finds a uid here just where its label happens to
        // be the same word.
        const TemplateEntry softwareLicense = {"license.software", std::nullopt,
            {{"Version", "0"}, {"License Key", "1"}, {"Licensed to", "3"}, {"Admin e-mail", "4"}, {"Company", "5"},
             {"Download page", "6"}, {"Publisher", "8"}, {"Website", "9"}, {"Support Email", "10"},
             {"Price", "12"}, {"Purchase date", "13"}, {"Order number", "14"}, {"Order Total", "15"},
             {"Product name", "16"}, {"Number of Licenses", "17"}, {"Login page", "18"}, {"Username", "19"},
             {"Password", "20"}, {"Helpline", "21"}, {"Registered e-mail", "180"}, {"One time fee", "181"},
             {"Subscription fee", "182"}, {"Subscription due", "183"}, {"Order details", "184"},
             {"Admin access", "185"}, {"Additional details", "186"}}};
        // "Server" is 0 here, 113 for an e-mail account and 2 for a messenger.
        const TemplateEntry database = {"computer.database", std::nullopt,
            {{"Server", "0"}, {"Port", "1"}, {"Database", "2"}, {"Hostname", "3"}, {"Password", "4"}, {"SID", "5"},
             {"Alias", "6"}, {"options", "7"}, {"Type", "8"}}};
        // Several labels also occur in the passport under other uids: "Sex" is 8 here and 14
        // there, "Date of Birth" 9 and 5, "If lost, call" 7 and 13. Copying rows between the two
        // would misplace the values.
        const TemplateEntry driversLicense = {"license.driving", std::nullopt,
            {{"Name", "0"}, {"Number", "1"}, {"License Class", "2"}, {"State", "3"}, {"Country", "4"},
             {"Expiration Date", "5"}, {"Issued on", "6"}, {"If lost, call", "7"}, {"Sex", "8"},
             {"Date of Birth", "9"}, {"Address", "10"}, {"Height", "11"}, {"conditions", "13"}}};
        // The console login and the plain "Username" and "Password" are separate fields, 11 and 12
        // against 175 and 176.
        const TemplateEntry server = {"computer.server", std::nullopt,
            {{"Service", "0"}, {"Tasks", "1"}, {"OS", "2"}, {"RAM", "3"}, {"Storage", "4"}, {"CPU", "5"},
             {"RAID", "6"}, {"Location", "7"}, {"IP address", "8"}, {"DNS", "9"}, {"admin_console_username", "11"},
             {"admin_console_password", "12"}, {"support_contact_url", "14"}, {"Billing info", "15"},
             {"admin_console_url", "16"}, {"Hosting provider", "17"}, {"Helpline", "18"}, {"Port", "19"},
             {"Username", "175"}, {"Password", "176"}}};
        // Incoming and outgoing settings partly share a uid: "SMTP Port" and "pop_port" are both
        // 7, and both authentication labels are 11. A card holding both rows yields two fields
        // with the same uid.
        const TemplateEntry emailAccount = {"computer.emailaccount", std::nullopt,
            {{"E-mail", "0"}, {"pop_server", "3"}, {"IMAP server", "4"}, {"SMTP Server", "5"}, {"SMTP Port", "7"},
             {"pop_port", "7"}, {"website", "8"}, {"Type", "9"}, {"pop_authentication", "11"},
             {"smtp_authentication", "11"}, {"smtp_security", "15"}, {"Auth. method", "16"}, {"provider", "18"},
             {"local", "19"}, {"Helpline", "20"}, {"Web access", "21"}, {"pop_security", "21"},
             {"Incoming server", "112"}, {"Server", "113"}, {"Contact information", "114"}, {"Password", "170"},
             {"Username", "170"}, {"password", "171"}, {"pop_password", "171"}, {"smtp_password", "171"}}};
        // "Member ID" and "Membership Number" are different fields, 1 and 10, and not two wordings
        // of one.
        const TemplateEntry membership = {"misc.membership", std::nullopt,
            {{"Organization", "0"}, {"Member ID", "1"}, {"PIN", "2"}, {"Telephone", "3"}, {"Expiration Date", "4"},
             {"Website", "6"}, {"Member Name", "7"}, {"Password", "8"}, {"If lost, call", "9"},
             {"Membership Number", "10"}, {"Group", "11"}, {"Start Date", "12"}, {"E-mail", "13"},
             {"Online access", "126"}}};
        const TemplateEntry instantMessenger = {"computer.messaging", std::nullopt,
            {{"Type", "0"}, {"ID", "1"}, {"Server", "2"}, {"Port", "3"}, {"Nick name", "4"}, {"Username", "5"},
             {"Password", "6"}}};
        // Four kinds of password each have their own uid: 4, 5, 6 and 9. "name", "server" and
        // "username" are matched in lower case only.
        const TemplateEntry wifiPassword = {"computer.wifi", std::nullopt,
            {{"name", "0"}, {"airport_id", "1"}, {"network_name", "2"}, {"wireless_security", "3"},
             {"Password", "4"}, {"Network password", "5"}, {"disk_password", "6"}, {"website", "7"},
             {"Billing info", "8"}, {"wireless_password", "9"}, {"server", "12"}, {"username", "13"}}};
        // The label is "Expiration" here, but "Expiration Date" in the membership and driver's
        // license templates.
        const TemplateEntry insurance = {"finance.insurance", std::nullopt,
            {{"Company", "0"}, {"Policy name", "1"}, {"Policy Number", "2"}, {"Policy Type", "3"},
             {"Premium", "5"}, {"Sum assured", "6"}, {"Issue date", "7"}, {"Expiration", "8"}, {"Term", "9"},
             {"Customer ID", "11"}, {"URL", "12"}, {"Username", "13"}, {"Password", "14"}, {"Agent name", "16"},
             {"Helpline", "17"}, {"Renewal date", "18"}, {"Policy holder", "19"}, {"Nominee", "20"},
             {"Online access", "110"}, {"Additional details", "111"}}};
        // "Name" and "Number" have the same uids in the driver's license, 0 and 1, so "Date" is
        // the only label that sets this template apart from it.
        const TemplateEntry socialSecurity = {"misc.socialsecurityno", std::nullopt,
            {{"Name", "0"}, {"Number", "1"}, {"Date", "2"}}};
        // Many names of web-form inputs lead to the same two fields: "userid" or "wpname" to 10,
        // "session[password]" or "pass" to 11. "Url" must keep 13, which cardMac writes directly.
        const TemplateEntry login = {"login.default", std::nullopt,
            {{"auth", "10"}, {"identifier", "10"}, {"session[username_or_email]", "10"}, {"session_key", "10"},
             {"user[login]", "10"}, {"userid", "10"}, {"username", "10"}, {"wpname", "10"}, {"pass", "11"},
             {"password", "11"}, {"session[password]", "11"}, {"session_password", "11"}, {"user[password]", "11"},
             {"wppassword", "11"}, {"E-mail", "12"}, {"email", "12"}, {"Url", "13"}, {"url", "13"},
             {"Phone", "14"}, {"Security Question", "15"}, {"Security Answer", "16"},
             {"Additional details", "101"}, {"TOTP", "102"}}};
        // The German captions hold copies of the same local entries, so a change to a template
        // above reaches both languages. The key "Login" must stay spelled as cardMac puts it into
        // m_cardType.
        return TemplateTable{
            {"Person", person},
            {"Passport", passport},
            {"Address", address},
            {"Credit Card", creditCard},
            {"Bank Account", bankAccount},
            {"Software License", softwareLicense},
            {"Database", database},
            {"Driver's License", driversLicense},
            {"Server", server},
            {"Email Account", emailAccount},
            {"Membership", membership},
            {"Instant Messenger", instantMessenger},
            {"Wi-Fi Password", wifiPassword},
            {"Insurance", insurance},
            {"Social Security", socialSecurity},
            {"Login", login},
            {"Ausweis", passport},
            {"Adresszeile", address},
            {"Kreditkarte", creditCard},
            {"Bankkonto", bankAccount},
        };
    }();
    return table;
}

}  // namespace ImportHelper
