/*
 * Turns a KeePass 2 XML tree into login items. Parse fills the attachment pool from Meta, gives
 * every Group a uuid, and only then makes a card for each current Entry, because card() looks up
 * both the pool and the group uuids. Groups are keyed by element pointer, so that map has meaning
 * only while the tree of the same Parse is alive. A failure at any step throws out to
 * ImportDocument::run, which keeps the cards already added.
 */
#include "keepass/KeePass.h"

#include "importer/ImportDocument.h"
#include "utils/Base64.h"
#include "utils/Gzip.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/MimeType.h"
#include "utils/TextCase.h"
#include "utils/TimeText.h"
#include "utils/Uuid.h"

#include <tinyxml2.h>

namespace ImportHelper {

namespace {

const XmlElement* parentElement(const XmlElement* element)
{
    const tinyxml2::XMLNode* parent = element->Parent();
    return parent ? parent->ToElement() : nullptr;
}

const XmlElement* enclosingGroup(const XmlElement* element)
{
    // The walk starts at the parent, so a group never encloses itself; an outermost group, or an
    // entry outside all groups, gets null.
    for (const XmlElement* up = parentElement(element); up; up = parentElement(up)) {
        if (elementName(up) == "Group")
            return up;
    }
    return nullptr;
}

std::string childText(const XmlElement* parent, const char* name)
{
    const XmlElement* child = parent->FirstChildElement(name);
    return child ? elementText(child) : std::string();
}

std::string trimAsciiSpace(std::string text)
{
    const char* space = " \t\r\n";
    const size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return {};
    // For " ab\n" the first kept index is 1 and the last is 2, so the length is 2 + 1 - 1 = 2.
    return text.substr(begin, text.find_last_not_of(space) + 1 - begin);
}

} // namespace

const TemplateTable& KeePass::templateTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const TemplateTable table = {
        {"Login",
         {"login.default",
          std::nullopt,
          {{"UserName", "10"},
           {"Password", "11"},
           {"E-mail", "12"},
           {"URL", "13"},
           {"Phone", "14"},
           {"Security Question", "15"},
           {"Security Answer", "16"},
           {"Additional details", "101"},
           {"TOTP", "102"}}}},
    };
    return table;
}

ParseResult KeePass::Parse(const std::string& file, const std::string&)
{
    // Drops what an earlier Parse on this object left behind: old element pointers, pool entries
    // and a partly used budget must not reach the new file.
    m_pool.clear();
    m_groupUuids.clear();
    m_budget = AttachmentBudget();
    ImportDocument document;
    return document.run([&] {
        const std::string text = DecodeHtmlXML(file);
        XmlTree tree;
        std::string error;
        if (!tree.parse(text, error))
            throw ImportFailure::text("Invalid file format");
        const XmlElement* meta = firstElement(tree.root(), "Meta");
        if (!meta)
            throw ImportFailure::text("Invalid file format");
        // Taken once and before the first card, since the same offset is subtracted from every
        // time in the file.
        m_offset = localUtcOffset();
        readBinaryPool(meta);

        nlohmann::json folderRecords = nlohmann::json::array();
        assignFolders(tree.root(), folderRecords);
        for (const XmlElement* entry : allElements(tree.root(), "Entry")) {
            // An Entry directly under History is an earlier version of another entry; without this
            // test it would be imported as a login of its own.
            const XmlElement* parent = parentElement(entry);
            if (parent && elementName(parent) == "History")
                continue;
            document.addItem(card(entry));
        }
        document.folderRecords() = std::move(folderRecords);
    });
}

