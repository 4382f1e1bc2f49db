/*
 * Pins down how start arguments, file-open requests and sign-in addresses are read, through free
 * functions called without a core or a bridge. A table drives interpretCommandLine, and the last
 * test calls interpretFileOpen and isSignInRedirect directly.
 */
#include "shell/app/CommandLine.h"

#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("crash");
        QTest::addColumn<QString>("message"); // null: nothing emitted
        // Null and empty differ here: a row with an empty but non-null text would expect
        // hasMessage to be true.
        const QString none;
        QTest::newRow("no arguments") << QStringList{"kelvra"} << false << false << none;
        QTest::newRow("autostart") << QStringList{"kelvra", "-minimize"} << true << false << none;
        QTest::newRow("autostart, more") << QStringList{"kelvra", "-minimize", "x"} << true << false << none;
        // The switch counts only directly after the program name.
        QTest::newRow("second argument") << QStringList{"kelvra", "x", "-minimize"} << false << false << none;
        QTest::newRow("start scheme") << QStringList{"kelvra", "kelvrastart://go"} << true << false << none;
        QTest::newRow("crash") << QStringList{"kelvra", "docrash"} << false << true << none;
        QTest::newRow("card") << QStringList{"kelvra", "/a/b.kelvracard"} << false << false << "/a/b.kelvracard";
        QTest::newRow("short card") << QStringList{"kelvra", "b.KZV"} << false << false << "b.KZV";
        // Endings are compared with case: .KZV is a card and .kzv is not, just as .kelvracard is
        // and .KELVRACARD is not.
        QTest::newRow("short card, lower case") << QStringList{"kelvra", "b.kzv"} << false << false << none;
        // A path with a space that arrives as two arguments is joined again with one space.
        QTest::newRow("split card path") << QStringList{"kelvra", "/my", "cards/b.kelvracard"} << false << false
                                         << "/my cards/b.kelvracard";
        QTest::newRow("card upper case") << QStringList{"kelvra", "b.KELVRACARD"} << false << false << none;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hide);
        QFETCH(bool, crash);
        QFETCH(QString, message);
        const CommandLineRequest request = interpretCommandLine(arguments);
        QCOMPARE(request.hideOnNextActivation, hide);
        QCOMPARE(request.crash, crash);
        QCOMPARE(request.hasMessage, !message.isNull());
        QCOMPARE(request.message, message.isNull() ? QString() : message);
    }

    void fileOpenAndRedirects()
    {
        QVERIFY(interpretFileOpen("kelvrastart://", true).hideMainWindow);
        QVERIFY(!interpretFileOpen("kelvrastart://", false).hideMainWindow);
        QVERIFY(!interpretFileOpen("kelvrastart://x", true).hideMainWindow);
        QVERIFY(interpretFileOpen("showassistant", false).showAssistant);
        QVERIFY(!interpretFileOpen("kelvrastart://", true).showAssistant);

        // The closing slash matters: it ends the host name, so a longer host that begins with the
        // same letters does not match.
        const QString page = "https://auth.example/";
        QVERIFY(isSignInRedirect("kelvraauth://code=1", page));
        QVERIFY(isSignInRedirect("https://auth.example/cb?code=1", page));
        QVERIFY(!isSignInRedirect("https://auth.example.evil/cb", page));
        QVERIFY(!isSignInRedirect("kelvra://share/1", page));
        // Every text starts with an empty one, so an unset page has to be ruled out before any
        // prefix comparison.
        QVERIFY(!isSignInRedirect("anything", QString()));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
