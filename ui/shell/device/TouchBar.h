#pragma once

#include <QObject>

// The main window's touch bar ("cTouchBar"). This platform has none: nothing
// emits these signals and a state written to it is not kept.
class TouchBar : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentState READ currentState WRITE setCurrentState NOTIFY currentStateChanged)
public:
    explicit TouchBar(QObject* parent = nullptr) : QObject(parent) {}

    int currentState() const { return currentState_; }

public slots:
    void setCurrentState(int currentState) { Q_UNUSED(currentState) }

signals:
    void syncClicked();
    void addNewItem();
    void generatePasswordClicked();
    void lockClicked();
    void unlockClicked();
    void searchClicked();
    void touchIDClicked();
    void applicationDidHideNotification();
    void notifyToEnableSafariExtension();
    void currentStateChanged(int currentState);
    void systemThemeChanged(bool isDark);

private:
    int currentState_ = 0;
};
