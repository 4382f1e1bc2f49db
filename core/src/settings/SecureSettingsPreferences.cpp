/*
 * Keeps settings as text in the preferences table, each value addressed by a key and a vault. The
 * string methods take mutex_ and hand over to readValueLocked and setStringForKeyLocked, which do
 * the SQL and rely on the caller's lock. The integer methods store decimal text through the string
 * methods and parse it again on reading. A missing key, an empty value and a failed read all come
 * back as empty text, so callers of the string getters cannot tell them apart.
 */
#include "settings/SecureSettings.h"

#include "db/Statement.h"
#include "utils/Log.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Preferences";
constexpr const char* kUserInfo = "userinfo";
constexpr const char* kSyncEnabled = "sync_enabled";
constexpr const char* kWlanSyncType = "10";

// Base-10 rules of strtoll: leading blanks, a sign, digits up to the first
// other character. False (with the reason) when no number leads the text or
// it does not fit.
bool leadingNumber(const std::string& text, long long& value, const char*& reason)
{
    // "12abc" leaves end after the 2 and gives 12; "abc" leaves end at begin, which is how text
    // without a number is recognised.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // make a valid number look out of range.
    errno = 0;
    value = std::strtoll(begin, &end, 10);
    if (end == begin) {
        reason = "invalid number";
        return false;
    }
    if (errno == ERANGE) {
        reason = "number out of range";
        return false;
    }
    return true;
}

} // namespace

// The caller must hold mutex_. Fills whichever of text and secure is not null and returns whether
// a row was found; without a row the outputs keep what they held, so callers start them off empty.
bool SecureSettings::readValueLocked(const std::string& key, const std::string& vault, std::string* text,
                                     SecureString* secure)
{
    if (!open_)
        return false;
    db::Statement s(db(), "select value from preferences where key=? and vault=?");
    if (!s || !s.bind(1, key) || !s.bind(2, vault)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting preferences from database."
                             << db::errorText(db());
        return false;
    }
    // No uniqueness is enforced on (key, vault): the last row read wins.
    bool found = false;
    while (s.step() == db::Statement::Step::Row) {
        found = true;
        // The value is copied by pointer and length, so zero bytes inside it survive. A null
        // pointer is stored as empty text and the row still counts as found.
        const char* data = reinterpret_cast<const char*>(s.blob(0));
        const size_t length = data ? static_cast<size_t>(s.bytes(0)) : 0;
        if (text)
            text->assign(data ? data : "", length);
        if (secure)
            secure->assign(data ? data : "", length);
    }
    return found;
}

// The last argument has no part in the result: a key without a row gives empty text whatever
// default is passed.
std::string SecureSettings::stringForKey(const std::string& key, const std::string& vault, const std::string&)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string value;
    readValueLocked(key, vault, &value, nullptr);
    return value;
}

std::unique_ptr<SecureString> SecureSettings::secureStringForKey(const std::string& key, const std::string& vault,
                                                                 const std::string&)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto value = makeSecureString("");
    // No plain string is passed for the value, so it goes from the row straight into the
    // SecureString.
    readValueLocked(key, vault, nullptr, value.get());
    return value;
}

std::string SecureSettings::stringForKeyForward(const std::string& key, const std::string& vault,
                                                const std::string& defaultValue)
{
    return stringForKey(key, vault, defaultValue);
}

std::unique_ptr<SecureString> SecureSettings::secureStringForKeyForward(const std::string& key,
                                                                        const std::string& vault,
                                                                        const std::string& defaultValue)
{
    return secureStringForKey(key, vault, defaultValue);
}

// The caller must hold mutex_. The table does not keep (key, vault) unique, so the existing rows
// are counted first to choose between update and insert. An update changes all rows of the pair,
// so duplicates end up with the same value and a later read finds it whichever row comes last.
bool SecureSettings::setStringForKeyLocked(const std::string& key, const char* value, size_t length,
                                           const std::string& vault)
{
    if (!open_)
        return false;
    int rows = 0;
    {
        // The inner scope ends the count statement before the write is prepared.
        db::Statement count(db(), "SELECT COUNT(*) FROM preferences WHERE key=? and vault=?");
        if (count && count.bind(1, key) && count.bind(2, vault) && count.step() == db::Statement::Step::Row)
            rows = count.integer(0);
        else
            KLOG(LogDebug, kTag) << "Error preparing query of adding/updating preferences." << db::errorText(db());
    }
    // Both texts take their parameters in the order value, key, vault, so the same three binds
    // below serve either one. Changing the order in one means changing it in the other.
    db::Statement s(db(), rows > 0 ? "UPDATE preferences SET value=? WHERE key=? AND vault=?"
                                   : "INSERT INTO preferences(value,key,vault) VALUES(?,?,?)");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error preparing query of adding/updating preferences." << db::errorText(db());
        return false;
    }
    if (!s.bind(1, value, static_cast<int>(length)) || !s.bind(2, key) || !s.bind(3, vault) || !s.run() || !s.reset()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating preferences1." << db::errorText(db());
        return false;
    }
    return true;
}

