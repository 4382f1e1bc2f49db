/*
 * Takes a test from an empty temporary folder to the unlocked program in three steps: prepare
 * fills the folder, open brings up the window, unlock gets past the lock page. Each step returns
 * an empty string on success or a phrase naming what failed, and the composed functions return the
 * first failure without running what follows. unlock works on the window that open found, so it
 * needs an open that succeeded on the same ProgramUnderX.
 */
#include "JourneyStart.h"

#include "ProgramUnderX.h"
#include "XClipboard.h"

#include "shell/portable/PortableSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace JourneyStart {

// Plain ASCII is gathered and typed in one xdotool call, anything else is pasted by itself: "aéb"
// types "a", pastes "é", then types "b". Tab is pasted too, since as a key it would normally move
// the focus.
bool typeText(const ProgramUnderX& program, const QString& text, int delayMs)
{
    QString plain;
    const auto flush = [&] {
        const bool typed = plain.isEmpty() || program.type(plain, delayMs);
        plain.clear();
        return typed;
    };
    for (const QChar c : text) {
        if (c.unicode() < 128 && c != '\t') {
            plain += c;
            continue;
        }
        // What was gathered has to go in first, or the pasted character would land before the text
        // that precedes it.
        if (!flush() || !XClipboard::set(QString(c)) || !program.key("ctrl+v"))
            return false;
        // Ctrl+V only asks for the paste; the program reads the clipboard afterwards, and setting
        // the next character too soon would replace this one.
        QTest::qWait(100);
    }
    return flush();
}

bool enterSecret(const ProgramUnderX& program, const QString& secret, const LockPage& page)
{
    // Only the picture's size is used: a 1000 by 800 window with fieldHeightPercent 45 is clicked
    // at (500, 360).
    const QImage locked = program.windowShot();
    return program.clickAt(QPoint(locked.width() / 2, locked.height() * page.fieldHeightPercent / 100)) &&
           program.focus() && (!page.typeOver || program.key("ctrl+a")) &&
           typeText(program, secret, page.typeDelayMs) && program.key("Return");
}

Start onLastFolder(bool noTrayIcon)
{
    Start start;
    start.fromChooser = false;
    start.noTrayIcon = noTrayIcon;
    return start;
}

QString prepare(ProgramUnderX& program, const Start& start)
{
    if (!program.prepare())
        return "no portable folder";
    // The child is this same test executable, and execute() blocks until it ends, so the folder is
    // complete before the program starts.
    const QStringList seedArguments = QStringList{"--seed", program.data()} + start.seedWords;
    if (QProcess::execute(QCoreApplication::applicationFilePath(), seedArguments) != 0)
        return "the vault was not seeded";
    if (!start.fromChooser)
        PortableSettings(program.appFolder()).setLastAccessedPath(program.data());
    if (start.noTrayIcon) {
        QSettings preferences(program.data() + "/kelvra.conf", QSettings::IniFormat);
        preferences.setValue("General/showInSystemTray", false);
        // QSettings writes late by itself; sync() puts the file on disk now, so that status() can
        // report a failed write.
        preferences.sync();
        if (preferences.status() != QSettings::NoError)
            return "the tray setting was not written";
    }
    return {};
}

QString open(ProgramUnderX& program, bool fromChooser)
{
    if (fromChooser) {
        if (!program.start())
            return "no data-location chooser";
        if (!program.openRecentFolder())
            return "the program showed no frame";
    } else if (!program.launch()) {
        return "the program showed no frame";
    }
    if (!program.findMainWindow())
        return "no visible window named Kelvra";
    return {};
}

QString startLocked(ProgramUnderX& program, const Start& start)
{
    const QString failed = prepare(program, start);
    return failed.isEmpty() ? open(program, start.fromChooser) : failed;
}

QString unlock(ProgramUnderX& program, const char* password, const LockPage& page)
{
    QTest::qWait(page.settleMs);
    // Taken before any input, as the picture that the loop below compares with.
    const QImage locked = program.windowShot();
    if (page.keyFile && !page.keyFile())
        return "no key file was chosen";
    if (!enterSecret(program, QString::fromUtf8(password), page))
        return "the password was not typed";
    // The lock page fills the window with one colour; the main page has a side bar of another.
    const QPoint probe(20, 80);
    QElapsedTimer clock;
    clock.start();
    while (program.windowShot().pixel(probe) == locked.pixel(probe)) {
        if (clock.elapsed() > 60000)
            return "the main page did not show";
        QTest::qWait(200);
    }
    QTest::qWait(page.settleAfterMs);
    return {};
}

QString openUnlocked(ProgramUnderX& program, const char* password, bool fromChooser, const LockPage& page)
{
    const QString failed = open(program, fromChooser);
    return failed.isEmpty() ? unlock(program, password, page) : failed;
}

QString startUnlocked(ProgramUnderX& program, const char* password, const Start& start, const LockPage& page)
{
    const QString failed = prepare(program, start);
    return failed.isEmpty() ? openUnlocked(program, password, start.fromChooser, page) : failed;
}

} // namespace JourneyStart
