/*
 * Holds the behaviour of a former-generation card that does not depend on how it was stored:
 * deriving a subtitle, pruning and searching its fields, and reading its form settings. The work
 * runs over one shared field list, so the fields must be loaded before a subtitle, a domain or a
 * watch list is derived from them. Deleted fields stay in that list with a flag, and those
 * derivations skip them. A lookup that misses yields a reference to the card's own placeholder.
 */
#include "legacy/LegacyCard.h"

#include "utils/DomainOfUrl.h"
#include "utils/JsonText.h"
#include "utils/Utility.h"

#include <algorithm>
#include <cstring>

namespace Kelvra {

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The first `count` UTF-8 characters of the text.
std::string firstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so just the others count. Cutting at
        // the start of the first unwanted character keeps multi-byte ones whole: "éab" with count
        // 2 is cut at byte 3, giving "éa".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == count)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

std::size_t characterCount(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

const std::vector<std::string>& legacyFieldTypeNames()
{
    // The position is the number stored in the record: 0 is text, 11 is username. Reordering or
    // inserting entries would change the type read from existing files.
    static const std::vector<std::string> names = {"text", "password", "pin",       "numeric", "date", "email",
                                                   "url",  "phone",    "separator", "note",    "none", "username"};
    return names;
}

void LegacyCardField::markAndroidAutofill()
{
    if (label == "Autofill Info" && value->compare(0, 10, "android://") == 0)
        type = ".Android#";
}

LegacyCard::LegacyCard() : formData(nullptr) { placeholder_.valid = false; }

LegacyCard::LegacyCard(const std::string& uuid, std::int64_t updateTime, std::int32_t iconId, const std::string& title,
                       const std::string& note, const std::string& templateType, bool trashed, bool deleted,
                       const std::string& category, const std::string& subtitle)
    : uuid(uuid), updateTime(updateTime), iconId(iconId), title(title), note(note), templateType(templateType),
      trashed(trashed), deleted(deleted), category(category), subtitle(subtitle), formData(nullptr)
{
    placeholder_.valid = false;
}

// "login.default" gives "login"; without a dot, find returns npos and the whole type is taken.
void LegacyCard::setCategoryFromTemplateType() { category = templateType.substr(0, templateType.find('.')); }

// The template type picks the source: the note's text for notes, otherwise the first suitable
// field, so field order decides. Sensitive and deleted fields are passed over. With nothing
// suitable the subtitle becomes empty instead of keeping its old text.
void LegacyCard::makeSubtitle()
{
    auto live = [](const LegacyCardField& f) { return !f.deleted && !f.sensitive; };
    std::string result;
    if (templateType == "login.default") {
        for (const auto& f : fields) {
            if (live(*f) && !f->value->empty() &&
                (f->type == "username" || f->type == "email" || f->type == "phone" || f->type == "url")) {
                result.assign(f->value->c_str(), f->value->size());
                break;
            }
        }
    } else if (templateType == "creditcard.default") {
        for (const auto& f : fields) {
            if (live(*f) && f->type == "ccNumber") {
                // A number ending in 1234 shows as "***** 1234". Four characters or fewer would be
                // revealed whole, so they give nothing, and the search ends here either way.
                if (f->value->size() > 4)
                    result = "***** " + std::string(f->value->c_str() + f->value->size() - 4, 4);
                break;
            }
        }
    } else if (templateType == "note.default") {
        const std::string trimmed = Utility::trim(note);
        std::size_t start = 0;
        while (start <= trimmed.size()) {
            std::size_t end = trimmed.find('\n', start);
            if (end == std::string::npos)
                end = trimmed.size();
            // A CR left over from a CRLF ending is dropped before the emptiness test, so a line
            // holding nothing else counts as blank and the next one is tried.
            std::string line = trimmed.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty()) {
                result = characterCount(line) >= 40 ? firstCharacters(line, 40) : line;
                break;
            }
            start = end + 1;
        }
    } else {
        for (const auto& f : fields) {
            if (live(*f) && !f->value->empty() && !endsWith(f->type, "options") && f->type != "totp") {
                result.assign(f->value->c_str(), f->value->size());
                break;
            }
        }
    }
    subtitle = Utility::trim(result);
}

void LegacyCard::removeSeparatorFields()
{
    // Runs from the back so that an erase shifts just the entries already visited.
    for (auto i = fields.size(); i-- > 0;)
        if (fields[i]->type == "separator")
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
}

void LegacyCard::removeField(std::int32_t uid)
{
    // With duplicate uids the last one goes, whereas findField returns the first.
    for (auto i = fields.size(); i-- > 0;) {
        if (fields[i]->uid == uid) {
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void LegacyCard::clearFieldLabels()
{
    for (auto i = fields.size(); i-- > 0;)
        fields[i]->label.clear();
}

// The result may be the shared placeholder_, so check valid before writing: a change made there
// would show up in the next failed lookup.
LegacyCardField& LegacyCard::findField(std::int32_t uid)
{
    for (auto& f : fields)
        if (f->uid == uid)
            return *f;
    return placeholder_;
}

std::string LegacyCard::formDataText() const { return formData.is_null() ? "{}" : compactJson(formData); }

std::string LegacyCard::firstUrlDomain() const
{
    for (const auto& f : fields)
        if (!f->deleted && !f->value->empty() && f->type == "url")
            return domainOfUrl(std::string(f->value->c_str(), f->value->size()), false);
    return {};
}

// Call this after the fields are loaded, since the fallback builds the watch list from them. A
// WATCHFIELDUIDS list is taken as given, even an empty one; an absent or null one selects every
// field that is not deleted.
void LegacyCard::readFormData(const std::string& text)
{
    if (text.empty())
        return;
    formData = nlohmann::json::parse(text);
    // JSON that is no object ("null", "[]") names no watch list: every field is watched.
    if (!formData.is_object()) {
        watchAllFields();
        return;
    }
    const auto submit = formData.find("autosubmit_login");
    if (submit != formData.end() && !submit->is_null()) {
        // Both "0" and 0 switch it off, and an absent or null entry keeps the current value.
        if (submit->is_string())
            autoSubmit = std::stoi(submit->get<std::string>()) != 0;
        else if (submit->is_number())
            autoSubmit = submit->get<double>() != 0;
        else
            autoSubmit = true;
    }
    const auto watch = formData.find("WATCHFIELDUIDS");
    if (watch != formData.end() && !watch->is_null()) {
        for (const auto& uid : *watch)
            watchFieldUids.push_back(uid.is_string() ? std::stoi(uid.get<std::string>()) : uid.get<std::int32_t>());
        return;
    }
    watchAllFields();
}

void LegacyCard::watchAllFields()
{
    watchFieldUids.clear();
    for (const auto& f : fields)
        if (!f->deleted)
            watchFieldUids.push_back(f->uid);
}

} // namespace Kelvra