bool SecureSettings::setStringForKey(const std::string& key, const std::string& value, const std::string& vault)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return setStringForKeyLocked(key, value.data(), value.size(), vault);
}

// Passes the secure value on by pointer and length, without a std::string copy in between.
bool SecureSettings::setStringForKey(const std::string& key, const SecureString& value, const std::string& vault)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return setStringForKeyLocked(key, value.data(), value.size(), vault);
}

bool SecureSettings::setStringForKeyForward(const std::string& key, const std::string& value, const std::string& vault)
{
    return setStringForKey(key, value, vault);
}

// Stored values may be secrets: conversion errors name the key, never the text.
int32_t SecureSettings::intForKey(const std::string& key, int32_t defaultValue, const std::string& vault)
{
    if (!isOpen())
        return defaultValue;
    // Empty text stands for a missing key as well as an empty value, and either gives the default.
    const std::string text = stringForKey(key, vault);
    if (text.empty())
        return defaultValue;
    long long value = 0;
    const char* reason = nullptr;
    // leadingNumber accepts the whole 64-bit range, so the 32-bit limits are checked separately.
    // For "3000000000" it succeeds and leaves reason null, the check fails, and the log line falls
    // back to its own text.
    if (leadingNumber(text, value, reason) && value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(value);
    KLOG(LogDebug, "SecureSettings") << (reason ? reason : "number out of range") << "key:" << key;
    // Text that is present but does not convert gives 0; the default is kept for a closed database
    // and for empty text. int64ForKey returns the default in both situations.
    return 0;
}

int64_t SecureSettings::int64ForKey(const std::string& key, int64_t defaultValue, const std::string& vault)
{
    if (!isOpen())
        return defaultValue;
    const std::string text = stringForKey(key, vault);
    if (text.empty())
        return defaultValue;
    long long value = 0;
    const char* reason = nullptr;
    // strtoll has already refused what does not fit a long long, so no second range check follows
    // as in intForKey.
    if (leadingNumber(text, value, reason))
        return static_cast<int64_t>(value);
    KLOG(LogDebug, "SecureSettings") << reason;
    return defaultValue;
}

bool SecureSettings::setIntForKey(const std::string& key, int32_t value, const std::string& vault)
{
    // The decimal text is what intForKey parses: -5 is stored as "-5" and read back as -5.
    return setStringForKey(key, std::to_string(value), vault);
}

bool SecureSettings::setInt64ForKey(const std::string& key, int64_t value, const std::string& vault)
{
    return setStringForKey(key, std::to_string(value), vault);
}

// Removes all rows of the pair, duplicates included. A delete that matches nothing is no error in
// SQLite, so true does not mean that the key existed.
bool SecureSettings::deleteKey(const std::string& key, const std::string& vault)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    db::Statement s(db(), "Delete from preferences where key=? and vault=?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of deleting key." << db::errorText(db());
        return false;
    }
    if (!s.bind(1, key) || !s.bind(2, vault) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of deleting key." << db::errorText(db());
        return false;
    }
    return true;
}

// Counts matching rows over all vaults, so a vault with two such rows counts twice. A closed
// database or a failed query also gives 0, the same as no match.
int SecureSettings::countWlanSyncedVaults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return 0;
    db::Statement s(db(), "select COUNT(*) from preferences where key=? and value=?");
    if (!s || !s.bind(1, std::string(kSyncEnabled)) || !s.bind(2, std::string(kWlanSyncType))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting preferences from database."
                             << db::errorText(db());
        return 0;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : 0;
}

// The vault's uuid goes into the vault column under one fixed key, so saving again replaces that
// vault's earlier value. getVaultUserInfo and removeVaultUserInfo must use the same key.
bool SecureSettings::setVaultUserInfo(const SecureString& value, const std::string& vaultUuid)
{
    return setStringForKey(kUserInfo, value, vaultUuid);
}

std::unique_ptr<SecureString> SecureSettings::getVaultUserInfo(const std::string& vaultUuid)
{
    return secureStringForKey(kUserInfo, vaultUuid);
}

bool SecureSettings::removeVaultUserInfo(const std::string& vaultUuid) { return deleteKey(kUserInfo, vaultUuid); }

} // namespace Kelvra
