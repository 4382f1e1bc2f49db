/*
 * Edits and searches an item's fields in memory and derives its subtitle from them. makeSubtitle
 * sorts the fields, then picks a source by template type, with makeSubtitleFromFields as the
 * general rule. Edits such as updateFieldValue and setNote leave the subtitle as it was, so
 * makeSubtitle has to be called after them. Lookups that find nothing return the item's one
 * placeholder instead of null, so a caller must tell it apart before writing to the result.
 */
#include "records/Item.h"

#include "records/ItemFieldTypes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Kelvra {

namespace {

// Counted in UTF-16 units, not bytes or characters: an emoji outside the basic plane takes two.
constexpr size_t kSubtitleUnits = 40;

// A fixed ASCII set, independent of the locale and, unlike isspace, well defined for negative char
// values.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Working copies stay in secure memory: subtitles are made from notes and card numbers.
std::unique_ptr<SecureString> secureCopy(const char* data, size_t size)
{
    auto copy = makeSecureString(nullptr);
    copy->assign(data, size);
    return copy;
}

std::unique_ptr<SecureString> trimmed(const SecureString& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return secureCopy(text.data() + begin, end - begin);
}

// The first non-empty piece between line feeds, or null when there is none.
std::unique_ptr<SecureString> firstLine(const SecureString& text)
{
    size_t start = 0;
    // start may equal the size, which is the empty piece after a final line feed; the next step
    // then passes the size and ends the loop. In "\n\nab" the pieces at 0 and 1 are empty and "ab"
    // at 2 is returned.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == SecureString::npos)
            end = text.size();
        if (end > start)
            return secureCopy(text.data() + start, end - start);
        start = end + 1;
    }
    return nullptr;
}

