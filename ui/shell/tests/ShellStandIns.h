#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QObject>

// What the shell's window tests put in place of the program's objects; the
// program's screens test holds each against the class it stands for.
namespace ShellStandIns {

// The primary vault (cPrimaryVault), whose state changes reach every picker.
class PrimaryVault : public QObject {
    Q_OBJECT
signals:
    void stateChanged(KelvraEnum::VaultState state);
};

} // namespace ShellStandIns
