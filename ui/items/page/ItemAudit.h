#pragma once

#include <QStringList>
#include <QVariantMap>

// What the security audit found for one item, read from the item's "audit"
// map. A missing key reads as no finding.
class ItemAudit {
public:
    explicit ItemAudit(const QVariantMap& audit) : audit_(audit) {}

    bool hasFindings(const QString& key) const { return !audit_.value(key).toList().isEmpty(); }
    QString breachUuid() const { return first("breached").value("uuid").toString(); }
    bool expiredCard() const { return first("expired").value("expired_type").toString() == "creditcard"; }
    // Whole days until the first expiring password, counting a started day as one.
    int remainingDays(qint64 nowSecs) const;
    bool twoFAExists() const { return audit_.value("isTwoFAExists").toBool(); }
    QStringList twoFAMethods() const { return first("twoFA").value("name").toStringList(); }
    QString twoFAHelpLink() const { return first("twoFA").value("help_link").toString(); }
    // 1 (found in a breach corpus) to 7 (two-factor sign-in offered); 8 with no finding.
    int alertPriority() const;

private:
    QVariantMap first(const QString& key) const;

    QVariantMap audit_;
};
