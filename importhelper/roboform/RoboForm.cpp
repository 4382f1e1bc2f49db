/*
 * Reads a RoboForm HTML export into the items of an ImportDocument. The text is cleaned and parsed
 * to a tree, and the document title then picks the way: an empty title sends each table to
 * cardMac, while a known list title selects one of three readers for the Windows layout. Both
 * layouts turn table rows into fields through the same method, which takes its uids from the
 * template named by m_cardType. That member has to be set for a card before its fields are read.
 */
#include "roboform/RoboForm.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <map>

namespace ImportHelper {

namespace {

// The words of one export language. The three list titles are compared with the whole document
// title, so they must match it exactly.
struct LanguageEntry {
    std::string noteWord;
    std::string identities;
    std::string logins;
    std::string safeNotes;
};

// Keyed by the values Language may have once Parse has normalised it. The umlaut is written as its
// UTF-8 bytes; a hex escape runs on through following hex digits, and it ends properly here only
// because "t" is not one.
const std::map<std::string, LanguageEntry>& languageTable()
{
    static const std::map<std::string, LanguageEntry> table = {
        {"en", {"Note", "RoboForm Identities List", "RoboForm Logins List", "RoboForm Safenotes List"}},
        {"de",
         {"Notiz", "Liste der RoboForm-Identit\xC3\xA4ten", "Liste der RoboForm-Anmeldungen",
          "Liste der RoboForm-Notizen"}},
    };
    return table;
}

const char kNoBreakSpace[] = "\xC2\xA0";

} // namespace

// A single pass that copies all it does not recognise: "Pass&shy;word<br>x" becomes "Password", a
// line feed and "x". Only the exact "<br>" is replaced; other spellings stay in the text for the
// HTML parser.
std::string cleanRoboFormText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<br>") {
            out += '\n';
            i += 4;
        } else if (rest.substr(0, 5) == "&shy;") {
            i += 5;
        } else if (rest.size() >= 5 && rest[0] == '<' && toLower(rest.substr(1, 3)) == "wbr" && rest[4] == '>') {
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Walks the cell depth first with a stack of its own, so deep nesting does not use up the call
// stack. "a<b>b</b><br>c" gives "ab", a line feed and "c", in document order.
std::string heavyNoteDriver(const HtmlNode* cell)
{
    // Text inside bold, italic or link elements is part of the note too.
    struct Level {
        std::vector<const HtmlNode*> children;
        size_t next = 0;
    };
    std::string text;
    std::vector<Level> stack;
    stack.push_back({childNodes(cell), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.children.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a child level is pushed, because push_back may move the
        // vector's storage and leave the reference to this level dangling. Do not use it after the
        // push.
        const HtmlNode* child = level.children[level.next++];
        if (isElement(child, "br"))
            text += '\n';
        else if (isTextNode(child))
            text += nodeText(child);
        else if (isElement(child))
            stack.push_back({childNodes(child), 0});
    }
    return text;
}

// A card type is demanded for both layouts, though here it only feeds m_ty, which cardMac reads. A
// document without a title element is refused, while an empty title is valid and means the Mac
// layout.
ParseResult RoboForm::Parse(const std::string& file, const std::string& cardType)
{
    ImportDocument document;
    document.setKeepFoldersOnError(true);
    return document.run([&] {
        if (cardType.empty())
            throw ImportFailure::text("Use: -ty login");
        m_ty = cardType;
        HtmlTree tree;
        std::string error;
        if (!tree.parse(cleanRoboFormText(DecodeHtmlXML(file)), error))
            throw ImportFailure::text("Invalid file format: " + error);
        const HtmlNode* root = tree.root();
        const HtmlNode* title = firstBelow(root, "title");
        if (!title)
            throw ImportFailure::text("Invalid file format");
        const std::string titleText = ownText(title);

        if (titleText.empty()) {
            for (const HtmlNode* table : allBelow(root, "table"))
                document.addItem(cardMac(table));
            return;
        }

        // Any other language is read as English, so the table lookup below cannot miss.
        if (Language != "de")
            Language = "en";
        using Reader = std::optional<nlohmann::json> (RoboForm::*)(const HtmlNode*, ImportDocument&);
        Reader reader = nullptr;
        // The chosen language is tried first and English after it, so an English export is still
        // read under a German setting. A German export needs the setting "de".
        for (const std::string& language : {Language, std::string("en")}) {
            const LanguageEntry& entry = languageTable().at(language);
            if (titleText == entry.identities)
                reader = &RoboForm::parseIdentityofWin;
            else if (titleText == entry.logins)
                reader = &RoboForm::parseLoginsWin;
            else if (titleText == entry.safeNotes)
                reader = &RoboForm::parseSecureNoteWin;
            if (reader)
                break;
        }
        if (!reader)
            throw ImportFailure::text("Invalid file format");
        const std::optional<nlohmann::json> items = (this->*reader)(root, document);
        // No card found is reported as null items, which differs from an empty list.
        if (!items) {
            document.setItemsNull(true);
            return;
        }
        for (const nlohmann::json& item : *items)
            document.addItem(item);
    });
}

// Does its own fallback to English, so it does not depend on Parse having normalised Language.
const std::string& RoboForm::noteWord() const { return languageTable().at(Language == "de" ? "de" : "en").noteWord; }

// The layouts differ in how a row shows its two cells: Windows uses two cells of class "field",
// the Mac a "field" and a "wordbreakfield". Rows without both are passed over.
nlohmann::json RoboForm::fields(const HtmlNode* card, Layout layout) const
{
    std::vector<AttributeCondition> rowConditions = {{"align", "", AttributeMatch::Exact}};
    if (layout == Layout::Windows)
        rowConditions.push_back({"width", "100%", AttributeMatch::Exact});
    const AttributeCondition fieldClass = {"class", "field", AttributeMatch::Exact};

    nlohmann::json list = nlohmann::json::array();
    for (const HtmlNode* row : allBelow(card, "tr", rowConditions)) {
        const HtmlNode* labelCell = nullptr;
        const HtmlNode* valueCell = nullptr;
        if (layout == Layout::Windows) {
            const std::vector<const HtmlNode*> cells = allBelow(row, "td", {fieldClass});
            if (cells.size() < 2)
                continue;
            labelCell = cells[0];
            valueCell = cells[1];
            const std::string labelText = ownText(labelCell);
            if (contains(labelText, "PostCode") && postCodeFields(labelText, ownText(valueCell), list))
                continue;
        } else {
            labelCell = firstBelow(row, "td", {fieldClass});
            valueCell = firstBelow(row, "td", {{"class", "wordbreakfield", AttributeMatch::Exact}});
            if (!labelCell || !valueCell)
                continue;
        }

        const std::string label = replaceAll(ownText(labelCell), ":", "");
        const std::string type = FieldType(label);
        const std::string titled = toTitle(label);
        // Note rows are left out here because the note is kept as a member of the item, not as a
        // field.
        if (label == "remember_me" || titled == "Note" || (layout == Layout::Mac && titled == "Note$"))
            continue;
        nlohmann::json field = {{"label", titled}, {"value", ownText(valueCell)}, {"type", type}};
        if (!m_cardType.empty()) {
            if (const TemplateEntry* entry = templateEntry(m_cardType)) {
                // Looked up by the label without colons but in its original case, since the
                // template's keys tell "Username" from "username".
                const auto uid = entry->fields.find(label);
                if (uid != entry->fields.end())
                    field["uid"] = uid->second;
            }
        }
        if (type == "password")
            field["sensitive"] = true;
        markSensitive(field);
        list.push_back(std::move(field));
    }
    return list;
}

// "ZIP City" over "12345<no-break space>Berlin": two fields. A row that does
// not split into two words and two pieces is read like any other row.
bool RoboForm::postCodeFields(const std::string& label, const std::string& value, nlohmann::json& out) const
{
    // Nothing is written before both splits are known to be good, so a false result leaves the
    // list untouched for the ordinary reading. "PostCode City" over "12345" and "Berlin" gives two
    // fields with the uids 6 and 4, the ones ZIP and City have in the address template.
    const std::vector<std::string> words = split(label, " ");
    const std::vector<std::string> pieces = split(value, kNoBreakSpace);
    if (words.size() < 2 || pieces.size() < 2)
        return false;
    out.push_back({{"label", toTitle(words[0])}, {"value", pieces[0]}, {"type", "text"}, {"uid", "6"}});
    out.push_back({{"label", toTitle(words[1])}, {"value", pieces[1]}, {"type", "text"}, {"uid", "4"}});
    return true;
}

// Sets m_cardType for the calls of fields that follow. Each failure clears it, so that a card
// without a template does not take uids from the card before.
RoboForm::Template RoboForm::templateOf(const std::string& caption)
{
    if (caption.empty()) {
        m_cardType.clear();
        return {};
    }
    const TemplateEntry* entry = templateEntry(caption);
    if (!entry || entry->templateUid.empty()) {
        m_cardType.clear();
        return {};
    }
    m_cardType = caption;
    return {true, entry->templateUid, categoryOf(entry->templateUid)};
}

// Folders are known by their whole path, so that one name under two parents
// stays two folders.
FolderMap RoboForm::itemsFolder(const std::vector<FolderPath>& paths, ImportDocument& document) const
{
    // The document and the caller get the same map, so the folders named by the items are those
    // the document lists.
    FolderMap folders = GenerateFoldersMap(paths);
    document.setFolders(folders);
    return folders;
}

} // namespace ImportHelper
