#pragma once

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What the tools screens' tests put in place of the program's objects; the
// program's screens test holds each against the class it stands for.
namespace ToolsStandIns {

// What the screens put on the clipboard (gClipboardManager).
class Clipboard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastText MEMBER lastText NOTIFY copied)
    Q_PROPERTY(int copies MEMBER copies NOTIFY copied)
public:
    QString lastText;
    int copies = 0;
    Q_INVOKABLE void copyTextToClipboard(const QString& text, bool isHelper = false)
    {
        Q_UNUSED(isHelper)
        lastText = text;
        ++copies;
        emit copied();
    }
signals:
    void copied();
};

// The assistant's list (cHelperListModel): the site of the page the browser shows.
class HelperList : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString getCurrentDomain() const { return QStringLiteral("bank.example"); }
};

// The main list (gMainListModel): its items and the selection among them.
class MainList : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList getSelectedItemMetas() const { return {QVariantMap{{"uuid", "s-1"}}}; }
    Q_INVOKABLE QVariantList getItems() const { return {QVariantMap{{"uuid", "s-1"}}, QVariantMap{{"uuid", "s-2"}}}; }
};

// The file chooser of the backup screens (FilePickerDialog): answers what the
// test set and keeps the filters and the proposed name.
class FilePicker : public QQuickItem {
    Q_OBJECT
public:
    static inline QString answer;
    static inline QStringList lastFilters;
    static inline QString lastDefaultName;
    Q_INVOKABLE void setFilters(const QStringList& filters) { lastFilters = filters; }
    Q_INVOKABLE void setDefaultName(const QString& fileName) { lastDefaultName = fileName; }
    Q_INVOKABLE void setTitle(const QString& title) { Q_UNUSED(title) }
    Q_INVOKABLE QString selectFile(bool savePath) { return (void)savePath, answer; }
    Q_INVOKABLE QString selectFolder(bool savePath) { return (void)savePath, answer; }
    Q_INVOKABLE QString saveFile(bool savePath) { return (void)savePath, answer; }
    Q_INVOKABLE void close() {}
};

} // namespace ToolsStandIns
