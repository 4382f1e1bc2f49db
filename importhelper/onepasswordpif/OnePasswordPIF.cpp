/*
 * Turns an export of one JSON record per line into items and folder records, in two passes over
 * the same lines. The first pass, foldersDic, checks the tags and fills the folder and tag maps;
 * the second builds an item from each record that is not a folder and looks its tags up in those
 * maps. The passes cannot be swapped, since card relies on each tag being a text that is already
 * mapped. The folder records are written last from the same maps.
 */
#include "onepasswordpif/OnePasswordPIF.h"

#include "importer/ImportDocument.h"
#include "onepasswordpif/AttachmentFolder.h"
#include "utils/FolderRecords.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/JsonInput.h"
#include "utils/Strings.h"

#include <set>

namespace ImportHelper {

namespace {

// A record line may hold a large note or many sections, but not more than this.
constexpr size_t kMaxLineBytes = 16u << 20;

// Text that does not parse and valid JSON that is no object, such as [1], both end at the throw
// below, so callers can count on an object.
nlohmann::json parseRecord(std::string_view line)
{
    try {
        nlohmann::json record = parseJsonText(line);
        if (record.is_object())
            return record;
    } catch (const std::exception&) {
    }
    throw ImportFailure::text("Invalid file format");
}

// Rejects a missing value and one of another kind, but lets an empty text through. The argument
// what opens the message, as in: A record has no text "typeName".
std::string requiredText(const nlohmann::json& record, const char* name, const std::string& what)
{
    const nlohmann::json* value = valueOf(record, name);
    if (!value || !value->is_string())
        throw ImportFailure::text(what + " has no text \"" + name + "\"");
    return value->get<std::string>();
}

// "/data/x.1pif" gives "/data" and "/x.1pif" gives "/", where a plain cut at the slash would leave
// nothing. A bare "x.1pif" gives an empty text, which attachmentsOfItem opens as the current
// folder.
std::string folderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

ParseResult OnePasswordPIF::Parse(const std::string& file, const std::string&)
{
    // The maps, orders and budget are members, so they are reset here to keep an earlier Parse on
    // the same object out of this result.
    m_folders.clear();
    m_folderOrder.clear();
    m_tags.clear();
    m_tagOrder.clear();
    m_budget = AttachmentBudget();
    m_fileDir = folderOfPath(file);
    ImportDocument document;
    return document.run([&] {
        // The lines are views into content, so content has to outlive both passes.
        const std::string content = readWholeFile(file);
        const std::vector<std::string_view> lines = recordLines(content);
        foldersDic(lines);
        for (const std::string_view line : lines) {
            const nlohmann::json record = parseRecord(line);
            const std::string typeName = requiredText(record, "typeName", "A record");
            if (contains(typeName, "system.folder"))
                continue;
            // Only the JSON boolean true marks an item as trashed; a number 1 or the text "true"
            // does not.
            const nlohmann::json* trashed = valueOf(record, "trashed");
            document.addItem(card(record, trashed && trashed->is_boolean() && trashed->get<bool>()));
        }
        document.folderRecords() = folderRecords();
    });
}

// The record lines: a leading byte-order mark dropped, lines split at line
// feeds with a carriage return before them dropped, marker lines ("***...")
// left out. A line over the limit fails the import rather than ending it.
std::vector<std::string_view> OnePasswordPIF::recordLines(std::string_view content)
{
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t number = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const bool lastWithoutEnd = end == std::string_view::npos;
        if (lastWithoutEnd)
            end = content.size();
        ++number;
        // The added 1 counts the line feed, even for a last line without one, and a carriage
        // return counts as well. With the limit of 16777216, a line of 16777215 bytes passes and
        // one byte more throws.
        if (end - start + 1 > kMaxLineBytes)
            throw ImportFailure::text("Line " + std::to_string(number) + " of the export is longer than " +
                                      std::to_string(kMaxLineBytes >> 20) + " MiB");
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, 3) != "***")
            lines.push_back(line);
        // Steps over the line feed. A final line feed leaves start at the content's size, so no
        // empty line is added after it.
        start = end + 1;
    }
    return lines;
}

