/*
 * Compares the shipped template catalogue with tables written out here, then tries lookups, broken
 * files, defaults and the German version. TemplateCatalog is one object per process, and a
 * successful load replaces its whole content, so each test loads the catalogue it needs before
 * asking for anything. Loading turns the numeric icon ids of templates into names through the
 * legacy icon map, so that map has to be loaded first. The objects handed out are held by pointer
 * and outlive a later load, which lets a test compare two catalogues.
 */
#include "TemplateTestSupport.h"

#include "records/Category.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Kelvra;
using TemplateTest::loadShippedCatalogue;
using TemplateTest::resourcesFolder;

namespace {

// One expected category. The icon is compared as text, and templates says how many consecutive
// rows of kTemplates belong to this category.
struct CategoryRow {
    const char* uid;
    const char* name;
    const char* icon;
    size_t templates;
};

// The order is part of the expectation. The counts add up to 57 (five times 1, then 6, 4, 6, 9 and
// 27), which must equal the number of rows in kTemplates; a template added to one table needs its
// change in the other.
const CategoryRow kCategories[] = {
    {"login", "Login", "1001", 1},       {"creditcard", "Credit Card", "1002", 1},
    {"identity", "Identity", "1018", 1}, {"note", "Note", "1007", 1},
    {"password", "Password", "1006", 1}, {"finance", "Finance", "1003", 6},
    {"license", "License", "1005", 4},   {"travel", "Travel", "1009", 6},
    {"computer", "Computer", "1004", 9}, {"misc", "Miscellaneous", "1010", 27},
};

// One expected template. file is the icon name after the lookup in the legacy map, not the id from
// the JSON. fields counts section headings too: the 9 of "login.default" include "ADDITIONAL
// DETAILS".
struct TemplateRow {
    const char* uid;
    const char* name;
    const char* file;
    size_t fields;
};

// Rows stand in catalogue order, grouped like kCategories, and carry no category of their own: the
// test derives it from the position. After the five categories with one template each, finance
// takes indexes 5 to 10 and license 11 to 14. Icon names may repeat, as "misc/security" does, and
// uids are compared with their case, as in "misc.Aadhar".
const TemplateRow kTemplates[] = {
    {"login.default", "Default", "misc/login", 9},
    {"creditcard.default", "Credit Card", "cc/others", 19},
    {"identity.default", "Identity", "misc/user", 47},
    {"note.default", "Note", "misc/secure_note", 0},
    {"password.default", "Password", "misc/password_2", 3},
    {"finance.bankaccount", "Bank account", "misc/bank", 30},
    {"finance.insurance", "Insurance policy", "misc/insurance_policy", 21},
    {"finance.stock", "Stock investment", "misc/stock_investment", 14},
    {"finance.mutualfund", "Mutual fund", "misc/mutual_fund", 12},
    {"finance.loan", "Loan/Mortgage", "misc/loan", 14},
    {"finance.other", "Other finance", "misc/finance", 2},
    {"license.driving", "Driving license", "misc/driving_license_1", 13},
    {"license.hunting", "Outdoor license", "misc/outdoor_license", 9},
    {"license.software", "Software license", "misc/software_license", 26},
    {"license.other", "Other license", "misc/driving_license_2", 2},
    {"travel.passport", "Passport", "misc/passport", 18},
    {"travel.visa", "Traveling visa", "misc/travelling_visa", 20},
    {"travel.freqflyer", "Frequent flyer", "misc/flight_2", 10},
    {"travel.hotelreservation", "Hotel reservation", "misc/hotel_reservation", 15},
    {"travel.flightdetails", "Flight detail", "misc/flight_1", 13},
    {"travel.other", "Other travel", "misc/location", 2},
    {"computer.database", "Database", "misc/database", 9},
    {"computer.emailaccount", "E-mail account", "misc/email_account_1", 24},
    {"computer.ftp", "FTP account", "misc/ftp_account", 9},
    {"computer.messaging", "Instant messaging", "misc/instant_messaging", 7},
    {"computer.internetprovider", "Internet provider", "misc/internet_provider", 18},
    {"computer.server", "Server", "misc/server", 20},
    {"computer.wifi", "Wireless router", "misc/wireless_router", 12},
    {"computer.hosting", "Web hosting", "misc/web_hosting", 15},
    {"computer.other", "Other computer", "misc/computer", 2},
    {"misc.clothsize", "Cloth size", "misc/cloth_size", 10},
    {"misc.combilock", "Combination lock", "misc/combination_lock", 2},
    {"misc.prescription", "Prescription", "misc/prescription", 9},
    {"misc.lens", "Lens prescription", "misc/lens_prescription", 5},
    {"misc.regcode", "Registration code", "misc/registration_code", 3},
    {"misc.vehicleinfo", "Vehicle info", "misc/vehicle", 21},
    {"misc.voicemail", "Voice mail", "misc/voicemail", 2},
    {"misc.address", "Address", "misc/address", 10},
    {"misc.contact", "Contact", "misc/contact", 7},
    {"misc.emergencyno", "Emergency numbers", "misc/emergency_numbers", 11},
    {"misc.socialsecurityno", "Social Security Number", "misc/security", 3},
    {"misc.rewardprogram", "Reward program", "misc/reward_program", 10},
    {"misc.serial", "Serial number", "misc/serial_number", 7},
    {"misc.propertyinfo", "Property info", "misc/property", 19},
    {"misc.calling", "Calling card", "misc/calling", 12},
    {"misc.identity", "Identity card", "misc/identity_card", 8},
    {"misc.isic", "ISIC card", "misc/isic_card", 7},
    {"misc.itic", "ITIC card", "misc/doctor", 7},
    {"misc.library", "Library card", "misc/library_card", 12},
    {"misc.voter", "Voter card", "misc/voter_card", 15},
    {"misc.itz", "ITZ card", "misc/itz_card", 11},
    {"misc.membership", "Membership card", "misc/club_membership", 14},
    {"misc.pan", "PAN card", "misc/pan_card", 9},
    {"misc.cellphone", "Cell phone info", "misc/cell_phone", 10},
    {"misc.service", "Service provider", "misc/service_provider", 10},
    {"misc.Aadhar", "Aadhar card (Indian UID)", "misc/security", 8},
    {"misc.other", "Other miscellaneous", "misc/briefcase", 2},
};

// One expected field. There is no column for the order, because it follows from the position. A
// uid identifies a field only within its template: 15 is "Security question" in the login template
// and "Username" in the credit card one.
struct FieldRow {
    int32_t uid;
    const char* label;
    const char* type;
    bool sensitive;
    const char* formId;
};

// Compares a template's fields with the expected list by position, so a swapped pair fails even
// when both fields are right in themselves. An ASSERT that fails here ends only this function, and
// the calling test goes on with its next list.
void expectFields(const std::string& templateUuid, const std::vector<FieldRow>& expected)
{
    const auto record = TemplateCatalog::instance().getTemplate(templateUuid);
    ASSERT_TRUE(record) << templateUuid;
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(record->fields.size(), expected.size()) << templateUuid;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateField& f = record->fields[i];
        const FieldRow& e = expected[i];
        // Adds the template and the field index to the message of a failed check in this pass,
        // since values such as a uid or a flag alone would not tell which field was meant.
        SCOPED_TRACE(templateUuid + " field " + std::to_string(i));
        EXPECT_EQ(f.uid, e.uid);
        EXPECT_EQ(f.label, e.label);
        EXPECT_EQ(f.type, e.type);
        EXPECT_EQ(f.sensitive, e.sensitive);
        EXPECT_EQ(f.formId, e.formId);
        // The order counts from 1 and includes section headings: the field at index 4 has order 5.
        EXPECT_EQ(f.order, static_cast<int32_t>(i + 1));
        EXPECT_EQ(f.deleted, 0);
    }
}

