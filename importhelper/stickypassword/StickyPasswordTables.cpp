/*
 * Holds the two constant lookup tables that turn coded values into labelled template fields. The
 * tables meet on the label text: roleTypes() gives the label for a code, and templateTable() gives
 * the field uid for that label within one kind of item. Code "38" yields "Card number", which is
 * uid "1" in the CreditCard row. A label respelled in one table has to be respelled in the other,
 * or the uid is no longer found.
 */
#include "stickypassword/StickyPassword.h"

namespace ImportHelper {

// The kind has to be known before a label is looked up, because uids have a meaning only within
// their row: "Website" is "163" for Identity, "14" for CreditCard and "17" for BankAccount.
const TemplateTable& StickyPassword::templateTable()
{
    // Built at the first call, so code that runs during static initialisation can already use it.
    // Two labels of a row may share a uid, as "Initial" and "Title" do with "129", so a uid can't
    // be turned back into one label.
    static const TemplateTable table = {
        {"Identity",
         {"identity.default", std::nullopt,
          {{"City", "144"}, {"Username", "164"}, {"Initial", "129"}, {"Phone cell", "150"}, {"Title", "129"},
           {"ZIP (Postal code)", "147"}, {"LinkedIn", "155"}, {"Last name", "132"}, {"AIM", "161"},
           {"Country", "146"}, {"MSN ID", "159"}, {"Work", "135"}, {"State", "145"}, {"Contact", "148"},
           {"Department", "138"}, {"Social Security Number", "212"}, {"Website", "163"}, {"Social", "152"},
           {"Work phone", "140"}, {"Organization", "213"}, {"Address Line 1", "142"}, {"ICQ Number", "160"},
           {"Mobile phone", "149"}, {"Birth date", "134"}, {"Company name", "137"}, {"Instagram", "157"},
           {"Yahoo ID", "158"}, {"Additional details", "162"}, {"Signature", "168"}, {"Twitter", "153"},
           {"Middle name", "131"}, {"Security question", "166"}, {"Email", "165"}, {"Job title", "139"},
           {"First name", "130"}, {"Street", "143"}, {"Facebook", "154"}, {"Skype Name", "156"},
           {"Gender", "133"}, {"Home phone", "151"}, {"Security answer", "167"}, {"Occupation", "136"}}}},
        {"CreditCard",
         {"creditcard.default", std::nullopt,
          {{"Card user name", "0"}, {"Credit limit", "10"}, {"Card number", "1"}, {"Withdrawal limit", "11"},
           {"CVC", "2"}, {"Interest rate", "12"}, {"PIN code", "3"}, {"Website", "14"}, {"Card expires", "4"},
           {"Username", "15"}, {"Issuing bank", "6"}, {"Login password", "16"}, {"Issued on", "7"},
           {"Card type", "17"}, {"Customer service phone", "8"}, {"Valid from", "18"},
           {"Transaction password", "9"}, {"Internet banking", "103"}, {"Additional details", "104"}}}},
        {"BankAccount",
         {"finance.bankaccount", std::nullopt,
          {{"Account owner", "0"}, {"Routing number", "5"}, {"Account type", "1"}, {"Bank branch", "6"},
           {"Account number", "2"}, {"Branch code", "7"}, {"Bank name", "4"}, {"SWIFT Code", "8"},
           {"IBAN", "9"}, {"Debit card number", "11"}, {"Bank PIN code", "12"}, {"Expiry date", "13"},
           {"CVV", "14"}, {"Customer id", "16"}, {"Website", "17"}, {"Username", "18"},
           {"Login password", "19"}, {"Transaction password", "20"}, {"Helpline", "22"}, {"T-PIN", "23"},
           {"Bank address", "24"}, {"Bank phone", "25"}, {" Card type", "26"}, {"Withdrawal limit", "27"},
           {"Internet banking", "105"}, {"Registered phone", "106"}, {"Branch details", "107"},
           {"Linked card", "108"}, {"Additional details", "109"}, {"IFSC code", "169"}}}},
    };
    // The reference stays valid until static destruction, so callers need no copy.
    return table;
}

// The keys are text, not numbers: "1" is found but "01" is not, and iteration runs in string
// order, with "10" before "2".
const std::map<std::string, std::string>& StickyPassword::roleTypes()
{
    // A code with a label need not have a uid: "10" gives "Fax", which no row of templateTable()
    // lists. The numbering has gaps too, as 29, 57 and 58 have no entry.
    static const std::map<std::string, std::string> table = {
        {"1", "Title"}, {"2", "First name"}, {"3", "Middle name"}, {"4", "Last name"}, {"5", "Gender"},
        {"6", "Birth date"}, {"7", "Place of birth"}, {"8", "Home phone"}, {"9", "Mobile phone"},
        {"10", "Fax"}, {"11", "Website"}, {"12", "Email"},
        {"13", "Check the Hide email option on forums when available"},
        {"14", "Check the Receive Newsletter option when available"}, {"15", "Yahoo ID"}, {"16", "MSN ID"},
        {"17", "AOL Name"}, {"18", "Skype Name"}, {"19", "ICQ Number"}, {"20", "Preferred login"},
        {"21", "Security question"}, {"22", "Security answer"}, {"23", "Country"}, {"24", "City"},
        {"25", "State"}, {"26", "ZIP (Postal code)"}, {"27", "Address Line 1"}, {"28", "Address Line 2"},
        {"30", "Time zone"}, {"31", "Currency"}, {"32", "Company name"}, {"33", "Department"},
        {"34", "Job title"}, {"35", "Work phone"}, {"36", "Work Website"}, {"37", "Card type"},
        {"38", "Card number"}, {"39", "Validation code"}, {"40", "Card expires"}, {"41", "Valid from"},
        {"42", "Card user name"}, {"43", "Issuing bank"}, {"44", "Customer service phone"},
        {"45", "International service phone"}, {"46", "PIN code"}, {"47", "Bank name"},
        {"48", "Account number"}, {"49", "Account type"}, {"50", "Routing number"}, {"51", "Bank branch"},
        {"52", "Bank phone"}, {"53", "Bank address"}, {"54", "SWIFT Code"}, {"55", "Account owner"},
        {"56", "Bank PIN code"}, {"59", "VAT number"}, {"60", "Company ID"}, {"61", "Bank account"}};
    // The map is const, so operator[] can't be used on it. A reader has to test the result of
    // find(), or expect at() to throw for a code such as "29".
    return table;
}

}  // namespace ImportHelper
