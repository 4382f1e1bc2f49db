// A crash report left by a failed run is offered by the next start of the built program,
// before anything else: the crash report dialog writes its log and waits for the user.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CrashAtStartTest : public QObject {
    Q_OBJECT

private slots:
    void theNextStartOffersTheReport()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString program = root.filePath("Kelvra/App/KelvraPortable");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(QFile::copy(QStringLiteral(KELVRA_PORTABLE_PROGRAM), program));
        QVERIFY(QDir().mkpath(root.filePath("run")));
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString crashes = root.filePath(".cache/Crashes");
        QVERIFY(QDir().mkpath(crashes));

        // The failed run: the crash writer, then abort as "docrash" does.
        QProcess failed;
        failed.start(KELVRA_CRASH_PROBE, {crashes, "abort"});
        QVERIFY(failed.waitForFinished(20000));
        QCOMPARE(failed.exitStatus(), QProcess::CrashExit);
        const QStringList dumps = QDir(crashes).entryList({"*.dmp"}, QDir::Files);
        QCOMPARE(dumps.size(), 1);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
        QProcess next;
        next.setProcessEnvironment(environment);
        next.start(program, QStringList());
        QVERIFY(next.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        const QString log = crashes + "/log.txt";
        while (!QFileInfo::exists(log) && clock.elapsed() < 30000 && next.state() == QProcess::Running)
            QTest::qWait(100);
        QVERIFY2(QFileInfo::exists(log), "the next start offered no report");
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QVERIFY(logFile.readAll().startsWith("Package: "));
        // The dialog waits for the user: the program is still running and shows nothing else.
        QTest::qWait(500);
        QCOMPARE(next.state(), QProcess::Running);
        QVERIFY(!next.readAllStandardOutput().contains("first-frame"));
        QCOMPARE(QDir(crashes).entryList({"*.dmp"}, QDir::Files), dumps);
        next.kill();
        next.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(CrashAtStartTest)
#include "tst_CrashAtStart.moc"
