#pragma once

#include <QQuickItem>
#include <QStringList>

class LoginAuthManager;

// The file chooser of the unlock screens: answers what the test set and notes
// whether the unlock page knew a window was open over it.
class ScriptedFilePicker : public QQuickItem {
    Q_OBJECT
public:
    static QString answer;
    static bool sawWindowOpen;
    static LoginAuthManager* manager;

    Q_INVOKABLE void setFilters(const QStringList& filters) { filters_ = filters; }
    Q_INVOKABLE QString selectFile(bool savePath);
    Q_INVOKABLE void close() {}

private:
    QStringList filters_;
};

// The file chooser of the settings screens: answers what the test set.
class SettingsFilePicker : public QQuickItem {
    Q_OBJECT
public:
    static QString answer;
    Q_INVOKABLE void setFilters(const QStringList& filters) { Q_UNUSED(filters) }
    // The parameters are named as the real dialog names them; the answer is the test's.
    Q_INVOKABLE QString selectFile(bool savePath) { return (void)savePath, answer; }
    Q_INVOKABLE QString saveFile(bool savePath) { return (void)savePath, answer; }
    Q_INVOKABLE QString selectFolder(bool savePath) { return (void)savePath, answer; }
};
