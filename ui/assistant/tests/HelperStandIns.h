#pragma once

#include <QObject>
#include <QStringList>
#include <QStringListModel>
#include <QVariantList>

// What the assistant's pages reach of the rest of the program, each standing for
// one of the program's objects; the program's screens test holds each against
// the class it stands for. The calls the pages make go to one record, in order.
namespace HelperStandIns {

class CallRecord : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    void record(const QString& call)
    {
        calls << call;
        emit changed();
    }
signals:
    void changed();
};

// The assistant's window (cHelperWindow).
class HelperWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool sticked MEMBER sticked NOTIFY stickedChanged)
    Q_PROPERTY(bool isTrayActive MEMBER isTrayActive NOTIFY isTrayActiveChanged)
    Q_PROPERTY(int hides MEMBER hides NOTIFY hidden)
public:
    explicit HelperWindow(CallRecord* record = nullptr) : record_(record) {}
    bool sticked = false;
    bool isTrayActive = false;
    int hides = 0;
    Q_INVOKABLE void hideToShowMainWindow()
    {
        if (record_)
            record_->record("hideToShowMainWindow");
    }
public slots:
    void hide()
    {
        ++hides;
        emit hidden();
    }
signals:
    void stickedChanged();
    void isTrayActiveChanged();
    void hidden();

private:
    CallRecord* record_;
};

// The main window (cMainWindow), which the assistant shows and hides.
class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(CallRecord* record) : record_(record) {}
public slots:
    void setVisible(bool visible) { record_->record(visible ? "showMain" : "hideMain"); }

private:
    CallRecord* record_;
};

// The auto-locker (cAutolocker), which the assistant's lock button asks.
class Autolocker : public QObject {
    Q_OBJECT
public:
    explicit Autolocker(CallRecord* record) : record_(record) {}
    Q_INVOKABLE void appLocked() { record_->record("appLocked"); }

private:
    CallRecord* record_;
};

// The vault list (gVaultModel) as the assistant's vault pickers read it: none
// means the primary vault alone.
class VaultList : public QStringListModel {
    Q_OBJECT
public:
    QVariantList vaults;
    Q_INVOKABLE QVariantList getAllExistingVault() const { return vaults; }
};

} // namespace HelperStandIns
