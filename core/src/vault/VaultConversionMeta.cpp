/*
 * Puts a time and device given by the caller into meta_ and saves straight after, without calling
 * markDirty; setLastModifiedTime leaves the recorded device as it was.
 */
#include "vault/Vault.h"

namespace Kelvra {

void Vault::setPasswordChangeMeta(int64_t time, const std::string& device)
{
    meta_.last_password_changed_time = time;
    meta_.last_password_changing_device = device;
    saveMetaFile();
}

void Vault::setLastModifiedTime(int64_t time)
{
    meta_.last_modified_time = time;
    saveMetaFile();
}

void Vault::setLastModifiedMeta(int64_t time, const std::string& device)
{
    meta_.last_modified_time = time;
    meta_.last_modified_device = device;
    saveMetaFile();
}

} // namespace Kelvra