// Walks categories and templates side by side with the two tables. Sizes are asserted before they
// are used as loop bounds or indexes, while single values use EXPECT, so one run reports as many
// differences as possible.
TEST(TemplateCatalog, EnglishCatalogueHoldsEveryCategoryAndTemplateInOrder)
{
    loadShippedCatalogue();
    const auto& catalog = TemplateCatalog::instance();
    const auto categories = catalog.getCategories();
    ASSERT_EQ(categories.size(), std::size(kCategories));
    // Runs on across all categories and is not reset for each one; this is what links the flat
    // template table to the nested catalogue.
    size_t next = 0;
    for (size_t c = 0; c < categories.size(); ++c) {
        const Category& category = *categories[c];
        EXPECT_EQ(category.uuid, kCategories[c].uid);
        EXPECT_EQ(category.title, kCategories[c].name);
        EXPECT_EQ(category.icon, kCategories[c].icon);
        EXPECT_EQ(category.deleted, 0);
        ASSERT_EQ(category.templates.size(), kCategories[c].templates) << category.uuid;
        for (const auto& record : category.templates) {
            // Stops before the row is read if the catalogue has more templates than the table.
            ASSERT_LT(next, std::size(kTemplates));
            const TemplateRow& row = kTemplates[next++];
            EXPECT_EQ(record->uuid, row.uid);
            EXPECT_EQ(record->title, row.name);
            EXPECT_EQ(record->icon.type, Icon::BuiltIn);
            EXPECT_EQ(record->icon.file, row.file) << row.uid;
            // Each template also names its category, and this must agree with the category whose
            // list it was found in.
            EXPECT_EQ(record->categoryUuid, category.uuid);
            EXPECT_FALSE(record->deleted);
            EXPECT_EQ(record->fields.size(), row.fields) << row.uid;
            // A new set for each template, because uids need to be unique only within one.
            std::set<int32_t> uids;
            for (size_t i = 0; i < record->fields.size(); ++i) {
                EXPECT_EQ(record->fields[i].order, static_cast<int32_t>(i + 1));
                EXPECT_TRUE(uids.insert(record->fields[i].uid).second) << row.uid << " repeats a uid";
                EXPECT_FALSE(record->fields[i].label.empty());
            }
        }
    }
    // Catches the opposite case to the check inside the loop: rows left over at the end of the
    // table. With all matched, next is 57.
    EXPECT_EQ(next, std::size(kTemplates));
    // The catch-all templates of the five larger categories have just two fields each, and both
    // must be plain text.
    for (const char* other : {"finance.other", "license.other", "travel.other", "computer.other", "misc.other"})
        for (const auto& field : catalog.getTemplate(other)->fields)
            EXPECT_EQ(field.type, "text") << other;
}