void KeePass::readBinaryPool(const XmlElement* meta)
{
    // Every inflated entry counts, referred to or not: a small file must not
    // unpack into more than the attachments of one import may hold.
    size_t poolLeft = kMaxAttachmentTotalBytes;
    for (const XmlElement* binary : allElements(meta, "Binary")) {
        // A pool entry without an identifier cannot be referred to.
        if (!hasAttribute(binary, "ID"))
            continue;
        PoolEntry entry;
        const std::string text = trimAsciiSpace(elementText(binary));
        // An entry with an ID but no content still enters the pool, with empty base64, and
        // attachments() later passes over it.
        if (!text.empty()) {
            Base64Decoded decoded = decodeBase64(text);
            if (!decoded.ok)
                throw ImportFailure::text("illegal base64 data in the binary " + attribute(binary, "ID"));
            std::string content;
            // KeePass also writes uncompressed binaries; everything else is gzip.
            if (attribute(binary, "Compressed") == "False") {
                // The uncompressed branch has to test the size itself, while gunzip is handed the
                // same limit. Shifting by 20 turns bytes into MiB for the message: 3145728 becomes
                // 3.
                if (decoded.bytes.size() > kMaxAttachmentBytes)
                    throw ImportFailure::text("An attachment is larger than " +
                                              std::to_string(kMaxAttachmentBytes >> 20) + " MiB");
                content = std::move(decoded.bytes);
            } else {
                content = gunzip(decoded.bytes, kMaxAttachmentBytes);
            }
            // Releases the decoded input before the content is encoded again, which keeps one
            // large buffer fewer in memory.
            decoded.bytes = std::string();
            if (content.size() > poolLeft)
                throw ImportFailure::text("The file is too large to import (its attachments unpack to more than " +
                                          std::to_string(kMaxAttachmentTotalBytes >> 20) + " MiB)");
            // The subtraction must stay behind the check above: poolLeft is unsigned and would
            // wrap to a huge allowance if it went below zero.
            poolLeft -= content.size();
            entry.size = content.size();
            entry.kind = mimeTypeOf(content);
            entry.base64 = encodeBase64(content);
        }
        // A repeated ID replaces the earlier entry, although the content of both has been taken
        // from poolLeft.
        m_pool[attribute(binary, "ID")] = std::move(entry);
    }
}

// Every group is a folder of its own, inside the group that holds it: groups
// are told apart by their place in the tree, not by their names.
void KeePass::assignFolders(const XmlElement* root, nlohmann::json& records)
{
    const std::vector<const XmlElement*> groups = allElements(root, "Group");
    // Uuids are handed out in a pass of their own, so a parent's uuid exists by the time its child
    // is recorded, whatever the order of the groups.
    for (const XmlElement* group : groups)
        m_groupUuids[group] = freshUuid();
    for (const XmlElement* group : groups) {
        const XmlElement* parent = enclosingGroup(group);
        records.push_back({{"title", childText(group, "Name")},
                           {"uuid", m_groupUuids[group]},
                           {"parent_uuid", parent ? m_groupUuids[parent] : std::string()}});
    }
}

// With m_offset at 3600, an epoch of 1700000000 gives 1699996400. The fallback to the current time
// is shifted in the same way.
int64_t KeePass::storedTime(const std::optional<int64_t>& epoch) const
{
    // A time that is missing or unreadable counts as the moment of the import.
    return epoch.value_or(nowSeconds()) - m_offset;
}

nlohmann::json KeePass::card(const XmlElement* entry)
{
    // The entry's earlier versions are read only for field history; every
    // other lookup below passes over them.
    const XmlElement* history = firstElement(entry, "History");

    std::vector<EntryString> strings;
    int unnamed = 0;
    // These are positions, not flags: if Title or Notes occurs twice, the last one wins and the
    // earlier one is left among the ordinary fields.
    std::optional<size_t> title;
    std::optional<size_t> notes;
    for (const XmlElement* string : allElements(entry, "String", history)) {
        const XmlElement* key = string->FirstChildElement("Key");
        if (!key)
            continue;
        std::string name = elementText(key);
        // Only keys that are present but empty are numbered, so the first two become "Field 1" and
        // "Field 2"; a String without a Key was dropped above.
        if (name.empty())
            name = "Field " + std::to_string(++unnamed);
        if (name == "Title")
            title = strings.size();
        else if (name == "Notes")
            notes = strings.size();
        strings.push_back({string, std::move(name)});
    }
    const auto valueOf = [&](size_t index) { return childText(strings[index].element, "Value"); };

    nlohmann::json item = {{"template_type", "login.default"}, {"category", "login"}};
    // The placeholder is for a missing Title only; one that is present but empty gives an empty
    // title.
    item["title"] = title ? valueOf(*title) : std::string("No title");
    item["note"] = notes ? valueOf(*notes) : std::string();

    std::vector<EntryString> rest;
    for (size_t i = 0; i < strings.size(); ++i) {
        // An empty optional is unequal to every index, so an entry without Title or Notes keeps
        // all its strings here.
        if (i != title && i != notes)
            rest.push_back(strings[i]);
    }
    item["fields"] = fields(rest, history);

    nlohmann::json folders = nlohmann::json::array();
    if (const XmlElement* group = enclosingGroup(entry))
        folders.push_back(m_groupUuids[group]);
    item["folders"] = std::move(folders);

    const XmlElement* created = firstElement(entry, "CreationTime", history);
    // A creation time is always written, falling back to the moment of import, whereas updated_at
    // below is left out when its time is missing or unreadable.
    item["createdAt"] = storedTime(created ? parseRfc3339(elementText(created)) : std::nullopt);
    if (const XmlElement* modified = firstElement(entry, "LastModificationTime", history)) {
        if (const std::optional<int64_t> time = parseRfc3339(elementText(modified)))
            item["updated_at"] = *time - m_offset;
    }
    item["attachments"] = attachments(entry, history);
    return item;
}

