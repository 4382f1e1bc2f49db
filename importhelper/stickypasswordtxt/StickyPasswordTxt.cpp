#include "stickypasswordtxt/StickyPasswordTxt.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <algorithm>

namespace ImportHelper {

namespace {

const char kLogin[] = "Login";
const char kNote[] = "Note";
const char kIdentity[] = "Identity";
const char kCreditCard[] = "CreditCard";
const char kBankAccount[] = "BankAccount";

// The header lines of the sections, with the kind of the block after each.
// Two of them end in a blank.
const std::string* sectionKind(const std::string& line)
{
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"My Web Accounts", kLogin},      {"My Application Accounts", kLogin}, {"My Bookmarks", kLogin},
        {"My Secure Memos", kNote},       {"My Identities", kIdentity},        {"Credit Cards ", kCreditCard},
        {"Bank accounts ", kBankAccount},
    };
    for (const auto& [header, kind] : headers) {
        if (line == header)
            return &kind;
    }
    return nullptr;
}

bool takesOneBlankLine(const std::string& kind) { return kind == kCreditCard || kind == kBankAccount; }

std::string trimCarriageReturns(std::string_view line)
{
    const size_t begin = line.find_first_not_of('\r');
    if (begin == std::string_view::npos)
        return {};
    return std::string(line.substr(begin, line.find_last_not_of('\r') + 1 - begin));
}

bool isBlank(const std::string& text) { return trimSpace(text).empty(); }

// "label: value" split at the first colon, both sides trimmed; a text without
// a colon is all label.
std::pair<std::string, std::string> splitAtColon(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {trimSpace(text), std::string()};
    return {trimSpace(text.substr(0, colon)), trimSpace(text.substr(colon + 1))};
}

// The label table of `lines`: lines without a colon are passed over, and a
// line that begins with one is stored under Field0, Field1 and so on.
StickyPasswordTxt::LabelTable labelTable(std::vector<std::string>::const_iterator begin,
                                         std::vector<std::string>::const_iterator end)
{
    StickyPasswordTxt::LabelTable table;
    size_t unnamed = 0;
    for (auto line = begin; line != end; ++line) {
        const std::string text = trimSpace(*line);
        if (!contains(text, ":"))
            continue;
        if (text[0] == ':') {
            table.set("Field" + std::to_string(unnamed++), trimSpace(std::string_view(text).substr(1)));
            continue;
        }
        auto [label, value] = splitAtColon(text);
        table.set(label, std::move(value));
    }
    return table;
}

} // namespace

void StickyPasswordTxt::LabelTable::set(const std::string& label, std::string value)
{
    for (auto& entry : m_entries) {
        if (entry.first == label) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(label, std::move(value));
}

const std::string* StickyPasswordTxt::LabelTable::find(const std::string& label) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == label)
            return &entry.second;
    }
    return nullptr;
}

std::optional<std::string> StickyPasswordTxt::LabelTable::take(const std::string& label)
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == label; });
    if (found == m_entries.end())
        return std::nullopt;
    std::string value = std::move(found->second);
    m_entries.erase(found);
    return value;
}

ParseResult StickyPasswordTxt::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    document.setOmitFolders(true);
    return document.run([&] {
        std::string text = DecodeHtmlXML(file);
        if (startsWith(text, "\xEF\xBB\xBF"))
            text.erase(0, 3);

        std::string pending;
        std::string kind;
        bool blankAllowed = false;
        const auto flush = [&] {
            if (!isBlank(pending)) {
                for (const nlohmann::json& item : card(pending, kind))
                    document.addItem(item);
                kind.clear();
            }
            pending.clear();
        };
        for (const std::string& line : split(text, "\n")) {
            const std::string t = trimCarriageReturns(line);
            if (const std::string* header = sectionKind(t)) {
                // A header does not end the block before it: that block takes
                // the new section's kind.
                kind = *header;
                blankAllowed = takesOneBlankLine(kind);
                continue;
            }
            if (!t.empty() || blankAllowed) {
                if (!pending.empty())
                    pending += '\n';
                pending += t;
            } else {
                flush();
            }
            if (t.empty() && takesOneBlankLine(kind))
                blankAllowed = false;
        }
        // An export whose last line has no line break still ends its block.
        flush();
    });
}

std::vector<nlohmann::json> StickyPasswordTxt::card(const std::string& block, std::string kind) const
{
    if (kind.empty())
        kind = checkCardType(block);
    if (kind == kLogin) {
        if (contains(block, "\nLogins:"))
            return severalLogins(block);
        const std::vector<std::string> lines = split(block, "\n");
        return {loginCards(labelTable(lines.begin(), lines.end()))};
    }
    if (kind == kNote)
        return {secureMemo(block)};
    return {parseIdentity(block, kind)};
}

