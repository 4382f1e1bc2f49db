/*
 * Turns an XML export into items for identities, their cards and bank accounts, web logins and
 * memos, plus a tree of folders. Parse reads the groups first and keeps them in m_groups, because
 * logins and memos find their folder uuid there through their ParentID. Items are then added kind
 * by kind, and the folder records are handed over last. Identity data passes through a role table
 * that gives each value its label, while logins are joined to their credentials by id.
 */
#include "stickypassword/StickyPassword.h"

#include "importer/ImportDocument.h"
#include "stickypassword/RtfText.h"
#include "utils/FolderRecords.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"
#include "utils/Uuid.h"

#include <tinyxml2.h>

#include <unordered_map>

namespace ImportHelper {

namespace {

// Compared as text with the RoleType keys of the role table, so it is a string rather than a
// number.
constexpr char kValidationCode[] = "39";

std::string trimAsciiSpace(std::string_view text)
{
    const char* space = " \t\r\n";
    const size_t begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, text.find_last_not_of(space) + 1 - begin));
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which the caller tests with < 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts both letter cases and nothing but digit pairs: "4a6F" gives "Jo", while an odd length or
// one foreign character gives nullopt. An empty text succeeds with an empty result.
std::optional<std::string> decodeHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "4a" this is 4 << 4 | 10 = 74, the letter J.
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// The first element of the document, root first, whose "id" attribute, or
// failing that whose "ID" attribute, holds a text (absent counts as empty).
class ElementIndex {
public:
    // Fills both maps in one walk over the tree, so looking up many logins needs no new search
    // each time. The maps hold plain pointers into the tree, which must outlive the index.
    explicit ElementIndex(const XmlElement* root)
    {
        for (const XmlElement* element : allElementsOf(root)) {
            m_lower.emplace(attribute(element, "id"), element);
            m_upper.emplace(attribute(element, "ID"), element);
        }
    }

    // The first map is searched to the end before the second is tried, so a match on "id" wins
    // even over an "ID" that stands earlier in the document.
    const XmlElement* find(const std::string& id) const
    {
        if (const auto found = m_lower.find(id); found != m_lower.end())
            return found->second;
        if (const auto found = m_upper.find(id); found != m_upper.end())
            return found->second;
        return nullptr;
    }

private:
    // Walks with its own stack instead of recursion, so nesting depth costs heap rather than call
    // stack. The root must not be null, as it is dereferenced at once.
    static std::vector<const XmlElement*> allElementsOf(const XmlElement* root)
    {
        std::vector<const XmlElement*> all;
        std::vector<const XmlElement*> pending{root};
        while (!pending.empty()) {
            const XmlElement* element = pending.back();
            pending.pop_back();
            all.push_back(element);
            std::vector<const XmlElement*> children;
            for (const XmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
                children.push_back(child);
            // Pushing the children in reverse leaves the first child on top. A root with children
            // a and c, where a holds b, comes out as root, a, b, c.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        return all;
    }

    // emplace keeps the first element of each value: document order wins.
    std::unordered_map<std::string, const XmlElement*> m_lower;
    std::unordered_map<std::string, const XmlElement*> m_upper;
};

} // namespace

ParseResult StickyPassword::Parse(const std::string& file, const std::string&)
{
    // Groups from an earlier run on the same object must not serve as folders for this one.
    m_groups.clear();
    ImportDocument document;
    return document.run([&] {
        const std::string text = DecodeHtmlXML(file);
        XmlTree tree;
        std::string error;
        if (!tree.parse(text, error))
            throw ImportFailure::text("Invalid file format");
        // Must run before the logins and memos are read, because folderOf() looks in the groups it
        // stores.
        nlohmann::json folders = getFolders(tree.root());
        identityItems(tree.root(), document);
        loginCards(tree.root(), document);
        secureMemo(allElements(tree.root(), "SecureMemo"), document);
        document.folderRecords() = std::move(folders);
    });
}

// Reads all groups before it resolves any parent, since a child may stand ahead of its parent in
// the file. A repeated ID keeps its first position but takes the data of its last element.
nlohmann::json StickyPassword::getFolders(const XmlElement* root)
{
    std::vector<std::string> order;
    for (const XmlElement* group : allElements(root, "Group")) {
        const std::string id = attribute(group, "ID");
        // Has to be tested before the assignment below creates the entry.
        if (!m_groups.count(id))
            order.push_back(id);
        m_groups[id] = {attribute(group, "Name"), freshUuid(), attribute(group, "ParentID")};
    }
    nlohmann::json records = nlohmann::json::array();
    for (const std::string& id : order) {
        const Group& group = m_groups.at(id);
        // A parent that is not among the groups gives an empty parent uuid, which puts the folder
        // at the top level.
        const auto parent = m_groups.find(group.parent);
        records.push_back({{"title", group.name},
                           {"uuid", group.uuid},
                           {"parent_uuid", parent == m_groups.end() ? std::string() : parent->second.uuid}});
    }
    // Runs on the finished list, because a loop such as A under B and B under A shows only when
    // all parents are set.
    clearParentCycles(records);
    return records;
}

// Makes one item for the identity itself and one more for each credit card and bank account in it.
// Their titles start with the identity's name: "Home" gives "Home Identity", and its card "Main"
// gives "Home Main".
void StickyPassword::identityItems(const XmlElement* root, ImportDocument& items) const
{
    for (const XmlElement* identity : allElements(root, "Identity")) {
        const std::string name = attribute(identity, "Name");
        // An identity without values of its own still becomes an item.
        const XmlElement* roleValues = firstElement(identity, "RoleValues");
        items.addItem(card(roleValues ? allElements(roleValues, "RoleValue") : std::vector<const XmlElement*>(),
                           name + " Identity", "Identity"));
        for (const XmlElement* creditCard : allElements(identity, "CreditCard"))
            items.addItem(
                card(allElements(creditCard, "RoleValue"), name + " " + attribute(creditCard, "Name"), "CreditCard"));
        for (const XmlElement* bankAccount : allElements(identity, "BankAccount"))
            items.addItem(card(allElements(bankAccount, "RoleValue"), name + " " + attribute(bankAccount, "Name"),
                               "BankAccount"));
    }
}

// The kind is the key for both the template and the field uids. It must be present in TemplateMap,
// as at() throws std::out_of_range otherwise; the callers here pass Identity, CreditCard and
// BankAccount.
nlohmann::json StickyPassword::card(const std::vector<const XmlElement*>& values, const std::string& title,
                                    const std::string& kind) const
{
    const std::string templateUid = TemplateMap.at(kind).templateUid;
    return {{"template_type", templateUid},
            {"category", categoryOf(templateUid)},
            {"title", title},
            {"note", ""},
            {"fields", fields(values, kind)}};
}

nlohmann::json StickyPassword::fields(const std::vector<const XmlElement*>& values, const std::string& kind) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const XmlElement* value : values) {
        const auto role = roleTypes().find(attribute(value, "RoleType"));
        const std::string label = role == roleTypes().end() ? std::string() : role->second;
        // The value itself is stored in the Name attribute; what it means comes from RoleType.
        const std::string text = attribute(value, "Name");
        // An unknown role has an empty label and is dropped here, which also makes it valid to
        // dereference role further down.
        if (label.empty() || text.empty())
            continue;
        nlohmann::json field = {{"label", toTitle(label)}, {"value", text}, {"type", FieldType(label)}};
        // Looks up the raw label, not the title-case form shown in the item.
        const FieldUidResult uid = FieldUid(label, kind);
        if (uid.found)
            field["uid"] = uid.uid;
        // The card's validation code is its CVC, whatever its label types as.
        if (role->first == kValidationCode)
            field["sensitive"] = true;
        markSensitive(field);
        list.push_back(std::move(field));
    }
    return list;
}

