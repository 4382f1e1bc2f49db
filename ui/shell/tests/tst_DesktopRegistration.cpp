/*
 * Checks how a program path is quoted for an Exec line and what registering the desktop handlers
 * leaves on disk. One data-driven test compares execArgument with the exact text expected for each
 * path. The other two call registerDesktopHandlers on a temporary folder that is deleted with the
 * test, then read back the entry and the card type's XML, or find the folder still empty.
 */
#include "shell/platform/DesktopRegistration.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class DesktopRegistrationTest : public QObject {
    Q_OBJECT
private slots:
    void execArguments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "/opt/k/Kelvra"
                               << "\"/opt/k/Kelvra\"";
        QTest::newRow("blank") << "/my apps/Kelvra"
                               << "\"/my apps/Kelvra\"";
        // The text is unescaped twice, as a desktop file string and then as a quoted argument, so
        // $, " and ` get two backslashes each: a$b becomes a\\$b.
        QTest::newRow("reserved") << "/a$b\"c`d"
                                  << "\"/a\\\\$b\\\\\"c\\\\`d\"";
        // A backslash doubles in both passes, so one in the path becomes four.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        // A lone % would start a field code such as %u, hence the doubling.
        QTest::newRow("percent") << "/a%b"
                                 << "\"/a%%b\"";
        // An empty argument marks a path that cannot be written; registerDesktopHandlers answers
        // false for it.
        QTest::newRow("line break") << "/a\nb" << QString();
    }

    void execArguments()
    {
        QFETCH(QString, path);
        QFETCH(QString, argument);
        QCOMPARE(execArgument(path), argument);
    }

    void writesTheEntryAndTheCardType()
    {
        QTemporaryDir home;
        QVERIFY(registerDesktopHandlers(home.path(), "/my apps/Kelvra"));
        QFile entry(home.filePath("applications/kelvra-portable.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nExec=\"/my apps/Kelvra\" %u\n"));
        for (const char* type : {"x-scheme-handler/kelvra;", "x-scheme-handler/kelvracard;",
                                 "x-scheme-handler/kelvrastart;", "application/x-kelvracard;"})
            QVERIFY2(text.contains(type), type);
        QFile mime(home.filePath("mime/packages/kelvra-portable.xml"));
        QVERIFY(mime.open(QIODevice::ReadOnly));
        QVERIFY(mime.readAll().contains("<glob pattern=\"*.kelvracard\"/>"));
        // The refreshed database is what file managers read.
        if (!QStandardPaths::findExecutable("update-mime-database").isEmpty())
            QVERIFY(QFile::exists(home.filePath("mime/application/x-kelvracard.xml")));
    }

    void nothingWrittenForAPathThatCannotBeAnArgument()
    {
        QTemporaryDir home;
        QVERIFY(!registerDesktopHandlers(home.path(), "/a\nb"));
        QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

QTEST_MAIN(DesktopRegistrationTest)
#include "tst_DesktopRegistration.moc"
