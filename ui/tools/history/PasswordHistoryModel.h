#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class CommandProcessorUI;
class SecureText;

// The generator's history of copied and filled passwords, kept in the primary
// vault: every call asks the core, nothing is cached. Passwords travel only
// in their protected form.
class PasswordHistoryModel : public QObject {
    Q_OBJECT
public:
    explicit PasswordHistoryModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    // Newest first; empty when the core refuses (a locked vault, say).
    Q_INVOKABLE QVariantList getHistory() const;
    Q_INVOKABLE bool addHistory(SecureText* password, const QString& domain) const;
    Q_INVOKABLE bool clearHistory() const;

private:
    CommandProcessorUI* bridge_;
};
