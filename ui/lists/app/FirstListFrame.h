#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QObject>

class ItemListModel;
class MainListModel;
class MainWindow;
class PrimaryVault;

// Unlock measurements read these lines (KELVRA_REPORT_FIRST_FRAME=1): after an
// unlock, "unlock-ready <ms>" when the primary vault is open, "list-asked <ms>"
// when the list sends its first command, "list-rows <ms>" when the item list
// first holds rows, and "first-list-frame <ms>" when a
// frame with those rows has been drawn, each with the milliseconds of the
// monotonic clock, which the measuring process shares.
class FirstListFrame : public QObject {
    Q_OBJECT

public:
    FirstListFrame(MainWindow& window, PrimaryVault& vault, MainListModel& list);

private:
    void handleState(KelvraEnum::VaultState state);
    void handleLoading(bool loading);
    void handleRows();
    void handleFrame();

    MainWindow& window_;
    ItemListModel& rows_;
    bool locked_ = false;
    bool waitingForRows_ = false;
    bool waitingForAsk_ = false;
    QMetaObject::Connection frame_;
};