// Returns an array with one uuid, or an empty one when the ParentID matches no group.
nlohmann::json StickyPassword::folderOf(const XmlElement* element) const
{
    nlohmann::json folders = nlohmann::json::array();
    const auto group = m_groups.find(attribute(element, "ParentID"));
    if (group != m_groups.end())
        folders.push_back(group->second.uuid);
    return folders;
}

void StickyPassword::loginCards(const XmlElement* root, ImportDocument& items) const
{
    // An export without web accounts has nothing to add here.
    const XmlElement* accounts = firstElement(root, "Accounts");
    if (!accounts)
        return;
    // Covers the whole document, not just the accounts, so a source login is found wherever it
    // stands. It is built once for all accounts.
    const ElementIndex index(root);
    for (const XmlElement* account : allElements(accounts, "Account")) {
        const std::string title = attribute(account, "Name");
        const nlohmann::json folders = folderOf(account);
        // Builds a new field on each call, because every item made from this account needs its own
        // copy of the address.
        const auto url = [&] {
            return nlohmann::json{{"uid", 13}, {"label", "url"}, {"value", attribute(account, "Link")}};
        };
        const std::vector<const XmlElement*> logins = allElements(account, "Login");
        // An account without logins would vanish in the loop below, so it becomes an item with its
        // address alone.
        if (logins.empty()) {
            items.addItem({{"template_type", "login.default"},
                           {"category", "login"},
                           {"title", title},
                           {"fields", nlohmann::json::array({url()})},
                           {"folders", folders}});
            continue;
        }
        // Each login becomes its own item: two logins under one account share title, address and
        // folder and differ only in user name and password. If the source is not found, both of
        // those are empty strings.
        for (const XmlElement* login : logins) {
            // A login whose source is missing keeps the account's address.
            const XmlElement* source = index.find(attribute(login, "SourceLoginID"));
            nlohmann::json password = {
                {"uid", 11}, {"label", "password"}, {"value", source ? attribute(source, "Password") : ""}};
            // Must come before the field is moved into the array below.
            markSensitive(password);
            nlohmann::json fields = nlohmann::json::array(
                {nlohmann::json{{"uid", 10}, {"label", "username"}, {"value", source ? attribute(source, "Name") : ""}},
                 std::move(password), url()});
            items.addItem({{"template_type", "login.default"},
                           {"category", "login"},
                           {"title", title},
                           {"fields", std::move(fields)},
                           {"folders", folders}});
        }
    }
}

// Keeps the stored text unless it decodes as hex to something readable. "48656c6c6f" becomes
// "Hello", and "Call back" stays as it is. "7d" decodes to a lone brace that the markup removal
// takes away, so the note falls back to "7d".
void StickyPassword::secureMemo(const std::vector<const XmlElement*>& memos, ImportDocument& items) const
{
    for (const XmlElement* memo : memos) {
        // Trimming matters for the decoding, as one line break at the end would make the hex
        // reading fail.
        const std::string text = trimAsciiSpace(elementText(memo));
        std::string note = text;
        if (const std::optional<std::string> decoded = decodeHex(text)) {
            std::string plain = memoPlainText(*decoded);
            if (!plain.empty())
                note = std::move(plain);
        }
        items.addItem({{"template_type", "note.default"},
                       {"category", "note"},
                       {"title", attribute(memo, "Name")},
                       {"note", std::move(note)},
                       {"folders", folderOf(memo)}});
    }
}

} // namespace ImportHelper