// Spells out the complete field lists of the five categories with a single template; for the other
// templates the test above checks counts, order and unique uids.
TEST(TemplateCatalog, SpecifiedFieldListsAreExact)
{
    loadShippedCatalogue();
    // The list order is not the uid order: 12 comes before 11 here, and heading 101 stands between
    // 13 and 14. Sorting either side by uid would break the comparison.
    expectFields("login.default", {{10, "Username", "username", false, ""},
                                   {12, "E-mail", "email", false, ""},
                                   {11, "Password", "password", true, ""},
                                   {13, "Website", "url", false, ""},
                                   {101, "ADDITIONAL DETAILS", "section", false, ""},
                                   {14, "Phone number", "phone", false, ""},
                                   {102, "One-time code", "totp", false, ""},
                                   {15, "Security question", "text", false, ""},
                                   {16, "Security answer", "text", true, ""}});
    // Of the fields here only the CVC, the PIN and the two passwords are marked sensitive; the
    // card number itself is not.
    expectFields("creditcard.default", {{0, "Cardholder", "ccName", false, ""},
                                        {17, "Type", "ccType", false, ""},
                                        {1, "Number", "ccNumber", false, ""},
                                        {2, "CVC", "ccCvc", true, ""},
                                        {3, "PIN", "ccPin", true, ""},
                                        {4, "Expiry date", "ccExpiry", false, ""},
                                        {103, "INTERNET BANKING", "section", false, ""},
                                        {15, "Username", "username", false, ""},
                                        {16, "Login password", "password", true, ""},
                                        {9, "Transaction password", "ccTxnpassword", true, ""},
                                        {14, "Website", "url", false, ""},
                                        {104, "ADDITIONAL DETAILS", "section", false, ""},
                                        {6, "Issuing bank", "ccBankname", false, ""},
                                        {7, "Issued on", "date", false, ""},
                                        {18, "Valid from", "ccValidfrom", false, ""},
                                        {10, "Credit limit", "numeric", false, ""},
                                        {11, "Withdrawal limit", "numeric", false, ""},
                                        {12, "Interest rate", "numeric", false, ""},
                                        {8, "If lost, call", "phone", false, ""}});
    expectFields(
        "password.default",
        {{0, "Login", "username", false, ""}, {1, "Password", "password", true, ""}, {2, "Access", "text", false, ""}});
    // The empty list is still a check: expectFields first asserts that the template exists, then
    // that it has no fields.
    expectFields("note.default", {});
    // The only one of these lists with form ids. Headings and the password have none. Form ids may
    // repeat, unlike uids: the home street (143) and the work street (221) both have "street", so
    // a form id alone does not identify a field.
    expectFields("identity.default", {{129, "Initial", "text", false, "initial"},
                                      {130, "First name", "text", false, "firstname"},
                                      {131, "Middle name", "text", false, "middlename"},
                                      {132, "Last name", "text", false, "lastname"},
                                      {133, "Gender", "text", false, "gender"},
                                      {134, "Birth date", "date", false, "dob"},
                                      {212, "Social Security Number", "text", false, "social_security_number"},
                                      {141, "HOME ADDRESS", "section", false, ""},
                                      {143, "Street", "text", false, "street"},
                                      {144, "City", "text", false, "city"},
                                      {145, "State", "text", false, "state"},
                                      {146, "Country", "text", false, "country"},
                                      {147, "ZIP", "text", false, "zip"},
                                      {148, "CONTACT DETAILS", "section", false, ""},
                                      {149, "Phone number", "phone", false, "phonedefault"},
                                      {151, "Phone home", "phone", false, "phonehome"},
                                      {140, "Phone work", "phone", false, "phonework"},
                                      {135, "WORK DETAILS", "section", false, ""},
                                      {136, "Occupation", "text", false, "occupation"},
                                      {137, "Company", "text", false, "company"},
                                      {138, "Department", "text", false, "department"},
                                      {139, "Job title", "text", false, "jobtitle"},
                                      {213, "Organization", "text", false, "organization"},
                                      {220, "WORK ADDRESS", "section", false, ""},
                                      {221, "Street", "text", false, "street"},
                                      {222, "City", "text", false, "city"},
                                      {223, "State", "text", false, "state"},
                                      {224, "Country", "text", false, "country"},
                                      {225, "ZIP", "text", false, "zip"},
                                      {152, "SOCIAL", "section", false, ""},
                                      {153, "Twitter", "text", false, "twitter"},
                                      {154, "Facebook", "text", false, "facebook"},
                                      {155, "LinkedIn", "text", false, "linkedin"},
                                      {156, "Skype", "text", false, "skype"},
                                      {157, "Instagram", "text", false, "instagram"},
                                      {158, "Yahoo", "text", false, "yahoo"},
                                      {159, "MSN", "text", false, "msn"},
                                      {160, "ICQ", "text", false, "icq"},
                                      {161, "AIM", "text", false, "aim"},
                                      {162, "ADDITIONAL DETAILS", "section", false, ""},
                                      {163, "Website", "url", false, "website"},
                                      {164, "Username", "username", false, "username"},
                                      {165, "E-mail", "email", false, "email"},
                                      {169, "Password", "password", true, ""},
                                      {166, "Secret question", "text", false, "secretq"},
                                      {167, "Secret answer", "text", true, "secreta"},
                                      {168, "Signature", "text", false, "signature"}});
}

