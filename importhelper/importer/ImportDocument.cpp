/*
 * Builds the output JSON as text, around items that are serialised one at a time. A parser adds
 * items and folders inside the body it gives to run(), which then wraps the collected text as the
 * success document or, if the body throws, as the error document with the items added up to that
 * point. The success path moves the item text out, so one object serves one run.
 */
#include "importer/ImportDocument.h"

#include "utils/ImportFailure.h"
#include "utils/JsonWriter.h"

namespace ImportHelper {

nlohmann::json ImportDocument::folderRecord(const FolderPath& path, const FolderEntry& entry)
{
    return {{"title", path.empty() ? std::string() : path.back()}, {"parent_uuid", entry.puid}, {"uuid", entry.uuid}};
}

void ImportDocument::setFolders(const FolderMap& folders)
{
    m_folders = nlohmann::json::array();
    for (const auto& [path, entry] : folders.entries())
        m_folders.push_back(folderRecord(path, entry));
}

void ImportDocument::addItem(const nlohmann::json& item)
{
    if (m_itemCount++ > 0)
        m_itemsText += ',';
    appendJson(m_itemsText, item);
}

void ImportDocument::appendItems(std::string& out) const
{
    out += '[';
    out += m_itemsText;
    out += ']';
}

// The item text is the bulk of the document: the rest is put around it in
// place rather than copying it.
std::string ImportDocument::successDocument()
{
    std::string head = "{\"error\":false";
    if (!m_omitFolders) {
        head += ",\"folders\":";
        appendJson(head, m_folders);
    }
    head += ",\"items\":";
    // Null items still follow the folders, but text collected by addItem stays unwritten.
    if (m_itemsNull) {
        head += "null}";
        return head;
    }
    head += '[';
    std::string out = std::move(m_itemsText);
    m_itemsText.clear();
    out.reserve(out.size() + head.size() + 4);
    out.insert(0, head);
    out += "]}";
    return out;
}

std::string ImportDocument::errorDocument(const std::string& message, const nlohmann::json& details) const
{
    std::string out = "{\"details\":";
    appendJson(out, details);
    out += ",\"error\":true,\"folders\":";
    // Unless the format asked to keep them, folders are written as an empty array even when
    // setFolders has already run.
    appendJson(out, m_keepFoldersOnError ? m_folders : nlohmann::json::array());
    out += ",\"items\":";
    appendItems(out);
    out += ",\"message\":";
    appendJsonString(out, message);
    out += '}';
    return out;
}

ParseResult ImportDocument::run(const std::function<void()>& body)
{
    try {
        body();
        // The failure's own details survive only through the first handler; the other two write an
        // empty object.
        return {successDocument(), false};
    } catch (const ImportFailure& failure) {
        return {errorDocument(failure.what(), failure.details()), true};
    } catch (const std::exception& failure) {
        return {errorDocument(failure.what(), nlohmann::json::object()), true};
    } catch (...) {
        return {errorDocument("unknown failure", nlohmann::json::object()), true};
    }
}

} // namespace ImportHelper
