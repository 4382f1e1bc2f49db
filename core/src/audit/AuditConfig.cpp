/*
 * Keeps the audit's salt, service addresses and key in one process-wide Values object that starts
 * from the build's macros. Each getter and setter goes through read() or write(), which take the
 * same mutex.
 */
#include "audit/AuditConfig.h"

#include <mutex>

#ifndef KELVRA_AUDIT_ARGON2_SALT
#error "KELVRA_AUDIT_ARGON2_SALT comes from core/CMakeLists.txt"
#endif

namespace Kelvra {
namespace AuditConfig {

namespace {

struct Values {
    std::string salt = KELVRA_AUDIT_ARGON2_SALT;
    std::string firstBase = KELVRA_AUDIT_FIRST_RANGE_BASE;
    std::string secondBase = KELVRA_AUDIT_SECOND_RANGE_BASE;
    std::string secondKey = KELVRA_AUDIT_SECOND_RANGE_KEY;
};

std::mutex& guard()
{
    // Built on first use, so the functions also work during the static initialisation of other
    // source files.
    static std::mutex m;
    return m;
}

Values& values()
{
    static Values v;
    return v;
}

std::string read(std::string Values::*member)
{
    std::lock_guard<std::mutex> lock(guard());
    // The return value is copied before the lock is released; a later setter does not change it.
    return values().*member;
}

void write(std::string Values::*member, const std::string& value)
{
    std::lock_guard<std::mutex> lock(guard());
    values().*member = value;
}

} // namespace

std::string argon2Salt() { return read(&Values::salt); }
void setArgon2Salt(const std::string& salt) { write(&Values::salt, salt); }
std::string firstRangeServiceBase() { return read(&Values::firstBase); }
void setFirstRangeServiceBase(const std::string& base) { write(&Values::firstBase, base); }
std::string secondRangeServiceBase() { return read(&Values::secondBase); }
void setSecondRangeServiceBase(const std::string& base) { write(&Values::secondBase, base); }
std::string secondRangeServiceKey() { return read(&Values::secondKey); }
void setSecondRangeServiceKey(const std::string& key) { write(&Values::secondKey, key); }

void reset()
{
    std::lock_guard<std::mutex> lock(guard());
    // A fresh Values takes the macros again, and all four strings change under one lock.
    values() = Values();
}

} // namespace AuditConfig
} // namespace Kelvra
