/*
 * Prints timing marks between an unlock and the first frame that shows list rows. A Ready state
 * that follows a Locked one arms two flags: the next start of loading clears one, the first
 * non-empty row count the other, each with its mark. The rows then lead to a wait for one frame
 * swap, which prints the last mark.
 */
#include "lists/app/FirstListFrame.h"

#include "lists/items/ItemListModel.h"
#include "lists/main/MainListModel.h"

#include "shell/app/MainWindow.h"
#include "shell/bridge/TimingMarks.h"
#include "unlock/vault/PrimaryVault.h"

#include <QQuickWindow>

FirstListFrame::FirstListFrame(MainWindow& window, PrimaryVault& vault, MainListModel& list)
    : QObject(&window), window_(window), rows_(*list.listModel())
{
    connect(&vault, &PrimaryVault::stateChanged, this, &FirstListFrame::handleState);
    connect(&list, &MainListModel::loadingChanged, this, &FirstListFrame::handleLoading);
    connect(&rows_, &QAbstractItemModel::modelReset, this, &FirstListFrame::handleRows);
    connect(&rows_, &QAbstractItemModel::rowsInserted, this, &FirstListFrame::handleRows);
}

void FirstListFrame::handleState(KelvraEnum::VaultState state)
{
    if (state == KelvraEnum::VaultState_Locked) {
        locked_ = true;
        return;
    }
    // The start-up state and a new vault's first open are no unlock.
    if (state != KelvraEnum::VaultState_Ready || !locked_)
        return;
    locked_ = false;
    waitingForRows_ = true;
    waitingForAsk_ = true;
    printTimingMark("unlock-ready");
    // The rows may already be there when the vault becomes ready, with no model signal to follow.
    handleRows();
}

void FirstListFrame::handleLoading(bool loading)
{
    if (!loading || !waitingForAsk_)
        return;
    waitingForAsk_ = false;
    printTimingMark("list-asked");
}

void FirstListFrame::handleRows()
{
    QQuickWindow* window = window_.window();
    if (!waitingForRows_ || rows_.rowCount() == 0 || !window)
        return;
    waitingForRows_ = false;
    printTimingMark("list-rows");
    disconnect(frame_);
    // Queued: the frame that counts is one rendered after the rows arrived.
    frame_ = connect(window, &QQuickWindow::frameSwapped, this, &FirstListFrame::handleFrame, Qt::QueuedConnection);
    // An idle window may not render by itself, so a frame is asked for.
    window->update();
}

void FirstListFrame::handleFrame()
{
    disconnect(frame_);
    printTimingMark("first-list-frame");
}