// Unknown keys are no error in any of these lookups: the result is an empty label, a null pointer
// or an empty list, depending on the method. Callers have to check pointers before they use them.
TEST(TemplateCatalog, Lookups)
{
    loadShippedCatalogue();
    const auto& catalog = TemplateCatalog::instance();
    EXPECT_EQ(catalog.labelForField("login.default", 13), "Website");
    EXPECT_EQ(catalog.labelForField("login.default", 99), "");
    EXPECT_EQ(catalog.labelForField("nosuch", 13), "");
    EXPECT_EQ(catalog.getTemplate("nosuch"), nullptr);
    EXPECT_EQ(catalog.getCategory("nosuch"), nullptr);
    EXPECT_TRUE(catalog.getTemplatesOfCategory("nosuch").empty());
    EXPECT_EQ(catalog.getTemplatesOfCategory("finance").size(), 6u);

    const auto misc = catalog.iconOfCategory("misc");
    ASSERT_TRUE(misc);
    // A category's icon for display is the one of its last template, not its own font icon "1010":
    // misc ends with "misc.other", whose icon is the briefcase. Login has a single template, so
    // there the last is also the first.
    EXPECT_EQ(misc->file, "misc/briefcase");
    EXPECT_EQ(catalog.iconOfCategory("login")->file, "misc/login");
    EXPECT_EQ(catalog.iconOfCategory("nosuch"), nullptr);

    const nlohmann::json list = catalog.toJSON();
    ASSERT_EQ(list.size(), 10u);
    // The list form holds three values per category and no templates. The keys come out in
    // alphabetical order because nlohmann::json sorts object keys, so the text can be compared as
    // a whole.
    EXPECT_EQ(list[0].dump(), R"({"icon":"1001","title":"Login","uuid":"login"})");
}

