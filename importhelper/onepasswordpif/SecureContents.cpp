// The fields of one 1PIF item: web-form entries, addresses, sections and the
// password member, with the password history handed to the password fields.
#include "onepasswordpif/OnePasswordPIF.h"

#include "utils/ImportFailure.h"
#include "utils/JsonInput.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"
#include "utils/TimeText.h"

#include <charconv>
#include <cmath>

namespace ImportHelper {

namespace {

// Form entries whose name is part of one of these are controls, not data.
bool isControlName(const std::string& name)
{
    // The text searched is the table entry and the text looked for is the name: "birth" counts as
    // a control because "birthday_day" holds it, while "submit_form" does not, as no entry holds
    // all of it. A longer entry added here therefore also catches each shorter name inside it.
    static const char* const names[] = {
        "button",
        "commit",
        "select",
        "reg_email__",
        "websubmit",
        "sgnBt",
        "keepMeSignInOption2",
        "search",
        "link-account-require-email-continue-button",
        "reset-password-get-new-submit-button",
        "reset-password-email-sent-submit-button",
        "reset-password-retreive-password-submit-button",
        "submit",
        "reset-password-token-expired-submit-button",
        "remember_me",
        "mode",
        "tlds[]",
        "birthday_day",
        "birthday_month",
        "birthday_year",
    };
    for (const char* control : names) {
        if (contains(control, name))
            return true;
    }
    return false;
}

// The entry's type decides first, in any letter case, and the name is tried only when the type
// settles nothing. An entry without a type is judged by its name alone.
bool isControl(const std::string& name, const nlohmann::json& entry)
{
    if (valueOf(entry, "type")) {
        const std::string type = toLower(optionalText(entry, "type", "A form entry's \"type\""));
        if (type == "b" || type == "c" || type == "r" || type == "i")
            return true;
    }
    return isControlName(name);
}

// Values that form controls leave behind ("-1", "-", "1").
bool isFiller(const std::string& value) { return contains("-1", value); }

// A number in its shortest decimal form; exponent form from one million on and
// below 1e-4, as "1e+06".
std::string shortestNumber(double value)
{
    // The scientific form comes first because its exponent decides the layout: 202312 gives
    // "2.02312e+05", exponent 5, and so goes on to the fixed form "202312", while 1000000 gives
    // exponent 6 and ends as "1e+06". The value must be finite, since the split relies on an "e"
    // being there.
    char buffer[64];
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, scientific.ptr);
    const size_t e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    if (exponent < -4 || exponent >= 6) {
        std::string mantissa = text.substr(0, e);
        std::string digits = std::to_string(std::abs(exponent));
        // The exponent is rebuilt from an int, which has lost its leading zero, so 6 has to be
        // padded to "06" again.
        if (digits.size() < 2)
            digits.insert(0, "0");
        return mantissa + "e" + (exponent < 0 ? "-" : "+") + digits;
    }
    // Only exponents from -4 to 5 get here, so the fixed form stays short and the same 64 bytes
    // are enough.
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, fixed.ptr);
}

// Builds the heading that precedes a section's own fields. The title is copied as it stands, and a
// section without one gets a null label rather than being refused.
nlohmann::json headerField(const nlohmann::json& section)
{
    const auto title = section.find("title");
    return {
        {"label", title == section.end() ? nlohmann::json(nullptr) : *title}, {"type", "section"}, {"sensitive", 0}};
}

} // namespace

// Besides returning the template, this sets m_cardType, which fieldUid reads, so it has to run for
// an item before that item's fields are built. An unknown type, or one without a template uid,
// clears the member; otherwise the fields would get uids from the item before.
OnePasswordPIF::Template OnePasswordPIF::templateOf(const std::string& typeName)
{
    const TemplateEntry* entry = templateEntry(typeName);
    if (!entry || entry->templateUid.empty()) {
        m_cardType.clear();
        return {};
    }
    m_cardType = typeName;
    return {true, entry->templateUid, categoryOf(entry->templateUid)};
}

