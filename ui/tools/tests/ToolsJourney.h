#pragma once
// What the tools journeys share beside every journey's start: ☰ → File and its dialogs, the
// pictures kept for review, and reading the vault it left through a core of the test's own.
#include "CoreConfigCommand.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "SeedItems.h"
#include "XClipboard.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace ToolsJourney {

// The journeys type as every journey does.
using JourneyStart::typeText;

// A journey's pictures, numbered in the order taken and kept for review.
class Shots {
public:
    explicit Shots(QString journey) : journey_(std::move(journey)) {}

    bool take(const QString& name, int waitMs)
    {
        return ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                   QString("%1-%2-%3").arg(journey_).arg(++count_, 2, 10, QChar('0')).arg(name),
                                   waitMs);
    }

private:
    QString journey_;
    int count_ = 0;
};

// ☰ → File → one of its entries, by the entry's height in the File menu.
inline bool fileMenu(const ProgramUnderX& program, int entryY)
{
    if (!program.focus() || !program.clickAt(QPoint(317, 569))) // ☰
        return false;
    QTest::qWait(600);
    if (!program.clickAt(QPoint(334, 266))) // File
        return false;
    QTest::qWait(600);
    return program.clickAt(QPoint(620, entryY));
}

// Waits until the window's picture at that point differs from what it was: a pop-up has come.
inline bool waitForChangeAt(const ProgramUnderX& program, const QPoint& point, QRgb before, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        if (program.windowShot().pixel(point) != before)
            return true;
        QTest::qWait(200);
    }
    return false;
}

// ☰ → File → that entry, until the pop-up it opens covers the side bar's first row; a loaded
// machine may let a click land before the menu is there, so the menu is tried again.
inline bool openFromFileMenu(const ProgramUnderX& program, int entryY)
{
    const QPoint sideBar(20, 80);
    const QRgb before = program.windowShot().pixel(sideBar);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (fileMenu(program, entryY) && waitForChangeAt(program, sideBar, before, 8000))
            return true;
        program.key("Escape");
        QTest::qWait(500);
    }
    return false;
}

// The visible window whose title matches, such as a dialog the program opens as a window of its
// own, once it shows; empty when none came in time.
inline QString waitForWindow(const QString& titlePattern, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", titlePattern});
        search.waitForFinished(5000);
        const QString found = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        if (!found.isEmpty())
            return found;
        QTest::qWait(200);
    }
    return {};
}

// Without a window manager the keyboard follows the focus given here.
inline bool focusWindow(const QString& window)
{
    return QProcess::execute("xdotool", {"windowraise", window}) == 0 &&
           QProcess::execute("xdotool", {"windowfocus", "--sync", window}) == 0;
}

// ☰ → File → Import of one file from the source at that row of the source list, in the source's
// first format, into the one vault there is. Empty once the success pop-up is closed, else the
// step that failed.
inline QString importThroughFileMenu(const ProgramUnderX& program, Shots& shots, const QString& name, int sourceRow,
                                     const QString& file)
{
    if (!openFromFileMenu(program, 354)) // Import
        return "no File → Import";
    QTest::qWait(500);
    shots.take(name + "-sources", 300);
    const QPoint selectButton(1001, 181);
    const QRgb list = program.windowShot().pixel(selectButton);
    if (!program.clickAt(QPoint(200, 105 + sourceRow * 44)) || !waitForChangeAt(program, selectButton, list))
        return "the source was not chosen";
    QTest::qWait(500);
    if (!program.clickAt(selectButton))
        return "no Select File";
    QTest::qWait(1500);
    if (!program.type(file, 10) || !program.key("Return"))
        return "the file dialog took no path";
    shots.take(name + "-chosen", 1000);
    // The ready page has no Select File button; the success pop-up covers the page's middle.
    const QRgb chooser = program.windowShot().pixel(selectButton);
    if (!program.clickAt(QPoint(1006, 560)) || !waitForChangeAt(program, selectButton, chooser))
        return "the file was not read";
    shots.take(name + "-ready", 800);
    const QPoint done(737, 320);
    const QRgb ready = program.windowShot().pixel(done);
    if (!program.clickAt(QPoint(1006, 560)))
        return "no Continue";
    const bool finished = waitForChangeAt(program, done, ready, 60000);
    shots.take(name + "-imported", 800);
    if (!finished)
        return "the import did not finish";
    if (!program.clickAt(done))
        return "no Done";
    QTest::qWait(1000);
    return {};
}

// A person switching to the program from elsewhere: the keyboard goes to the screen's root
// window and back, so the program becomes inactive and then active again.
inline bool switchBackTo(const ProgramUnderX& program)
{
    QProcess search;
    search.start("xdotool", {"search", "--maxdepth", "0", "--name", ""});
    search.waitForFinished(5000);
    const QString root = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    if (root.isEmpty() || QProcess::execute("xdotool", {"windowfocus", root}) != 0)
        return false;
    QTest::qWait(500);
    return program.focus();
}