void OnePasswordPIF::foldersDic(const std::vector<std::string_view>& lines)
{
    std::vector<std::string> tags;
    for (const std::string_view line : lines) {
        const nlohmann::json record = parseRecord(line);
        // Tags are gathered before the type is tested, so tags on a folder record count too. The
        // kind checks here are what let card read the same tags without checking them again.
        if (const nlohmann::json* open = valueOf(record, "openContents")) {
            requireObject(*open, "\"openContents\"");
            if (const nlohmann::json* list = valueOf(*open, "tags")) {
                for (const nlohmann::json& tag : requireArray(*list, "\"tags\"")) {
                    if (!tag.is_string())
                        kindFailure("A tag", "text", tag);
                    tags.push_back(tag.get<std::string>());
                }
            }
        }
        const std::string typeName = requiredText(record, "typeName", "A record");
        if (!contains(typeName, "system.folder"))
            continue;
        Folder folder;
        folder.title = requiredText(record, "title", "A folder");
        folder.uuid = requiredText(record, "uuid", "A folder");
        folder.puuid = optionalText(record, "folderUuid", "A folder's \"folderUuid\"");
        // A repeated uuid keeps the position of its first record but takes the title and parent of
        // its last one.
        if (!m_folders.count(folder.uuid))
            m_folderOrder.push_back(folder.uuid);
        m_folders[folder.uuid] = std::move(folder);
    }

    // Tags are top-level folders of their own, whatever "/" they hold.
    std::vector<FolderPath> paths;
    std::set<std::string> seen;
    for (const std::string& tag : tags) {
        // Each tag is a path of a single part, so "a/b" becomes one folder titled "a/b" and not b
        // inside a.
        if (seen.insert(tag).second)
            paths.push_back({tag});
    }
    const FolderMap tagFolders = GenerateFoldersMap(paths);
    for (const auto& [path, entry] : tagFolders.entries()) {
        m_tagOrder.push_back(path.front());
        m_tags[path.front()] = {path.front(), entry.uuid, ""};
    }
}

nlohmann::json OnePasswordPIF::folderRecords() const
{
    nlohmann::json records = nlohmann::json::array();
    for (const std::string& uuid : m_folderOrder) {
        const Folder& folder = m_folders.at(uuid);
        records.push_back({{"title", folder.title}, {"uuid", folder.uuid}, {"parent_uuid", folder.puuid}});
    }
    // Runs before the tag folders are added; those have no parent and so cannot be part of a
    // cycle.
    clearParentCycles(records);
    for (const std::string& tag : m_tagOrder) {
        const Folder& folder = m_tags.at(tag);
        records.push_back({{"title", folder.title}, {"uuid", folder.uuid}, {"parent_uuid", ""}});
    }
    return records;
}

// Builds one item. Title and dates are copied as they stand, whatever their JSON kind, and become
// null when missing; an unknown type only leaves out template_type and category. Must run after
// foldersDic, and charges the attachments it reads to the budget shared by the whole import.
nlohmann::json OnePasswordPIF::card(const nlohmann::json& record, bool trashed)
{
    nlohmann::json item = nlohmann::json::object();
    const auto title = record.find("title");
    item["title"] = title == record.end() ? nlohmann::json(nullptr) : *title;

    const Template found = templateOf(requiredText(record, "typeName", "A record"));
    if (found.found) {
        item["template_type"] = found.templateUid;
        item["category"] = found.category;
    }

    // An item without secure contents has no note and no fields, nothing worse.
    static const nlohmann::json noContents = nlohmann::json::object();
    const nlohmann::json* contents = valueOf(record, "secureContents");
    if (contents)
        requireObject(*contents, "\"secureContents\"");
    else
        contents = &noContents;
    if (valueOf(*contents, "notesPlain"))
        item["note"] = optionalText(*contents, "notesPlain", "\"notesPlain\"");
    item["fields"] = fields(*contents);

    const std::string uuid = optionalText(record, "uuid", "An item's \"uuid\"");
    item["attachments"] = attachmentsOfItem(m_fileDir, uuid, m_budget);

    nlohmann::json folders = nlohmann::json::array();
    if (valueOf(record, "folderUuid"))
        folders.push_back(optionalText(record, "folderUuid", "An item's \"folderUuid\""));
    const auto created = record.find("createdAt");
    item["createdAt"] = created == record.end() ? nlohmann::json(nullptr) : *created;
    const auto updated = record.find("updatedAt");
    item["updated_at"] = updated == record.end() ? nlohmann::json(nullptr) : *updated;

    // Tags take the item out of its folder and into the tags' folders.
    if (const nlohmann::json* open = valueOf(record, "openContents")) {
        if (const nlohmann::json* tags = valueOf(*open, "tags")) {
            nlohmann::json tagFolders = nlohmann::json::array();
            for (const nlohmann::json& tag : *tags)
                tagFolders.push_back(m_tags.at(tag.get<std::string>()).uuid);
            // An empty tag list leaves the item in its folder. With folderUuid F and the tags "a"
            // and "b", the item lists the two tag folders and F is dropped.
            if (!tagFolders.empty())
                folders = std::move(tagFolders);
        }
    }
    item["folders"] = std::move(folders);
    if (trashed)
        item["trashed"] = 1;
    return item;
}

} // namespace ImportHelper