// A file can fail in two ways: load returns false, or an exception leaves it. Either way the
// catalogue loaded before has to stay complete, so a caller has to be ready for both.
TEST(TemplateCatalog, FailedLoadsKeepTheCatalogue)
{
    loadShippedCatalogue();
    auto& catalog = TemplateCatalog::instance();
    // Kept for the pointer comparison at the end, which shows that the very same object is still
    // in place and not an equal one read again.
    const auto before = catalog.getTemplate("login.default");
    EXPECT_FALSE(catalog.load("/nonexistent/templates.json"));
    EXPECT_EQ(catalog.getCategories().size(), 10u);

    const std::string path = testing::TempDir() + "kelvra-catalogue-bad.json";
    // An empty array is refused as well as an object and text that does not parse. All three are
    // reported by the return value, without an exception.
    const char* documents[] = {
        "[]",
        "{}",
        "not json",
    };
    for (const char* text : documents) {
        std::ofstream(path) << text;
        EXPECT_FALSE(catalog.load(path)) << text;
    }
    // A broken entry after good ones: the error leaves load and nothing of the file is kept.
    const char* broken[] = {
        R"([{"name":"A","uid":"a","icon":{"font-id":1},"items":[]},{"name":"B","icon":{"font-id":2},"items":[]}])",
        R"([{"name":"A","uid":"a","icon":{"font-id":1},"items":[{"name":"T","uid":"a.t","icon":{"id":21},)"
        R"("fields":[{"uid":"x1","label":"L"}]}]}])",
        R"([{"name":"A","uid":"a","icon":{"font-id":1},"items":[{"name":"T","uid":"a.t","icon":{"id":21},)"
        R"("fields":[{"uid":"99999999999","label":"L"}]}]}])",
    };
    for (const char* text : broken) {
        std::ofstream(path) << text;
        EXPECT_ANY_THROW(catalog.load(path)) << text;
        // Category "a" of the first document is valid by itself. If it were stored before the
        // error came up, the count would no longer be 10.
        EXPECT_EQ(catalog.getCategories().size(), 10u) << text;
    }
    std::remove(path.c_str());
    EXPECT_EQ(catalog.getTemplate("login.default"), before);
}