std::unique_ptr<SecureWString> toUtf16(const SecureString& text)
{
    auto wide = utf8ToSecureWString(text);
    // An empty result from a non-empty text is the only sign of a failed conversion.
    if (wide->empty() && !text.empty())
        throw std::runtime_error("text is not valid UTF-8");
    return wide;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The first `count` UTF-16 units when the text has that many or more; a
// surrogate pair is never split.
std::string cutToUnits(const SecureString& text, size_t count)
{
    auto wide = toUtf16(text);
    if (wide->size() >= count) {
        size_t keep = count;
        // If unit 40 is the first half of a pair, its second half would be cut off, so only 39
        // units are kept.
        if (keep > 0 && isHighSurrogate((*wide)[keep - 1]))
            --keep;
        wide->resize(keep);
        auto narrow = secureWStringToUtf8(*wide);
        return std::string(narrow->data(), narrow->size());
    }
    return std::string(text.data(), text.size());
}

std::string lastUnits(const SecureWString& wide, size_t count)
{
    // count must not exceed the size, or the subtraction wraps around; makeSubtitle checks for
    // more than 4 units first.
    size_t start = wide.size() - count;
    // Starting on the second half of a pair, the tail takes in the first half too and is one unit
    // longer than asked.
    if (start > 0 && isLowSurrogate(wide[start]))
        --start;
    SecureWString tail(wide.data() + start, wide.size() - start);
    auto narrow = secureWStringToUtf8(tail);
    return std::string(narrow->data(), narrow->size());
}

std::string firstLineCut(const SecureString& text)
{
    auto clean = trimmed(text);
    auto line = firstLine(*clean);
    // After trimming, a line is missing only when the text is empty, so the other branch yields
    // "".
    return cutToUnits(line ? *line : *clean, kSubtitleUnits);
}

std::string trimmedCopy(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

Item::Item(const std::string& uuid_, const std::string& vaultUuid_, int64_t createdAt_, int64_t metaUpdatedAt_,
           int64_t fieldUpdatedAt_, const std::string& title_, const std::string& subtitle_,
           std::unique_ptr<SecureString> note_, const Icon& icon_, int32_t favorite_, int32_t trashed_,
           int32_t deleted_, int32_t autoSubmit_, const std::string& category_, const std::string& templateType_,
           int32_t wearable_, int32_t usageCount_, int64_t lastUsed_)
    : ItemMeta(uuid_, vaultUuid_, createdAt_, metaUpdatedAt_, fieldUpdatedAt_, title_, subtitle_, icon_, favorite_,
               trashed_, 0, deleted_, autoSubmit_, category_, templateType_, wearable_, usageCount_, lastUsed_),
      placeholder(std::make_unique<ItemField>()), note(std::move(note_))
{
}

void Item::sortFieldsByOrder()
{
    // Stable, so fields of equal order keep their list positions and the result is repeatable.
    std::stable_sort(
        fields.begin(), fields.end(),
        [](const std::unique_ptr<ItemField>& a, const std::unique_ptr<ItemField>& b) { return a->order < b->order; });
}

void Item::makeSubtitle()
{
    sortFieldsByOrder();
    std::string result;
    if (templateType == "login.default") {
        // Empty fields are passed over: an empty username of order 1 and a filled email of order 2
        // give the email. With no match the subtitle stays empty; the general rule is not tried.
        for (const auto& f : fields) {
            if (f->deleted || f->sensitive || f->value->empty())
                continue;
            if (f->type == "username" || f->type == "email" || f->type == "phone" || f->type == "url") {
                result.assign(f->value->data(), f->value->size());
                break;
            }
        }
    } else if (templateType == "creditcard.default" || category == "creditcard") {
        const ItemField* number = nullptr;
        for (const auto& f : fields) {
            // The first live, non-sensitive number field decides even when it is empty; a later
            // one is not looked at.
            if (f->type == "ccNumber" && !f->deleted && !f->sensitive) {
                number = f.get();
                break;
            }
        }
        if (!number || number->value->empty()) {
            result = makeSubtitleFromFields();
        } else {
            auto wide = toUtf16(*number->value);
            // A number of 4 units or fewer gives an empty subtitle, since its ending would reveal
            // all of it. "12345678" gives "***** 5678".
            if (wide->size() > 4)
                result = "***** " + lastUnits(*wide, 4);
        }
    } else if (templateType == "note.default") {
        if (note && !note->empty())
            result = firstLineCut(*note);
    } else {
        result = makeSubtitleFromFields();
    }
    // A cut at 40 units can end in a blank, and a first line can end in a carriage return.
    subtitle = trimmedCopy(result);
}

// Takes the fields in their current list order, so a caller that wants them by order must sort
// first, as makeSubtitle does.
std::string Item::makeSubtitleFromFields() const
{
    for (const auto& f : fields) {
        if (f->deleted || f->sensitive || f->value->empty() || endsWith(f->type, "options") || f->type == "totp")
            continue;
        if (f->type != "multiline")
            return std::string(f->value->data(), f->value->size());
        auto clean = trimmed(*f->value);
        auto line = firstLine(*clean);
        // A multiline value of blanks alone ends the search with an empty text.
        return line ? cutToUnits(*line, kSubtitleUnits) : std::string();
    }
    return {};
}

bool Item::removeField(int32_t uid)
{
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        if ((*it)->uid == uid) {
            // base() of a reverse iterator points one past its element, so the iterator is
            // advanced once to erase the field just matched. The erase invalidates it, hence the
            // immediate return.
            fields.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

void Item::setNote(std::unique_ptr<SecureString> newNote) { note = std::move(newNote); }

void Item::setUuid(const std::string& newUuid)
{
    // Each field carries its own copy of the item's uuid, which has to change along with it.
    uuid = newUuid;
    for (auto& f : fields)
        f->itemUuid = newUuid;
}

void Item::updateFieldValue(const SecureString& text, int32_t uid, int64_t time)
{
    for (auto& f : fields) {
        if (f->uid != uid || f->deleted)
            continue;
        // Writing the same text again is no edit: times, history and the changed flag stay as they
        // are.
        if (*f->value == text)
            return;
        auto former = std::move(f->value);
        f->value = secureCopy(text.data(), text.size());
        // The former value goes into the history with the time it was set, so this must happen
        // before updatedAt is overwritten below.
        if (f->historical)
            f->addHistory(std::make_unique<FieldHistoryEntry>(std::move(former), f->updatedAt));
        f->valueUpdatedAt = time;
        f->updatedAt = time;
        f->changed = true;
        return;
    }
}

ItemField& Item::getFirstFieldOfType(const std::string& type)
{
    // Reorders the list itself, so positions and iterators taken earlier no longer hold;
    // references to the fields stay valid, as only the pointers move.
    sortFieldsByOrder();
    for (auto& f : fields)
        if (f->type == type && !f->deleted && !f->value->empty())
            return *f;
    return *placeholder;
}

ItemField& Item::getFieldByUid(int32_t uid)
{
    // Finds deleted fields too, unlike updateFieldValue.
    for (auto& f : fields)
        if (f->uid == uid)
            return *f;
    return *placeholder;
}

std::vector<std::string> Item::getUsernameFieldValues() const
{
    // Uses the list order as it stands, because a const method cannot sort, and keeps empty
    // values. The copies are plain strings outside secure memory.
    std::vector<std::string> words;
    for (const auto& f : fields)
        if (!f->deleted && (f->type == "username" || f->type == "email" || f->type == "phone"))
            words.emplace_back(f->value->data(), f->value->size());
    return words;
}

} // namespace Kelvra