nlohmann::json KeePass::fields(const std::vector<EntryString>& strings, const XmlElement* history) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const EntryString& string : strings) {
        const XmlElement* valueElement = string.element->FirstChildElement("Value");
        const std::string value = valueElement ? elementText(valueElement) : std::string();
        if (value.empty())
            continue;
        const std::string type = FieldType(string.key);
        const std::string label = toTitle(string.key);
        // The export's own mark is enough to make a field sensitive, even where neither its type
        // nor its key suggests a secret.
        const bool protectedValue = valueElement && attribute(valueElement, "ProtectInMemory") == "True";
        nlohmann::json field = {{"label", label},
                                {"value", value},
                                {"type", type},
                                {"sensitive", protectedValue || isSecret(type, string.key)}};
        // The uid is looked up by the key as exported, not by the title-cased label; "Login" is
        // the category name used in templateTable().
        const FieldUidResult uid = FieldUid(string.key, "Login");
        if (uid.found)
            field["uid"] = uid.uid;
        if (m_withHistory && history && label != "Title" && label != "Notes") {
            // The parameter named history hides the method of that name, hence the explicit this.
            nlohmann::json records = this->history(label, history);
            if (!records.empty())
                field["history"] = std::move(records);
        }
        list.push_back(std::move(field));
    }
    return list;
}

nlohmann::json KeePass::history(const std::string& label, const XmlElement* history) const
{
    nlohmann::json records = nlohmann::json::array();
    for (const XmlElement* version : allElements(history, "Entry")) {
        for (const XmlElement* string : allElements(version, "String")) {
            const XmlElement* key = string->FirstChildElement("Key");
            // The label arrives title-cased, so each old key gets the same treatment before the
            // two are compared; keys that differ only in what toTitle evens out count as one
            // field.
            if (!key || toTitle(elementText(key)) != label)
                continue;
            const std::string value = childText(string, "Value");
            if (!value.empty()) {
                const XmlElement* modified = firstElement(version, "LastModificationTime");
                records.push_back(
                    {{"value", value},
                     {"updated_at", storedTime(modified ? parseRfc3339(elementText(modified)) : std::nullopt)}});
            }
            // The first String with this label settles the version, even when its value is empty
            // and nothing was recorded.
            break;
        }
    }
    return records;
}

nlohmann::json KeePass::attachments(const XmlElement* entry, const XmlElement* history)
{
    nlohmann::json list = nlohmann::json::array();
    for (const XmlElement* binary : allElements(entry, "Binary", history)) {
        const XmlElement* key = binary->FirstChildElement("Key");
        const XmlElement* value = binary->FirstChildElement("Value");
        if (!key || !value)
            continue;
        // A reference to an unknown ID is skipped without failing the import, as is one to an
        // empty pool entry.
        const auto found = m_pool.find(attribute(value, "Ref"));
        if (found == m_pool.end() || found->second.base64.empty())
            continue;
        // Charged per reference, not per pool entry: a binary shared by three entries is written
        // out three times and counts three times.
        m_budget.charge(found->second.size);
        list.push_back(attachmentRecord(elementText(key), found->second.base64, found->second.kind));
    }
    return list;
}

} // namespace ImportHelper
