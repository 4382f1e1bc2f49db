/*
 * Gives folder paths stable uuids: a list holds the entries, and an index maps each whole path to
 * its position in that list.
 */
#include "importer/FolderMap.h"

#include "utils/Uuid.h"

namespace ImportHelper {

void FolderMap::addPath(const FolderPath& path)
{
    FolderPath prefix;
    std::string parentUuid;
    for (const std::string& name : path) {
        prefix.push_back(name);
        auto found = m_index.find(prefix);
        if (found == m_index.end()) {
            m_entries.push_back({prefix, FolderEntry{freshUuid(), parentUuid}});
            found = m_index.emplace(prefix, m_entries.size() - 1).first;
        }
        // Found or just made, this uuid is the parent of the next prefix: Work/Projects gives Work
        // an empty puid and Projects the uuid of Work.
        parentUuid = m_entries[found->second].second.uuid;
    }
}

const FolderEntry* FolderMap::find(const FolderPath& path) const
{
    const auto found = m_index.find(path);
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}

std::string FolderMap::uuidOf(const FolderPath& path) const
{
    const FolderEntry* entry = find(path);
    return entry ? entry->uuid : std::string();
}

} // namespace ImportHelper
