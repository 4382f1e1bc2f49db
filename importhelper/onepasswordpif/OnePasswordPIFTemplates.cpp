/*
 * Holds the fixed table that links each record type name of the export to a template, and the
 * field names of that type to the template's field uids. Each template is first built as a named
 * entry, and the table at the end then assigns type names to these entries, so several types can
 * share one. A uid has meaning only within its own template: the same field name may carry
 * different uids in two entries.
 */
#include "onepasswordpif/OnePasswordPIF.h"

namespace ImportHelper {

// Type name -> template; source names of the fields compared exactly
// ("issue_date " and " Card type" with their blanks).
const TemplateTable& OnePasswordPIF::templateTable()
{
    // The lambda runs once, on the first call, and later calls reuse the finished table. The
    // language makes this first initialization happen once even when threads call at the same
    // time.
    static const TemplateTable table = [] {
        // Different source names may lead to one uid: "url" and "website" both give 13, and both
        // spellings of "totp" give 102, since the comparison is exact about case.
        const TemplateEntry loginDefault = {"login.default", std::nullopt, {{"username", "10"}, {"password", "11"}, {"email", "12"}, {"url", "13"}, {"website", "13"},
            {"phone", "14"}, {"TOTP", "102"}, {"totp", "102"}}};
        // "username" and "password" are 0 and 1 here but 10 and 11 in the login entry, so pairs
        // cannot be copied between entries without changing their uids.
        const TemplateEntry passwordDefault = {"password.default", std::nullopt, {{"username", "0"}, {"password", "1"}}};
        // With no pairs, the template can still be chosen for a type, but this entry gives no
        // field a uid.
        const TemplateEntry noteDefault = {"note.default", std::nullopt, {}};
        // The uids have gaps, such as 4 followed by 6. They are values and not positions, so they
        // must not be renumbered when a pair is added or removed.
        const TemplateEntry creditcardDefault = {"creditcard.default", std::nullopt, {{"cardholder", "0"}, {"ccnum", "1"}, {"cvv", "2"}, {"pin", "3"}, {"expiry", "4"},
            {"bank", "6"}, {"phoneTollFree", "8"}, {"creditLimit", "10"}, {"cashLimit", "11"},
            {"interest", "12"}, {"website", "14"}, {"type", "17"}, {"validFrom", "18"}}};
        // "Username" is listed with a capital and "password" without one. Because names are
        // compared exactly, a field called "username" finds no uid in this entry.
        const TemplateEntry financeBankaccount = {"finance.bankaccount", std::nullopt, {{"owner", "0"}, {"accountType", "1"}, {"accountNo", "2"}, {"bankName", "4"},
            {"routingNo", "5"}, {"Branch name", "6"}, {"Branch code", "7"}, {"swift", "8"},
            {"iban", "9"}, {"Debit card number", "11"}, {"pin", "12"}, {"Expiry date", "13"},
            {"cvv", "14"}, {"Customer id", "16"}, {"website", "17"}, {"Username", "18"},
            {"password", "19"}, {"Transaction password", "20"}, {"phone", "22"}, {"T-PIN", "23"},
            {"address", "24"}, {"Branch phone", "25"}, {" Card type", "26"},
            {"Withdrawal limit", "27"}, {"Internet banking", "105"}, {"Registered phone", "106"},
            {"Branch details", "107"}, {"Linked card", "108"}, {"Additional details", "109"},
            {"IFSC code", "169"}}};
        // "address", "street" and "city" have uids of their own, 142 to 144, so an address given
        // in parts can be placed part by part.
        const TemplateEntry identityDefault = {"identity.default", std::nullopt, {{"initial", "129"}, {"firstname", "130"}, {"lastname", "132"}, {"sex", "133"},
            {"birthdate", "134"}, {"occupation", "136"}, {"company", "137"}, {"department", "138"},
            {"jobtitle", "139"}, {"busphone", "140"}, {"address", "142"}, {"street", "143"},
            {"city", "144"}, {"defphone", "149"}, {"cellphone", "150"}, {"homephone", "151"},
            {"skype", "156"}, {"yahoo", "158"}, {"msn", "159"}, {"icq", "160"}, {"aim", "161"},
            {"website", "163"}, {"username", "164"}, {"email", "165"}, {"reminderq", "166"},
            {"remindera", "167"}, {"forumsig", "168"}}};
        // Three mail addresses are kept apart by name: "Admin e-mail" is 4, "support_email" is 10
        // and "reg_email" is 180. A plain "email" is not listed here.
        const TemplateEntry licenseSoftware = {"license.software", std::nullopt, {{"product_version", "0"}, {"reg_code", "1"}, {"reg_name", "3"}, {"Admin e-mail", "4"},
            {"company", "5"}, {"download_link", "6"}, {"publisher_name", "8"}, {"website", "9"},
            {"support_email", "10"}, {"retail_price", "12"}, {"order_date", "13"},
            {"order_number", "14"}, {"order_total", "15"}, {"Product name", "16"},
            {"No. of users", "17"}, {"Login page", "18"}, {"Username", "19"}, {"password", "20"},
            {"Helpline", "21"}, {"reg_email", "180"}, {"One time fee", "181"},
            {"Subscription fee", "182"}, {"Subscription due", "183"}, {"Order details", "184"},
            {"Admin access", "185"}, {"Additional details", "186"}}};
        // "Server" is capitalised here, while the wifi entry lists "server"; neither spelling
        // matches in place of the other.
        const TemplateEntry computerDatabase = {"computer.database", std::nullopt, {{"Server", "0"}, {"port", "1"}, {"database", "2"}, {"username", "3"}, {"password", "4"},
            {"sid", "5"}, {"alias", "6"}, {"options", "7"}, {"database_type", "8"}}};
        // Two logins are kept apart: the admin console uses 11 and 12, and the plain "username"
        // and "password" use 175 and 176.
        const TemplateEntry computerServer = {"computer.server", std::nullopt, {{"Service", "0"}, {"Tasks", "1"}, {"OS", "2"}, {"RAM", "3"}, {"Storage", "4"},
            {"CPU", "5"}, {"RAID", "6"}, {"Location", "7"}, {"IP address", "8"}, {"DNS", "9"},
            {"admin_console_username", "11"}, {"admin_console_password", "12"},
            {"support_contact_url", "14"}, {"Billing info", "15"}, {"admin_console_url", "16"},
            {"Hosting provider", "17"}, {"Helpline", "18"}, {"Port", "19"}, {"username", "175"},
            {"password", "176"}}};
        // Four passwords have separate uids, so none takes the place of another: "password" 4,
        // "Network password" 5, "disk_password" 6 and "wireless_password" 9.
        const TemplateEntry computerWifi = {"computer.wifi", std::nullopt, {{"name", "0"}, {"airport_id", "1"}, {"network_name", "2"}, {"wireless_security", "3"},
            {"password", "4"}, {"Network password", "5"}, {"disk_password", "6"}, {"website", "7"},
            {"Billing info", "8"}, {"wireless_password", "9"}, {"server", "12"}, {"username", "13"}}};
        // Incoming and outgoing settings partly share a uid: both ports give 7, both user names
        // 170, and the plain, POP and SMTP passwords 171. A record that fills both sides therefore
        // has two source fields for one uid, while "pop_server" and "smtp_server" stay apart as 3
        // and 5.
        const TemplateEntry computerEmailaccount = {"computer.emailaccount", std::nullopt, {{"E-mail", "0"}, {"pop_server", "3"}, {"IMAP server", "4"}, {"smtp_server", "5"},
            {"pop_port", "7"}, {"smtp_port", "7"}, {"website", "8"}, {"Server type", "9"},
            {"pop_authentication", "11"}, {"smtp_authentication", "11"}, {"smtp_security", "15"},
            {"Auth. method", "16"}, {"provider", "18"}, {"local", "19"}, {"Helpline", "20"},
            {"Web access", "21"}, {"pop_security", "21"}, {"Incoming server", "112"},
            {"Outgoing server", "113"}, {"Contact information", "114"}, {"pop_username", "170"},
            {"smtp_username", "170"}, {"password", "171"}, {"pop_password", "171"},
            {"smtp_password", "171"}}};
        // The holder is "fullname" here but "name" in the hunting entry, and the end date is
        // "expiry_date" here but "expires" there. The two licenses need separate lists although
        // they look alike.
        const TemplateEntry licenseDriving = {"license.driving", std::nullopt, {{"fullname", "0"}, {"number", "1"}, {"class", "2"}, {"state", "3"}, {"country", "4"},
            {"expiry_date", "5"}, {"Issued on", "6"}, {"If lost, call", "7"}, {"sex", "8"},
            {"birthdate", "9"}, {"address", "10"}, {"height", "11"}, {"conditions", "13"}}};
        const TemplateEntry licenseHunting = {"license.hunting", std::nullopt, {{"name", "0"}, {"number", "1"}, {"state", "2"}, {"Region", "3"}, {"country", "4"},
            {"valid_from", "5"}, {"expires", "6"}, {"game", "7"}, {"Quota", "8"}}};
        // Trimming the blank at the end of "issue_date " would stop that field from matching. "If
        // lost, call" is a single name with a comma in it, not two.
        const TemplateEntry travelPassport = {"travel.passport", std::nullopt, {{"fullname", "0"}, {"type", "1"}, {"number", "2"}, {"birthplace", "4"}, {"birthdate", "5"},
            {"Issued at", "6"}, {"issue_date ", "7"}, {"expiry_date", "8"}, {"issuing_country", "9"},
            {"Authority", "10"}, {"Replacements", "12"}, {"If lost, call", "13"}, {"sex", "14"},
            {"Nationality", "15"}, {"Online access", "187"}, {"website", "188"}, {"Username", "189"},
            {"password", "190"}}};
        const TemplateEntry miscSocialsecurityno = {"misc.socialsecurityno", std::nullopt, {{"name", "0"}, {"number", "1"}, {"date", "2"}}};
        // The company and the member have names of their own, "company_name" 0 and "member_name"
        // 1, so a plain "name" gets no uid here.
        const TemplateEntry miscRewardprogram = {"misc.rewardprogram", std::nullopt, {{"company_name", "0"}, {"member_name", "1"}, {"number", "2"}, {"pin", "3"},
            {"member_since", "6"}, {"customer_service_phone", "7"}, {"Reservation phone", "8"},
            {"website", "9"}, {"additional", "10"}}};
        // Like the note entry, this one lists no fields, so it settles the template but no field
        // uid.
        const TemplateEntry miscMembership = {"misc.membership", std::nullopt, {}};
        // Five login types share loginDefault, so a change to that entry affects all five; each of
        // the other entries serves one type. A new type needs a line here as well as an entry
        // above, since an entry that is not listed has no effect.
        return TemplateTable{
            {"webforms.WebForm", loginDefault},
            {"wallet.onlineservices.iTunes", loginDefault},
            {"wallet.onlineservices.AmazonS3", loginDefault},
            {"wallet.onlineservices.GenericAccount", loginDefault},
            {"wallet.onlineservices.DotMac", loginDefault},
            {"passwords.Password", passwordDefault},
            {"securenotes.SecureNote", noteDefault},
            {"wallet.financial.CreditCard", creditcardDefault},
            {"wallet.financial.BankAccountUS", financeBankaccount},
            {"identities.Identity", identityDefault},
            {"wallet.computer.License", licenseSoftware},
            {"wallet.computer.Database", computerDatabase},
            {"wallet.computer.UnixServer", computerServer},
            {"wallet.computer.Router", computerWifi},
            {"wallet.onlineservices.Email.v2", computerEmailaccount},
            {"wallet.government.DriversLicense", licenseDriving},
            {"wallet.government.HuntingLicense", licenseHunting},
            {"wallet.government.Passport", travelPassport},
            {"wallet.government.SsnUS", miscSocialsecurityno},
            {"wallet.membership.RewardProgram", miscRewardprogram},
            {"wallet.membership.Membership", miscMembership},
        };
    }();
    // The reference stays valid until the program ends, so callers may keep it without copying the
    // table.
    return table;
}

}  // namespace ImportHelper