// Uses a tiny catalogue to pin down what optional keys default to and how the text of a field uid
// becomes a number.
TEST(TemplateCatalog, FieldDefaultsAndUidText)
{
    // Loaded here so that the icon ids in the small file can be resolved; id 22 must give
    // "misc/secure_note" at the end.
    ASSERT_TRUE(loadLegacyIconMap(resourcesFolder() + "legacy.json"));
    const std::string path = testing::TempDir() + "kelvra-catalogue-small.json";
    // The uid text is read as far as it forms a number: " +12abc" gives 12, with the leading blank
    // and plus sign accepted and the letters dropped, and "-3" stays negative. The second template
    // has no "fields" key at all.
    std::ofstream(path) << R"([{"name":"A","uid":"a","icon":{"font-id":7},"items":[
        {"name":"T","uid":"a.t","icon":{"id":999},"fields":[
            {"uid":" +12abc","label":"Plain"},
            {"uid":"-3","label":"Secret","type":"pin","sensitive":true,"form-id":"pin"},
            {"uid":"4","label":"Nullable","sensitive":null}]},
        {"name":"Empty","uid":"a.e","icon":{"id":22}}]}])";
    auto& catalog = TemplateCatalog::instance();
    // The small catalogue now stands in place of the shipped one, so a test that runs afterwards
    // in the same process has to load its own.
    ASSERT_TRUE(catalog.load(path));
    std::remove(path.c_str());
    const auto record = catalog.getTemplate("a.t");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->icon.file, "misc/login"); // an id the map lacks
    ASSERT_EQ(record->fields.size(), 3u);
    EXPECT_EQ(record->fields[0].uid, 12);
    // "text" is the type when the key is absent. sensitive is false when absent and also, as the
    // third field shows, when it is null.
    EXPECT_EQ(record->fields[0].type, "text");
    EXPECT_FALSE(record->fields[0].sensitive);
    EXPECT_EQ(record->fields[1].uid, -3);
    EXPECT_TRUE(record->fields[1].sensitive);
    EXPECT_EQ(record->fields[1].formId, "pin");
    EXPECT_FALSE(record->fields[2].sensitive);
    EXPECT_TRUE(catalog.getTemplate("a.e")->fields.empty());
    // Template "a.t" comes first and has the fallback icon, so this name can only come from the
    // last template, "a.e" with id 22.
    EXPECT_EQ(catalog.iconOfCategory("a")->file, "misc/secure_note");
}

// A stored vault entry can outlast a change of language only if uids and types agree, so
// everything but the texts must be equal in both files. Titles of categories and templates are
// left out of the loop because they are translated.
TEST(TemplateCatalog, GermanCatalogueMatchesTheEnglishOneButForTexts)
{
    loadShippedCatalogue("en");
    // The list keeps the English objects alive while the next load replaces the catalogue's
    // content; no English data is read after that load.
    const auto english = TemplateCatalog::instance().getCategories();
    loadShippedCatalogue("de");
    const auto german = TemplateCatalog::instance().getCategories();
    ASSERT_EQ(german.size(), english.size());
    size_t translated = 0;
    for (size_t c = 0; c < english.size(); ++c) {
        EXPECT_EQ(german[c]->uuid, english[c]->uuid);
        EXPECT_EQ(german[c]->icon, english[c]->icon);
        // Equal sizes are asserted at each level before the inner loop uses one index for both
        // languages.
        ASSERT_EQ(german[c]->templates.size(), english[c]->templates.size());
        for (size_t t = 0; t < english[c]->templates.size(); ++t) {
            const Template& de = *german[c]->templates[t];
            const Template& en = *english[c]->templates[t];
            EXPECT_EQ(de.uuid, en.uuid);
            EXPECT_EQ(de.icon, en.icon);
            ASSERT_EQ(de.fields.size(), en.fields.size()) << en.uuid;
            for (size_t f = 0; f < en.fields.size(); ++f) {
                EXPECT_EQ(de.fields[f].uid, en.fields[f].uid) << en.uuid;
                EXPECT_EQ(de.fields[f].type, en.fields[f].type) << en.uuid;
                EXPECT_EQ(de.fields[f].sensitive, en.fields[f].sensitive) << en.uuid;
                EXPECT_EQ(de.fields[f].formId, en.fields[f].formId) << en.uuid;
                // The comparison adds 1 for a label that differs and 0 for one that is the same in
                // both languages.
                translated += de.fields[f].label != en.fields[f].label;
            }
        }
    }
    // Guards against a German file that is merely a copy of the English one, which would pass all
    // checks above. It is a lower bound and not an exact count, so labels may stay the same in
    // both languages.
    EXPECT_GT(translated, 300u);
    // The German catalogue was loaded last, so the lookups now answer in German, while the uuid
    // "login" and the icon are unchanged.
    const auto login = TemplateCatalog::instance().getCategory("login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->title, "Anmeldung");
    EXPECT_EQ(login->icon, "1001");
    EXPECT_EQ(TemplateCatalog::instance().labelForField("login.default", 11), "Passwort");
}

} // namespace