// The kind whose labels occur most often in the block (each label once);
// "Note" when none occurs. Ties go to the kind met first in the table.
std::string StickyPasswordTxt::checkCardType(const std::string& block) const
{
    std::string best = kNote;
    size_t bestCount = 0;
    for (const auto& [kind, entry] : TemplateMap) {
        const size_t count = static_cast<size_t>(std::count_if(
            entry.fields.begin(), entry.fields.end(), [&](const auto& field) { return contains(block, field.first); }));
        if (count > bestCount) {
            bestCount = count;
            best = kind;
        }
    }
    return best;
}

nlohmann::json StickyPasswordTxt::loginCards(LabelTable table) const
{
    nlohmann::json item = {{"template_type", "login.default"}, {"category", "login"}};
    std::optional<std::string> title = table.take("Account name");
    if (!title)
        title = table.take("Bookmark name");
    item["title"] = title.value_or(std::string());
    if (std::optional<std::string> note = table.take("Description"))
        item["note"] = std::move(*note);
    item["fields"] = fields(table, kLogin);
    return item;
}

// An account with a "Logins:" list: its first two entries (name and link)
// are shared, and every login after the list line becomes one item.
std::vector<nlohmann::json> StickyPasswordTxt::severalLogins(const std::string& block) const
{
    // A line without a colon continues the entry before it.
    std::vector<std::string> entries;
    std::string pending;
    for (const std::string& line : split(block, "\n")) {
        if (contains(line, ":")) {
            if (!pending.empty())
                entries.push_back(std::move(pending));
            pending = line;
        } else {
            pending += ' ';
            pending += line;
        }
    }
    if (!pending.empty())
        entries.push_back(std::move(pending));

    if (entries.size() < 2 || !contains(entries[0], ":") || !contains(entries[1], ":"))
        throw ImportFailure::text("Invalid file format: an account with several logins lacks its name or link");
    LabelTable base;
    for (size_t i = 0; i < 2; ++i) {
        auto [label, value] = splitAtColon(trimSpace(entries[i]));
        base.set(label, std::move(value));
    }

    // Entry 2 is the list line. A login ends before the first label it
    // already holds; its own first entry always belongs to it, so every
    // entry is used once.
    std::vector<nlohmann::json> items;
    size_t next = 3;
    while (next < entries.size()) {
        LabelTable login = base;
        bool first = true;
        for (; next < entries.size(); ++next) {
            auto [label, value] = splitAtColon(trimSpace(entries[next]));
            if (!first && login.find(label))
                break;
            login.set(label, std::move(value));
            first = false;
        }
        items.push_back(loginCards(std::move(login)));
    }
    // An account whose list is empty is still imported, with its name and link.
    if (items.empty())
        items.push_back(loginCards(std::move(base)));
    return items;
}

// The first line names the memo when it holds a colon; every other line is
// its text.
nlohmann::json StickyPasswordTxt::secureMemo(const std::string& block) const
{
    const std::vector<std::string> lines = split(block, "\n");
    nlohmann::json item = {{"template_type", "note.default"}, {"category", "note"}};
    size_t body = 0;
    if (const size_t colon = lines[0].find(':'); colon != std::string::npos) {
        item["title"] = trimSpace(std::string_view(lines[0]).substr(colon + 1));
        body = 1;
    }
    if (body < lines.size()) {
        const std::vector<std::string> noteLines(lines.begin() + static_cast<std::ptrdiff_t>(body), lines.end());
        item["note"] = trimSpace(join(noteLines, "\n"));
    }
    return item;
}

nlohmann::json StickyPasswordTxt::parseIdentity(const std::string& block, const std::string& kind) const
{
    const std::vector<std::string> lines = split(block, "\n");
    const TemplateEntry* entry = templateEntry(kind);
    if (!entry)
        throw ImportFailure::text("Invalid file format: unknown kind of entry " + kind);
    nlohmann::json item = {{"template_type", entry->templateUid}, {"category", categoryOf(entry->templateUid)}};
    if (kind == kIdentity) {
        const size_t colon = lines[0].find(':');
        if (colon == std::string::npos)
            throw ImportFailure::text("Invalid file format: an identity's first line names no identity");
        item["title"] = trimSpace(std::string_view(lines[0]).substr(colon + 1));
    } else {
        item["title"] = trimSpace(lines[0]);
    }
    item["fields"] = fields(labelTable(lines.begin() + 1, lines.end()), kind);
    return item;
}

nlohmann::json StickyPasswordTxt::fields(const LabelTable& table, const std::string& kind) const
{
    const TemplateEntry* entry = templateEntry(kind);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [label, value] : table.entries()) {
        if (value.empty())
            continue;
        // The main program's type for a card security code.
        const std::string type = label == "Security code (CVC/CVV)" ? "ccCvc" : FieldType(label);
        nlohmann::json field = {{"label", toTitle(label)}, {"value", value}, {"type", type}};
        if (entry) {
            const auto uid = entry->fields.find(label);
            if (uid != entry->fields.end())
                field["uid"] = uid->second;
        }
        markSensitive(field);
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
