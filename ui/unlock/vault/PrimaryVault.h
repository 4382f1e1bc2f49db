#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class Preferences;

// The user interface's one view of the primary vault: none, locked or ready,
// and its key file. It follows the core's status replies and every lock change.
class PrimaryVault : public QObject {
    Q_OBJECT
    Q_PROPERTY(KelvraEnum::VaultState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool haveKeyFile READ haveKeyFile NOTIFY haveKeyFileChanged)
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
public:
    PrimaryVault(Preferences* preferences, QObject* parent = nullptr);

    KelvraEnum::VaultState state() const { return state_; }
    bool haveKeyFile() const { return haveKeyFile_; }
    QString keyfilePath() const { return keyfilePath_; }

    // The "primary_vault" status object of the core's configuration and vault replies.
    void updateFromStatus(const QJsonObject& status);

signals:
    void lockAfterNewVault(bool lock);
    void stateChanged(KelvraEnum::VaultState state);
    void haveKeyFileChanged(bool haveKeyFile);
    void keyfilePathChanged(QString keyfilePath);

public slots:
    void setState(KelvraEnum::VaultState state);
    void setKeyfilePath(const QString& keyfilePath);
    void handlelock(bool state);

private:
    Preferences* preferences_;
    KelvraEnum::VaultState state_ = KelvraEnum::VaultState_Ready;
    bool haveKeyFile_ = false;
    QString keyfilePath_;
};