// Looks a name up in the template chosen by the last templateOf call. No card type, an unknown
// name and an empty uid all give nothing, and the callers then leave "uid" out of the field.
std::optional<std::string> OnePasswordPIF::fieldUid(const std::string& name) const
{
    const TemplateEntry* entry = m_cardType.empty() ? nullptr : templateEntry(m_cardType);
    if (!entry)
        return std::nullopt;
    // One-time password names carry a varying tail, so they are matched by a part of the name and
    // before the table is tried: in a login template "TOTP_ABC" gives "102".
    if (contains(entry->templateUid, "login") && contains(name, "TOTP_"))
        return "102";
    const auto found = entry->fields.find(name);
    if (found == entry->fields.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

// A field is sensitive when its caller says so or when its label alone sounds secret; a caller
// passing false can therefore still get 1.
int OnePasswordPIF::sensitivity(bool marked, const std::string& label) const
{
    return marked || isSecret("", label) ? 1 : 0;
}

// Turns the item's history into value and "updated_at" pairs. An item without a history gives an
// empty array, not null, and an entry lacking its value or time keeps its place with null there.
nlohmann::json OnePasswordPIF::passwordHistory(const nlohmann::json& contents)
{
    nlohmann::json history = nlohmann::json::array();
    const nlohmann::json* list = valueOf(contents, "passwordHistory");
    if (!list)
        return history;
    for (const nlohmann::json& entry : requireArray(*list, "\"passwordHistory\"")) {
        requireObject(entry, "A password history entry");
        const auto value = entry.find("value");
        const auto time = entry.find("time");
        history.push_back({{"value", value == entry.end() ? nlohmann::json(nullptr) : *value},
                           {"updated_at", time == entry.end() ? nlohmann::json(nullptr) : *time}});
    }
    return history;
}

// Members in byte order of their names: addresses ("URLs"), form entries,
// the password member, sections. The password history goes to the first
// password candidate met in that order.
nlohmann::json OnePasswordPIF::fields(const nlohmann::json& contents) const
{
    // The history is handed on like a token: whoever uses it puts an empty array in its place, so
    // that later password fields do not repeat it. The working copy belongs to this call and
    // leaves the input unchanged.
    nlohmann::json history = passwordHistory(contents);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [name, value] : contents.items()) {
        if (name == "sections") {
            // Sections get the history by value, so what they use up is not seen here. That is
            // enough because "sections" sorts after "fields" and "password", and nothing later in
            // the loop needs the history.
            parseSection(requireArray(value, "\"sections\""), history, out);
        } else if (name == "fields") {
            formFields(requireArray(value, "\"fields\""), history, out);
        } else if (name == "URLs") {
            addresses(requireArray(value, "\"URLs\""), out);
        } else if (name == "password" && !value.is_null()) {
            // The history is attached even when form entries have already taken it; the field then
            // holds an empty array.
            nlohmann::json field = {
                {"label", "Password"}, {"value", value}, {"sensitive", 1}, {"type", "password"}, {"history", history}};
            if (const std::optional<std::string> uid = fieldUid("password"))
                field["uid"] = *uid;
            out.push_back(std::move(field));
            history = nlohmann::json::array();
        }
    }
    return out;
}

// Joins the three birthday entries into one "Birth Date" entry, appended to a copy of the list.
// Day 4, month 7 and year 1990 give "4/7/1990"; without the month it is "4/1990", and with no part
// at all nothing is added. When a name occurs twice, the later entry counts.
nlohmann::json OnePasswordPIF::dateofbirth(const nlohmann::json& list)
{
    std::string day, month, year;
    for (const nlohmann::json& entry : list) {
        requireObject(entry, "A form entry");
        const std::string name = optionalText(entry, "name", "A form entry's \"name\"");
        std::string* part = name == "birthday_day"     ? &day
                            : name == "birthday_month" ? &month
                            : name == "birthday_year"  ? &year
                                                       : nullptr;
        if (part)
            *part = optionalText(entry, "value", "A birthday entry's \"value\"");
    }
    std::string date;
    for (const std::string* part : {&day, &month, &year}) {
        if (!part->empty())
            date += *part + "/";
    }
    // Each part brought its own slash, so the text still ends in one here.
    while (!date.empty() && date.back() == '/')
        date.pop_back();
    nlohmann::json entries = list;
    if (!date.empty())
        entries.push_back({{"name", "Birth Date"}, {"value", date}});
    return entries;
}

// A label is sought in the order designation, name, "E-mail" for type "e", and at last a generated
// "Field0", "Field1" and so on. The checks that drop an entry all come before the history is
// emptied, so a dropped password entry does not use it up.
void OnePasswordPIF::formFields(const nlohmann::json& list, nlohmann::json& history, nlohmann::json& out) const
{
    int counter = 0;
    // dateofbirth has required each entry to be an object, so the reads below need no check of
    // their own. The birthday parts are still in its list.
    for (const nlohmann::json& entry : dateofbirth(list)) {
        std::optional<std::string> label;
        std::optional<int> sensitive;
        nlohmann::json fieldHistory;
        const std::string designation = optionalText(entry, "designation", "A form entry's \"designation\"");
        const std::string name =
            designation.empty() ? optionalText(entry, "name", "A form entry's \"name\"") : std::string();
        // A designated entry skips the control and filler tests. For a password the history is
        // only copied here; emptying it is left to the type "p" branch further down.
        if (!designation.empty()) {
            label = designation;
            sensitive = designation == "password" ? 1 : 0;
            if (designation == "password")
                fieldHistory = history;
        } else if (!name.empty()) {
            // This also drops the separate birthday entries, which are in the table of control
            // names, and leaves the joined "Birth Date".
            if (isControl(name, entry))
                continue;
            label = name;
        } else if (valueOf(entry, "type") && toLower(optionalText(entry, "type", "A form entry's \"type\"")) == "e") {
            label = "E-mail";
        }

        const std::string value = optionalText(entry, "value", "A form entry's \"value\"");
        if (value.empty())
            continue;
        // Controls leave "-1", "-" or "1" behind; a designated login field is
        // data whatever its value.
        if (designation.empty() && isFiller(value))
            continue;

        // The generated name is no part of a control name, so this test really asks for the
        // entry's type and drops a nameless checkbox or button. The counter moves only for kept
        // entries, which leaves no gaps in the numbering.
        if (!label) {
            const std::string generated = "Field" + std::to_string(counter);
            if (isControl(generated, entry))
                continue;
            ++counter;
            label = generated;
        }
        // A type that is present overrules what the designation said about sensitivity, in both
        // directions.
        if (valueOf(entry, "type")) {
            if (toLower(optionalText(entry, "type", "A form entry's \"type\"")) == "p") {
                sensitive = 1;
                fieldHistory = history;
                history = nlohmann::json::array();
            } else {
                sensitive = 0;
            }
        }
        nlohmann::json field = {{"label", toTitle(*label)}, {"value", value}};
        // Without a designation, a type or a secret-sounding label nothing is known, and the
        // member is left out instead of being written as 0.
        if (sensitive || isSecret("", *label))
            field["sensitive"] = sensitivity(sensitive.value_or(0) == 1, *label);
        // Null means that the entry is no password. An empty array is still written, for a
        // password whose history was already taken.
        if (!fieldHistory.is_null())
            field["history"] = std::move(fieldHistory);
        // The lookup takes the label as read; the title form is only for display.
        if (const std::optional<std::string> uid = fieldUid(*label))
            field["uid"] = *uid;
        out.push_back(std::move(field));
    }
}

void OnePasswordPIF::addresses(const nlohmann::json& list, nlohmann::json& out) const
{
    // The index counts null entries too, because the position in the original list decides below
    // who gets the uid.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_null())
            continue;
        const nlohmann::json& entry = requireObject(list[i], "An address entry");
        std::string label = optionalText(entry, "label", "An address entry's \"label\"");
        if (label.empty())
            label = "website";
        if (!valueOf(entry, "url"))
            continue;
        nlohmann::json field = {{"label", toTitle(label)},
                                {"value", optionalText(entry, "url", "An address entry's \"url\"")},
                                {"sensitive", 0},
                                {"type", "url"}};
        // Only the entry at position 0 can carry the uid, so two addresses never share it. If that
        // entry is null or has no "url", no address gets one.
        if (i == 0) {
            if (const std::optional<std::string> uid = fieldUid(label))
                field["uid"] = *uid;
        }
        out.push_back(std::move(field));
    }
}

