#pragma once

#include "ScriptedReplyLog.h"

#include "unlock/time/Clock.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

// One command as it reached the scripted core.
struct RecordedCommand {
    QJsonObject command;
    bool withSecret = false;
    QString secret;
    QString key() const { return command.value("type").toString() + "/" + command.value("action").toString(); }
};

// A core whose replies are canned by "type/action"; it records every command.
// A command its test did not script is refused, as the real core refuses one it
// cannot act on. Protected texts are "enc:" and the hex of the secret, so tests can read them.
class FakeCore final : public Shell::CoreEntry {
public:
    using Reply = std::function<QJsonObject(const RecordedCommand&)>;

    void reply(const QString& typeAction, const QJsonObject& answer);
    void reply(const QString& typeAction, Reply answer);
    QVector<RecordedCommand> commands() const;
    QVector<RecordedCommand> commands(const QString& typeAction) const;
    void clear();

    std::string process(const std::string& request) override;
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override;
    // The unlock components ask for no item lists; a list is refused, a share is scripted like a command.
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override;
    std::string processShare(const std::string& request, const std::string& vaultUuid) override;
    // Gives no secret.
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action,
                                                        const std::string& vaultUuid) override;
    std::string encryptSecret(const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override;
    void setActiveVault(const std::string&) override {}
    void afterUnlock(bool firstUnlock) override;
    // The first-unlock flag of every post-unlock step, in order.
    QVector<bool> afterUnlocks() const;
    // Its own reading of its protected texts, for the log of its replies and events.
    ScriptedReplyLog::Unprotect unprotect();

private:
    std::string answer(const char* entry, const std::string& request, bool withSecret, const QString& secret);

    mutable std::mutex mutex_;
    QMap<QString, Reply> replies_;
    QVector<RecordedCommand> commands_;
    QVector<bool> afterUnlocks_;
};

// The core's reply to settings/get_security_settings with these values stored: every key
// asked for, one that is not stored as an empty text, besides the stored ones.
FakeCore::Reply storedSettings(const QJsonObject& stored);

// The command bridge over the scripted core, with an event relay whose events
// the test injects; each one is recorded to be held against the real core's.
struct FakeBridge {
    FakeBridge();
    void inject(const QString& name, const QString& type, const QJsonObject& data = {},
                const QString& vault = "primary");

    std::shared_ptr<FakeCore> core;
    CommandProcessorUI bridge;
    NotificationManagerUI events;
};

// A clock whose time and single-shot calls move only when the test says so.
class ManualClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    void singleShot(int ms, QObject* context, std::function<void()> callback) override;
    // Moves the time on, running every call that falls due, in time order.
    void advance(qint64 ms);
    int pending() const;
    void setNow(const QDateTime& now) { now_ = now; }

private:
    struct Call {
        QDateTime due;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    QDateTime now_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    QVector<Call> calls_;
};
