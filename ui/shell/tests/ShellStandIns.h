#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the shell's window tests, and the screens' tests of the subsystems above it, put in
// place of the shell's objects; the program's screens test holds each against the class it
// stands for.
namespace ShellStandIns {

// The primary vault (cPrimaryVault), whose state changes reach every picker.
class PrimaryVault : public QObject {
    Q_OBJECT
signals:
    void stateChanged(KelvraEnum::VaultState state);
};

// The utility worker (gUtilityWorker): the addresses the pages open.
class UtilityWorker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool opens MEMBER opens)
public:
    QStringList opened;
    // Whether the desktop opens what it is given; without a web browser it does not.
    bool opens = false;
    Q_INVOKABLE bool openUrl(const QString& aUrl)
    {
        opened << aUrl;
        return opens;
    }
};

} // namespace ShellStandIns
