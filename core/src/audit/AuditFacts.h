#pragma once

#include "audit/AuditBand.h"
#include "utils/SecureString.h"
#include "utils/StreamSeal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace Kelvra {

// What the audit groups test of the active items' fields, read in one pass and
// kept for the tallies that follow until the database changes: each page read
// from the file is decrypted, and the fields are most of a vault's pages. Each
// test below is the SQL condition of AuditSql under SQL's NULL rules (a
// comparison with NULL is never true). Of the values it keeps only the
// addresses of url fields, lower-cased and sealed but while a tally reads
// them, and the month a card expiry date ends.
class AuditFacts {
public:
    enum class Kind : uint8_t { OtherPassword, Password, Totp, TwoFA, Url, CardExpiry };
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Field {
        int64_t changed = 0; // value_updated_at
        // value_updated_at + expiry; without a value_updated_at the expiry
        // alone, from which the remaining days count (expiresKnown is false).
        int64_t expiresAt = 0;
        uint32_t item = 0; // its item's place among the uuids
        // A url's address or a card expiry's month end, by its place among them.
        uint32_t extra = kNone;
        // The integer columns, kept small: a value outside -100 to 100 becomes
        // 101, which no test accepts either.
        int8_t deleted = -1;
        int8_t excluded = -1;
        int8_t strength = -1;
        int8_t expirySign = 0;
        Kind kind = Kind::OtherPassword;
        bool passwordType : 1; // type LIKE '%password'
        bool hasValue : 1;     // value != '', for the types whose tests name it
        bool auditedUid : 1;   // uid not between 4001 and 4998
        bool changedKnown : 1;
        bool expiresKnown : 1;

        bool passwordField() const { return passwordType && hasValue && deleted == 0; }
        bool audited() const { return passwordField() && excluded == 0 && auditedUid; }
        bool weak() const { return audited() && (strength == 0 || strength == 1); }
        bool pwned() const { return audited() && strength == -2; }
        bool isExcluded() const { return passwordField() && excluded == 1 && auditedUid; }
        bool expired(int64_t now) const
        {
            return passwordField() && excluded == 0 && expirySign > 0 && expiresKnown && expiresAt <= now;
        }
        bool totp() const { return deleted == 0 && kind == Kind::Totp && hasValue; }
        bool secondFactor() const { return (kind == Kind::TwoFA && deleted == 0) || (kind == Kind::Totp && hasValue); }
        // The "password" fields whose oldest change dates an item against its sites' breaches.
        bool datedPassword() const { return deleted == 0 && kind == Kind::Password && hasValue && changedKnown; }
        bool inBand(const AuditBand& band) const
        {
            if (band.kind == AuditBand::Kind::Changed)
                return changedKnown && changed > band.lower && changed <= band.upper;
            return expirySign != 0 && expiresKnown && expiresAt >= band.lower && expiresAt <= band.upper;
        }
    };

    // The urls opened for one tally, wiped when it ends.
    class OpenUrls {
    public:
        std::string_view at(uint32_t index) const;

    private:
        friend class AuditFacts;
        SecureString text_;
        const std::vector<size_t>* ends_ = nullptr;
    };

    // Null when the fields cannot be read.
    static std::unique_ptr<AuditFacts> read(sqlite3* connection);

    // In item order, the fields of one item together; only those that some
    // group's test can accept.
    const std::vector<Field>& fields() const { return fields_; }
    std::string_view uuid(uint32_t item) const;
    bool cardExpired(const Field& field, int64_t now) const;
    bool hasUrl(const Field& field) const { return field.kind == Kind::Url && field.extra != kNone; }
    // Empty when the seal does not open.
    OpenUrls openUrls() const;

private:
    AuditFacts() = default;

    std::string uuids_; // one after the other, each ending at its uuidEnds_
    std::vector<uint32_t> uuidEnds_;
    std::vector<Field> fields_;
    std::vector<int64_t> cardEnds_;
    StreamSeal seal_;
    SecureString urls_;
    std::vector<size_t> urlEnds_;
};

} // namespace Kelvra
