#pragma once

#include <map>
#include <string>
#include <vector>

namespace ImportHelper {

// Folder names, outermost first.
using FolderPath = std::vector<std::string>;

struct FolderEntry {
    std::string uuid;
    std::string puid; // the enclosing folder's uuid, empty at the top level
};

// Folders keyed by their whole path, so that Work/Projects and Home/Projects
// stay two folders. Entries keep the order in which they were first met.
class FolderMap {
public:
    // Adds the path and every missing ancestor with fresh uuids.
    void addPath(const FolderPath& path);
    const FolderEntry* find(const FolderPath& path) const;
    // The uuid of the folder at `path`, empty when there is none.
    std::string uuidOf(const FolderPath& path) const;

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<std::pair<FolderPath, FolderEntry>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<FolderPath, FolderEntry>> m_entries;
    std::map<FolderPath, size_t> m_index;
};

} // namespace ImportHelper
