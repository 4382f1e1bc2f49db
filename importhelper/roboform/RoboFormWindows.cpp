// The Windows layout: identities, logins and safe notes, one kind per file.
#include "importer/ImportDocument.h"
#include "roboform/RoboForm.h"
#include "utils/ImportFailure.h"
#include "utils/Strings.h"

namespace ImportHelper {

namespace {

// The word match and the exact match differ on purpose in this file: captions are looked up with
// this condition, cards with the next one, in all three layouts except the safe note cards.
const AttributeCondition kCaptionWord = {"class", "caption", AttributeMatch::Word};
const AttributeCondition kCardClass = {"class", "floatdiv orph", AttributeMatch::Exact};

// A caption's folder path (its parts before the last); empty without a backslash.
FolderPath folderPathOf(const std::vector<std::string>& parts)
{
    // "Work\Mail\Site" splits into three parts and gives the path {Work, Mail}; a lone "Site" has
    // no folder part and gives an empty path.
    if (parts.size() < 2)
        return {};
    return FolderPath(parts.begin(), parts.end() - 1);
}

// Title and folder of a login or safe note from its caption.
void titleAndFolder(const std::string& caption, const FolderMap& folders, nlohmann::json& item)
{
    // The split has to give at least one part, even for an empty caption, because back() on an
    // empty vector is undefined.
    const std::vector<std::string> parts = split(caption, "\\");
    item["title"] = parts.back();
    nlohmann::json list = nlohmann::json::array();
    if (parts.size() > 1) {
        // The lookup uses the whole path, so the map must have been built from the same captions,
        // split the same way.
        const std::string uuid = folders.uuidOf(folderPathOf(parts));
        // An empty uuid means that no folder was found; the list then stays empty instead of
        // holding a blank entry.
        if (!uuid.empty())
            list.push_back(uuid);
    }
    item["folders"] = std::move(list);
}

// Turns a missing node into an ImportFailure, so callers can read the result without a null check
// of their own. The text in what ends the message, as in "a card has no caption".
const HtmlNode* required(const HtmlNode* node, const char* what)
{
    if (!node)
        throw ImportFailure::text(std::string("Invalid file format: a card has no ") + what);
    return node;
}

} // namespace

// Pairs sections with captions by position: the section at index k takes its folder from caption
// k. The whole caption is the folder path here, whereas logins and safe notes use its last part as
// the title.
std::optional<nlohmann::json> RoboForm::parseIdentityofWin(const HtmlNode* root, ImportDocument& document)
{
    std::vector<FolderPath> paths;
    for (const HtmlNode* caption : allBelow(root, "div", {kCaptionWord}))
        paths.push_back(split(fullText(caption), "\\"));
    const FolderMap folders = itemsFolder(paths, document);

    std::optional<nlohmann::json> items;
    const std::vector<const HtmlNode*> sections =
        allBelow(root, "div", {{"class", "", AttributeMatch::Exact}, {"style", "", AttributeMatch::Exact}});
    // Keeps paths[k] in range in the loop below. Fewer sections than captions is accepted; the
    // surplus captions then only add folder paths.
    if (sections.size() > paths.size())
        throw ImportFailure::text("Invalid file format: more identities than captions");
    for (size_t k = 0; k < sections.size(); ++k) {
        const std::string uuid = folders.uuidOf(paths[k]);
        for (const HtmlNode* card : allBelow(sections[k], "div", {kCardClass})) {
            // The array is created with the first card, so a page without cards returns nullopt
            // rather than an empty array.
            if (!items)
                items = nlohmann::json::array();
            items->push_back(identityCard(card, uuid));
        }
    }
    return items;
}

// Builds one identity item titled by its subcaption. The template and category keys are set only
// when templateOf knows that caption; otherwise the item goes out without them.
nlohmann::json RoboForm::identityCard(const HtmlNode* card, const std::string& folderUuid)
{
    const std::string caption =
        ownText(required(firstBelow(card, "td", {{"class", "idsubcaption", AttributeMatch::Exact}}), "subcaption"));
    nlohmann::json item = {{"title", caption}};
    const Template found = templateOf(caption);
    if (found.found) {
        item["template_type"] = found.templateUid;
        item["category"] = found.category;
    }
    item["fields"] = fields(card, Layout::Windows);
    item["folders"] = nlohmann::json::array({folderUuid});
    for (const HtmlNode* cell : allBelow(card, "td")) {
        // The label must equal the note word exactly, without the colon that the login cards use.
        // The note is read two cells further on, so a row of label, middle cell and text gives the
        // text.
        if (ownText(cell) != noteWord())
            continue;
        const HtmlNode* next = nextElementSibling(cell);
        const HtmlNode* afterNext = next ? nextElementSibling(next) : nullptr;
        // A label with fewer than two cells after it is passed over and the search goes on; the
        // first complete row wins.
        if (afterNext) {
            item["note"] = ownText(afterNext);
            break;
        }
    }
    return item;
}

// Works in two passes: the captions give the folder paths, then each card looks its folder up in
// the finished map. Building the map inside the card loop would hide the folders of later cards.
std::optional<nlohmann::json> RoboForm::parseLoginsWin(const HtmlNode* root, ImportDocument& document)
{
    std::vector<FolderPath> paths;
    for (const HtmlNode* caption : allBelow(root, "span", {kCaptionWord})) {
        const FolderPath path = folderPathOf(split(ownText(caption), "\\"));
        // A caption without a folder part would otherwise ask for a folder with an empty path.
        if (!path.empty())
            paths.push_back(path);
    }
    const FolderMap folders = itemsFolder(paths, document);

    std::optional<nlohmann::json> items;
    for (const HtmlNode* card : allBelow(root, "div", {kCardClass})) {
        if (!items)
            items = nlohmann::json::array();
        items->push_back(loginCard(card, folders));
    }
    return items;
}

nlohmann::json RoboForm::loginCard(const HtmlNode* card, const FolderMap& folders)
{
    nlohmann::json item = {{"template_type", "login.default"}, {"category", "login"}};
    titleAndFolder(ownText(required(firstBelow(card, "span", {kCaptionWord}), "caption")), folders, item);
    // Set before the call to fields(), which is not told the kind of card through its arguments.
    // The value stays in the member after this card.
    m_cardType = "Login";
    nlohmann::json list = fields(card, Layout::Windows);
    const std::string address =
        ownText(required(firstBelow(card, "td", {{"class", "subcaption", AttributeMatch::Exact}}), "address"));
    // The cell must exist, but it counts as an address only with a dot in it: "example.com" adds a
    // Url field, "Notes" adds none.
    if (contains(address, "."))
        list.push_back({{"label", "Url"}, {"value", address}, {"type", "url"}, {"uid", "13"}});
    item["fields"] = std::move(list);

    // The note stands in the cell after its "Note:" label; a full-width field
    // cell holds it when there is no label.
    const std::string noteLabel = noteWord() + ":";
    for (const HtmlNode* cell : allBelow(card, "td")) {
        if (ownText(cell) != noteLabel)
            continue;
        // A label in the last cell of its row has no value beside it, so the loop continues.
        // Returning on the first hit keeps the full-width fallback below from overwriting a
        // labelled note.
        if (const HtmlNode* value = nextElementSibling(cell)) {
            item["note"] = heavyNoteDriver(value);
            return item;
        }
    }
    if (const HtmlNode* wide = firstBelow(
            card, "td", {{"class", "field", AttributeMatch::Word}, {"width", "100%", AttributeMatch::Exact}}))
        item["note"] = heavyNoteDriver(wide);
    return item;
}

// Follows the same two passes as the logins, but captions are div elements and each card is a
// table body.
std::optional<nlohmann::json> RoboForm::parseSecureNoteWin(const HtmlNode* root, ImportDocument& document)
{
    std::vector<FolderPath> paths;
    for (const HtmlNode* caption : allBelow(root, "div", {kCaptionWord})) {
        const FolderPath path = folderPathOf(split(ownText(caption), "\\"));
        if (!path.empty())
            paths.push_back(path);
    }
    const FolderMap folders = itemsFolder(paths, document);

    std::optional<nlohmann::json> items;
    for (const HtmlNode* card : allBelow(root, "tbody", {{"class", "", AttributeMatch::Exact}})) {
        if (!items)
            items = nlohmann::json::array();
        items->push_back(secureNoteCard(card, folders));
    }
    return items;
}

// A safe note must have a caption, or the import fails. The body cell is optional: without it the
// item is still made, only without a "note" key.
nlohmann::json RoboForm::secureNoteCard(const HtmlNode* card, const FolderMap& folders) const
{
    const std::string caption =
        ownText(required(firstBelow(card, "div", {{"class", "caption", AttributeMatch::Exact}}), "caption"));
    nlohmann::json item = {{"template_type", "note.default"}, {"category", "note"}};
    if (const HtmlNode* body = firstBelow(card, "td", {{"class", "field", AttributeMatch::Word}}))
        item["note"] = heavyNoteDriver(body);
    titleAndFolder(caption, folders, item);
    return item;
}

} // namespace ImportHelper
