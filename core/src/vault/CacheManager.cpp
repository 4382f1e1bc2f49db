#include "vault/CacheManager.h"

#include <algorithm>

namespace Kelvra {

CacheManager::CacheManager(sqlite3* connection, const std::string& vaultUuid)
    : connection_(connection), vaultUuid_(vaultUuid)
{
}

void CacheManager::setConnection(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = connection;
}

sqlite3* CacheManager::connection() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

void CacheManager::addItem(const std::vector<std::string>& itemUuids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), itemUuids.begin(), itemUuids.end());
}

void CacheManager::refreshItem(const std::string& itemUuid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(itemUuid);
}

void CacheManager::removeItems(const std::vector<std::string>& itemUuids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const std::string& uuid) {
                                      return std::find(itemUuids.begin(), itemUuids.end(), uuid) != itemUuids.end();
                                  }),
                   pending_.end());
}

void CacheManager::startBackgroundRefresh()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++refreshes_;
}

int32_t CacheManager::matchLogin(const std::string&, const SecureString&, const SecureString&) const { return 0; }

std::vector<std::string> CacheManager::getItemUuids(const std::string&, const SecureString&) const { return {}; }

std::vector<std::string> CacheManager::pendingItems() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

int32_t CacheManager::refreshCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshes_;
}

} // namespace Kelvra
