#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QObject>
#include <QString>

// Which page the assistant shows, its header and whether it stays open; shared
// by the window and the message dispatcher.
class HelperUiContext : public QObject {
    Q_OBJECT
    Q_PROPERTY(KelvraEnum::HelperState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool sticky READ sticky WRITE setSticky NOTIFY stickyChanged)
    Q_PROPERTY(QString headerText READ headerText WRITE setHeaderText NOTIFY headerTextChanged)
    Q_PROPERTY(bool notNowVisibleOnLock READ notNowVisibleOnLock WRITE setNotNowVisibleOnLock NOTIFY
                   notNowVisibleOnLockChanged)
public:
    explicit HelperUiContext(QObject* parent = nullptr);

    KelvraEnum::HelperState state() const { return state_; }
    bool sticky() const { return sticky_; }
    QString headerText() const { return headerText_; }
    bool notNowVisibleOnLock() const { return notNowVisibleOnLock_; }
    // The header (and the "not now" flag) that the current state asks for;
    // setState applies it only when the state changes.
    void applyStateHeader();

signals:
    void stateChanged(KelvraEnum::HelperState state);
    void stickyChanged(bool sticky);
    void windowVisibleChanged(bool visible);
    void headerTextChanged(QString headerText);
    void notNowVisibleOnLockChanged(bool notNowVisibleOnLock);

public slots:
    void setState(KelvraEnum::HelperState state);
    void setSticky(bool sticky);
    void setHeaderText(QString headerText);
    void setNotNowVisibleOnLock(bool notNowVisibleOnLock);

private:
    KelvraEnum::HelperState state_ = KelvraEnum::HelperState_None;
    bool sticky_ = false;
    QString headerText_;
    bool notNowVisibleOnLock_ = false;
};
