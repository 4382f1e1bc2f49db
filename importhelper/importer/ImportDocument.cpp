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

// Written member by member in byte order rather than through a copied object:
// the item list can be the largest thing the program holds.
std::string ImportDocument::successDocument() const
{
    std::string out = "{\"error\":false";
    if (!m_omitFolders) {
        out += ",\"folders\":";
        appendJson(out, m_folders);
    }
    out += ",\"items\":";
    if (m_itemsNull)
        out += "null";
    else
        appendJson(out, m_items);
    out += '}';
    return out;
}

std::string ImportDocument::errorDocument(const std::string& message, const nlohmann::json& details) const
{
    std::string out = "{\"details\":";
    appendJson(out, details);
    out += ",\"error\":true,\"folders\":";
    appendJson(out, m_keepFoldersOnError ? m_folders : nlohmann::json::array());
    out += ",\"items\":";
    appendJson(out, m_items);
    out += ",\"message\":";
    appendJsonString(out, message);
    out += '}';
    return out;
}

ParseResult ImportDocument::run(const std::function<void()>& body)
{
    try {
        body();
        return {successDocument(), false};
    } catch (const ImportFailure& failure) {
        return {errorDocument(failure.what(), failure.details()), true};
    } catch (const std::exception& failure) {
        return {errorDocument(failure.what(), nlohmann::json::object()), true};
    } catch (...) {
        return {errorDocument("unknown failure", nlohmann::json::object()), true};
    }
}

}  // namespace ImportHelper
