#pragma once

#include "importer/FolderMap.h"
#include "importer/Importer.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace ImportHelper {

// The document one Parse builds, with its catch-all handler: run() turns the
// body's outcome into the import document or, after any failure, into the
// error document holding the items made so far.
class ImportDocument {
public:
    // Items are serialised as they are added: only their text is kept, which
    // is far smaller than the value tree.
    void addItem(const nlohmann::json& item);
    size_t itemCount() const { return m_itemCount; }

    // The folder records of the successful document, one per folder entry.
    void setFolders(const FolderMap& folders);
    nlohmann::json& folderRecords() { return m_folders; }
    // Variants some formats need: "items" written null, no "folders" member,
    // the folder records kept in the error document.
    void setItemsNull(bool null) { m_itemsNull = null; }
    void setOmitFolders(bool omit) { m_omitFolders = omit; }
    void setKeepFoldersOnError(bool keep) { m_keepFoldersOnError = keep; }

    ParseResult run(const std::function<void()>& body);

    static nlohmann::json folderRecord(const FolderPath& path, const FolderEntry& entry);

private:
    std::string successDocument();
    void appendItems(std::string& out) const;
    std::string errorDocument(const std::string& message, const nlohmann::json& details) const;

    std::string m_itemsText; // the items, comma-separated, without the brackets
    size_t m_itemCount = 0;
    nlohmann::json m_folders = nlohmann::json::array();
    bool m_itemsNull = false;
    bool m_omitFolders = false;
    bool m_keepFoldersOnError = false;
};

} // namespace ImportHelper
