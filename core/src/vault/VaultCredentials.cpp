// Credentials a vault keeps in its vault_info table: its own, those of the
// secondary vaults (primary vault only) and those of the sync copy.
#include "vault/Vault.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/Crypto.h"
#include "utils/Log.h"

#include <openssl/crypto.h>

#include <cstring>

namespace Kelvra {

namespace {

// SQL parameters can stand for values but not for table or column names, so these constants are
// joined into the statement text while uuids are bound.
constexpr const char* kTable = "vault_info";
constexpr const char* kColumn = "vault_uuid";

} // namespace

// The ON CONFLICT REPLACE clause is what lets addVaultInfo use a plain INSERT for both new and
// changed credentials: a second row for the same uuid takes the place of the first. Without it,
// storing credentials again would fail on the unique column.
bool Vault::createVaultInfoTable()
{
    std::string error;
    const std::string sql =
        std::string("CREATE TABLE IF NOT EXISTS ") + kTable + "(ID INTEGER PRIMARY KEY AUTOINCREMENT," + kColumn +
        " TEXT UNIQUE NOT NULL,mp BLOB,keyfile BLOB,key BLOB,UNIQUE(" + kColumn + ") ON CONFLICT REPLACE);";
    if (!db::exec(connection_.get(), sql, &error)) {
        KLOG(LogDebug, "Vault") << "Error creating vaults table." << error << db::errorText(connection_.get());
        return false;
    }
    return true;
}

// The primary vault may write a row for any non-empty uuid, another vault only its own row and the
// sync row. For a vault with uuid "a1", "a1" and "sync" pass while "b2" is refused.
bool Vault::mayWriteCredentialsOf(const std::string& vaultUuid) const
{
    if (vaultUuid.empty())
        return false;
    return isPrimary() || vaultUuid == uuid_ || vaultUuid == kSyncUuid;
}

// Encrypts one value with info_ and syncUuid_. readCredential and getVaultInfoPassword hand the
// same two members to decrypt, so both must be set before anything is sealed and must not differ
// when it is read. Null when info_ is not there.
std::unique_ptr<SecureMemory::ByteArray> Vault::sealRecord(const void* data, int32_t length) const
{
    if (!info_)
        return nullptr;
    return Crypto::encrypt(data, length, info_->data, info_->length, syncUuid_.c_str());
}

// Seals password, key file and raw key separately and stores them in one row, replacing an earlier
// row of that uuid.
bool Vault::addVaultInfo(const std::string& vaultUuid, const SecureString& password,
                         const SecureMemory::ByteArray& rawKey, const SecureMemory::ByteArray* keyFileData)
{
    if (!mayWriteCredentialsOf(vaultUuid))
        return false;
    db::Statement s(connection_.get(),
                    std::string("INSERT INTO ") + kTable + "(" + kColumn + ",mp,keyfile,key) VALUES(?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "Vault") << "Error while preparing query of adding vault uuid."
                                << db::errorText(connection_.get());
        return false;
    }
    // The length leaves out the terminating zero; storedCredentialsEqual measures the password the
    // same way, so the two must change together.
    auto mp = sealRecord(password.c_str(), static_cast<int32_t>(std::strlen(password.c_str())));
    auto keyfile =
        keyFileData && keyFileData->length > 0 ? sealRecord(keyFileData->data, keyFileData->length) : nullptr;
    auto key = sealRecord(rawKey.data, rawKey.length);
    // An absent value, such as the key file of a vault that has none, is bound with no data and
    // length 0.
    auto bindSealed = [&](int index, const std::unique_ptr<SecureMemory::ByteArray>& sealed) {
        return sealed && sealed->length > 0 ? s.bindBlob(index, sealed->data, sealed->length)
                                            : s.bindBlob(index, nullptr, 0);
    };
    // The chain stops at the first bind that fails, so the insert runs only with all four values
    // in place.
    const bool ok =
        s.bind(1, vaultUuid) && bindSealed(2, mp) && bindSealed(3, keyfile) && bindSealed(4, key) && s.run();
    if (!ok) {
        KLOG(LogDebug, "Vault") << "Error executing query of adding vault uuid." << db::errorText(connection_.get());
    }
    return ok;
}

bool Vault::addSyncVaultInfo(const SecureString& password, const SecureMemory::ByteArray& rawKey,
                             const SecureMemory::ByteArray* keyFileData)
{
    return addVaultInfo(kSyncUuid, password, rawKey, keyFileData);
}

// Column goes into the SQL text unescaped, so pass only fixed names such as "key", "mp" or
// "keyfile". The result is an empty buffer when the query cannot be prepared or no row matches,
// null when a row exists but info_ does not, and otherwise whatever decrypt returns.
std::unique_ptr<SecureMemory::ByteArray> Vault::readCredential(const char* column, const std::string& vaultUuid)
{
    auto result = std::make_unique<SecureMemory::ByteArray>();
    db::Statement s(connection_.get(),
                    std::string("select ") + column + " from " + kTable + " where " + kColumn + "=?");
    if (!s || !s.bind(1, vaultUuid)) {
        KLOG(LogDebug, "VaultSettings") << "Error while preparing query of getting preferences from database."
                                        << db::errorText(connection_.get());
        return result;
    }
    while (s.step() == db::Statement::Step::Row) {
        if (!info_)
            return nullptr;
        result = Crypto::decrypt(s.blob(0), s.bytes(0), info_->data, info_->length, syncUuid_.c_str(), true);
    }
    return result;
}

// Compares the decrypted row with the given credentials, going through readCredential once per
// column.
bool Vault::storedCredentialsEqual(const std::string& vaultUuid, const SecureString& password,
                                   const SecureMemory::ByteArray& rawKey, const SecureMemory::ByteArray* keyFileData)
{
    // Null and empty count as the same value: no stored key file against no given one is 0 == 0
    // and matches without a comparison. Lengths 32 and 31 differ at once; equal lengths go to
    // CRYPTO_memcmp, whose time does not depend on where the bytes differ.
    auto equal = [](const SecureMemory::ByteArray* stored, const void* data, int32_t length) {
        const int32_t storedLength = stored && stored->length > 0 ? stored->length : 0;
        const int32_t wanted = data && length > 0 ? length : 0;
        return storedLength == wanted &&
               (wanted == 0 || CRYPTO_memcmp(stored->data, data, static_cast<size_t>(wanted)) == 0);
    };
    // The key must be present, not merely equal. Otherwise a missing row, which reads as three
    // empty values, would match an empty key, an empty password and no key file.
    auto key = readCredential("key", vaultUuid);
    if (!key || key->length <= 0 || !equal(key.get(), rawKey.data, rawKey.length))
        return false;
    auto mp = readCredential("mp", vaultUuid);
    if (!equal(mp.get(), password.c_str(), static_cast<int32_t>(std::strlen(password.c_str()))))
        return false;
    auto keyfile = readCredential("keyfile", vaultUuid);
    return equal(keyfile.get(), keyFileData ? keyFileData->data : nullptr, keyFileData ? keyFileData->length : 0);
}

// Null while the vault is closed, but an empty buffer when there is no row, so callers have to
// check both the pointer and the length.
std::unique_ptr<SecureMemory::ByteArray> Vault::getVaultInfoKey(const std::string& vaultUuid)
{
    if (!isOpen_)
        return nullptr;
    return readCredential("key", vaultUuid);
}

std::unique_ptr<SecureMemory::ByteArray> Vault::getSyncVaultInfoKey() { return getVaultInfoKey(kSyncUuid); }

std::unique_ptr<SecureMemory::ByteArray> Vault::getVaultInfoKeyfile(const std::string& vaultUuid)
{
    std::unique_ptr<SecureMemory::ByteArray> keyfile;
    if (isOpen_)
        keyfile = readCredential("keyfile", vaultUuid);
    // Callers test the length: a vault without a key file answers an empty buffer, never null.
    return keyfile ? std::move(keyfile) : std::make_unique<SecureMemory::ByteArray>();
}

// Null stands for a closed vault, a failed query, a missing row and an empty stored password
// alike; the caller cannot tell them apart.
std::unique_ptr<SecureString> Vault::getVaultInfoPassword(const std::string& vaultUuid)
{
    if (!isOpen_)
        return nullptr;
    db::Statement s(connection_.get(), std::string("select mp from ") + kTable + " where " + kColumn + "=?");
    if (!s || !s.bind(1, vaultUuid)) {
        KLOG(LogDebug, "VaultSettings") << "Error while preparing query of getting preferences from database."
                                        << db::errorText(connection_.get());
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row || !info_)
        return nullptr;
    auto plain = Crypto::decrypt(s.blob(0), s.bytes(0), info_->data, info_->length, syncUuid_.c_str(), true);
    if (!plain || plain->length < 1)
        return nullptr;
    return makeSecureString(reinterpret_cast<const char*>(plain->data));
}

// Narrower than the rule for writing: a vault that is not primary can remove the sync row but not
// its own.
bool Vault::removeVaultInfo(const std::string& vaultUuid)
{
    if (!isOpen_ || vaultUuid.empty() || !(isPrimary() || vaultUuid == kSyncUuid))
        return false;
    db::Statement s(connection_.get(), std::string("delete from ") + kTable + " where " + kColumn + "=?;");
    if (!s) {
        KLOG(LogDebug, "Vault") << "Error while preparing query of removing vault uuid."
                                << db::errorText(connection_.get());
        return false;
    }
    if (!s.bind(1, vaultUuid) || !s.run()) {
        KLOG(LogDebug, "Vault") << "Error executing query of removing vault uuid.";
        return false;
    }
    // Reached only after the row is deleted; the answer is that of this second step, not of the
    // delete.
    return SecureSettings::instance().remove_from_identical(vaultUuid);
}

bool Vault::removeSyncVaultInfo() { return removeVaultInfo(kSyncUuid); }

// Empty for a vault that is closed or not primary.
std::vector<std::string> Vault::getVaultInfoUuids()
{
    std::vector<std::string> uuids;
    if (!isPrimary() || !isOpen_)
        return uuids;
    db::Statement s(connection_.get(), std::string("select ") + kColumn + " from " + kTable);
    if (!s) {
        KLOG(LogDebug, "Vault") << "Error while preparing query of get vault uuids from database."
                                << db::errorText(connection_.get());
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row) {
        std::string uuid = s.text(0);
        // Only the primary's own row is left out; a stored sync row is listed with the others.
        if (uuid != kPrimaryUuid)
            uuids.push_back(std::move(uuid));
    }
    return uuids;
}

} // namespace Kelvra