// A login as the item commands take it: a user name and a password, protected by the bridge.
inline QJsonObject loginRecord(const CommandProcessorUI& bridge, const QString& uuid, const QString& title,
                               const QString& user, const QString& password)
{
    const QJsonArray fields{QJsonObject{{"item_field_uid", 1},
                                        {"orde", 1},
                                        {"label", "Username"},
                                        {"type", "username"},
                                        {"value", bridge.encryptToProtectedText(user)}},
                            QJsonObject{{"item_field_uid", 2},
                                        {"orde", 2},
                                        {"sensitive", 1},
                                        {"label", "Password"},
                                        {"type", "password"},
                                        {"value", bridge.encryptToProtectedText(password)}}};
    return {{"uuid", uuid},        {"vault_uuid", "primary"}, {"template", "login.default"},
            {"category", "login"}, {"title", title},          {"fields", fields}};
}

// For a journey's child process, so that every file of the core is closed before the program
// opens the folder: the primary vault on `data` with these items. 0 when done, else the step
// that failed (3 to 5).
inline int seedVault(const QString& data, const char* password,
                     const std::function<QList<QJsonObject>(const CommandProcessorUI&)>& items)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, password, KELVRA_RESOURCES_DIR))
        return failed;
    for (const QJsonObject& item : items(bridge))
        if (!SeedItems::add(bridge, item))
            return 5;
    return 0;
}

// A core over a copy of the data folder the stopped program left, unlocked with its password.
class VaultReader {
public:
    bool open(const ProgramUnderX& program, const char* password)
    {
        return openCopy(program.data(), program.path("check/"), password);
    }

    // The core is one a process, so a second program's vault is read in a child of its own.
    bool openCopy(const QString& data, const QString& folder, const char* password)
    {
        if (!QDir().mkpath(folder + "temp") || !copyTree(data, folder))
            return false;
        if (!configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool())
            return false;
        opened = unlockPrimaryVault(bridge, password);
        return opened.value("success").toBool();
    }

    // The vaults, their databases with their journal files and the settings, as the program left them.
    static bool copyTree(const QString& from, const QString& to)
    {
        const QDir source(from);
        if (!QDir().mkpath(to))
            return false;
        for (const QFileInfo& entry :
             source.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString target = to + "/" + entry.fileName();
            if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
                return false;
        }
        return true;
    }

    QJsonObject command(const QString& type, const QString& action, const QJsonObject& data = {},
                        const QString& vault = "primary") const
    {
        return bridge.sendCommand({{"type", type}, {"action", action}, {"vault_uuid", vault}, {"data", data}});
    }

    // Title to uuid of the listed items.
    QHash<QString, QString> items(const QString& vault = "primary") const
    {
        QHash<QString, QString> uuids;
        for (const QJsonValue& row : command("item", "list", {}, vault).value("items").toArray())
            uuids.insert(row.toObject().value("title").toString(), row.toObject().value("uuid").toString());
        return uuids;
    }

    QJsonObject item(const QString& uuid, const QString& vault = "primary") const
    {
        return command("item", "get_item", {{"uuid", uuid}, {"vault_uuid", vault}}, vault).value("item").toObject();
    }

    QString plain(const QJsonValue& protectedText) const { return bridge.decryptToQString(protectedText.toString()); }

    CommandProcessorUI bridge;
    // The unlock's reply, with the vaults it opened.
    QJsonObject opened;
};

// For a journey's child process: every item of the primary vault a stopped program left in
// `data`, title, note and fields with their values in the clear, written as JSON to `out`. As
// the core is one a process, this reads a second program's vault. 0 when done.
inline int dumpVault(const QString& data, const char* password, const QString& out)
{
    VaultReader vault;
    if (!vault.openCopy(data, data + "-check/", password))
        return 3;
    QJsonArray items;
    for (const QString& uuid : vault.items().values()) {
        const QJsonObject item = vault.item(uuid);
        QJsonArray fields;
        for (const QJsonValue& value : item.value("fields").toArray()) {
            QJsonObject field = value.toObject();
            field.insert("value", vault.plain(field.value("value")));
            fields.append(field);
        }
        items.append(
            QJsonObject{{"title", item.value("title")}, {"note", vault.plain(item.value("note"))}, {"fields", fields}});
    }
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(items).toJson()) <= 0)
        return 4;
    return 0;
}

// The items dumpVault wrote for the stopped program, read through the journey's child.
inline QJsonArray itemsOf(const ProgramUnderX& program, const char* seedWord)
{
    const QString out = program.path("items.json");
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data(), seedWord, out}) != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

} // namespace ToolsJourney