// Writes a heading for each section that has "fields", even if all its members are then dropped.
// The history is this call's own copy and is shared by all sections, so one concealed member with
// a value takes it for the whole item.
void OnePasswordPIF::parseSection(const nlohmann::json& sections, nlohmann::json history, nlohmann::json& out) const
{
    for (const nlohmann::json& sectionValue : sections) {
        const nlohmann::json& section = requireObject(sectionValue, "A section");
        const nlohmann::json* members = valueOf(section, "fields");
        if (!members)
            continue;
        out.push_back(headerField(section));
        for (const nlohmann::json& memberValue : requireArray(*members, "A section's \"fields\"")) {
            if (memberValue.is_null())
                continue;
            const nlohmann::json& member = requireObject(memberValue, "A section member");
            // A member without a title or a kind is still read, with empty ones.
            const std::string title = optionalText(member, "t", "A section member's \"t\"");
            const std::string kind = optionalText(member, "k", "A section member's \"k\"");
            const nlohmann::json* v = valueOf(member, "v");
            nlohmann::json value;
            if (kind == "reference") {
                continue;
            } else if (kind == "monthYear") {
                if (!v || !v->is_number())
                    continue;
                // 202312 becomes the six characters "202312" and then "12/2023". A number whose
                // text has another length is kept as that text.
                const std::string text = shortestNumber(v->get<double>());
                value = text.size() == 6 ? text.substr(4) + "/" + text.substr(0, 4) : text;
            } else if (kind == "date") {
                if (!v || !v->is_number())
                    continue;
                // The fraction is cut off and the size bounded before the cast, since converting a
                // double beyond the range of int64_t is undefined. The negated comparison also
                // rejects NaN.
                const double seconds = std::trunc(v->get<double>());
                if (!(std::fabs(seconds) < 1e15))
                    continue;
                const std::optional<std::string> date = localDayMonthYear(static_cast<int64_t>(seconds));
                if (!date)
                    continue;
                value = *date;
            } else if (kind == "address") {
                // Each part of the address becomes a field of its own, labelled by its key. The
                // empty value set afterwards makes the common tail below add nothing more for the
                // member.
                if (v) {
                    for (const auto& [key, part] : requireObject(*v, "An address member's \"v\"").items()) {
                        nlohmann::json field = {{"label", toTitle(key)},
                                                {"value", part},
                                                {"type", FieldType(key)},
                                                {"sensitive", sensitivity(false, key)}};
                        if (const std::optional<std::string> uid = fieldUid(key))
                            field["uid"] = *uid;
                        out.push_back(std::move(field));
                    }
                }
                value = "";
            } else {
                if (!v)
                    continue;
                value = *v;
            }

            // Only an empty string counts as empty; a number such as 0 is kept.
            const bool empty = value.is_string() && value.get_ref<const std::string&>().empty();
            nlohmann::json field = {{"label", toTitle(title)}, {"value", value}};
            field["sensitive"] = sensitivity(kind == "concealed", title);
            // An empty concealed member is dropped at the end of the loop, so the history is
            // emptied only when there is a value. Otherwise it would vanish with the dropped field
            // instead of reaching the next concealed member.
            if (kind == "concealed") {
                field["history"] = history;
                if (!empty)
                    history = nlohmann::json::array();
            }
            // The uid comes from the member's "n", not from its title, which may be any text.
            if (valueOf(member, "n")) {
                if (const std::optional<std::string> uid = fieldUid(optionalText(member, "n", "\"n\"")))
                    field["uid"] = *uid;
            }
            if (!empty)
                out.push_back(std::move(field));
        }
    }
}

} // namespace ImportHelper
