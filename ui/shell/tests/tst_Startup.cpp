// Runs the built program as the user would: a first start from a portable tree
// with a temporary data folder, then second starts that hand over their text.
#include "shell/portable/PortableSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// The portable layout in a temporary folder, which is removed with the object. The program lies
// two levels below the root, so it reaches its data as "../../Data".
struct Tree {
    QTemporaryDir root;
    QString program() const { return root.filePath("Kelvra/App/KelvraPortable"); }
    QString data() const { return root.filePath("Data"); }
    QString recentFile() const { return root.filePath(".Kelvra-RecentPaths.conf"); }
    QString socket() const { return root.filePath("run/KelvraPortable.socket"); }
};

} // namespace

// Both tests use the same tree, and the second builds on what the first left in it before taking
// the vault away. The first expects the recent-paths file as initTestCase wrote it, so the order
// matters.
class StartupTest : public QObject {
    Q_OBJECT

private:
    Tree tree;
    QProcessEnvironment environment;

    // Returns without waiting, so callers go on to waitForFirstFrame or exitCodeOf. A process
    // still running when its pointer goes is killed by QProcess's destructor.
    std::unique_ptr<QProcess> start(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(tree.program());
        process->setArguments(arguments);
        process->start();
        return process;
    }

    // Collects the output over all reads, since the marker may arrive in two pieces. It gives up
    // after 30 seconds, or sooner if the program ends.
    static bool waitForFirstFrame(QProcess& process)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            if (out.contains("first-frame"))
                return true;
        }
        return false;
    }

    // The two negative values lie outside the 0 to 255 of a real exit code, so a failed comparison
    // tells a timeout (-1000) from a crash (-2000).
    static int exitCodeOf(QProcess& process, int waitMs)
    {
        if (!process.waitForFinished(waitMs))
            return -1000;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2000;
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tree.root.isValid());
        QVERIFY(QDir().mkpath(QFileInfo(tree.program()).path()));
        // A copy and not a link, so that the program finds itself inside the tree. QFile::copy
        // also carries over the permission to execute.
        QVERIFY(QFile::copy(QStringLiteral(KELVRA_PORTABLE_PROGRAM), tree.program()));
        QVERIFY(QDir().mkpath(tree.data() + "/Vaults/primary"));
        // Empty, yet enough for the first start to take the ordinary path; without the file the
        // chooser opens instead.
        QFile vault(tree.data() + "/Vaults/primary/vault.kelvradb");
        QVERIFY(vault.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(tree.root.filePath("run")));
        // The runtime folder is meant to be open to its owner alone, and the socket is created in
        // it.
        QFile::setPermissions(tree.root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The file as the macOS edition leaves it: its path two folder levels deeper.
        QSettings recent(tree.recentFile(), QSettings::IniFormat);
        recent.setValue("lastAccessedDatabasePath", "../../../../Data");
        recent.setValue("lastAccessedOS", "mac");
        recent.beginGroup("windows_" + firstHardwareAddress());
        recent.setValue("recentPaths", QStringList{"../../Data"});
        recent.endGroup();
        // The program is another process, so the values must be on disk before it starts.
        recent.sync();

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", tree.root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", tree.root.filePath("config"));
        // Makes the program print the marker that waitForFirstFrame looks for.
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
    }

    void firstStartSettlesTheFolderAndSecondStartsHandOver()
    {
        auto first = start();
        QVERIFY2(waitForFirstFrame(*first), "the first start showed no frame");

        // Opened only after the first frame, when the program has rewritten the file for its own
        // depth in the tree: "../../../../Data" has become "../../Data".
        QSettings recent(tree.recentFile(), QSettings::IniFormat);
        QCOMPARE(recent.value("lastAccessedOS").toString(), QString("windows"));
        QCOMPARE(recent.value("lastAccessedDatabasePath").toString(), QString("../../Data"));
        QVERIFY(QFileInfo::exists(tree.root.filePath(".cache/templates.json")));
        QVERIFY(QFileInfo(tree.root.filePath(".cache/temp")).isDir());
        QVERIFY(!QFileInfo::exists(tree.root.filePath(".Kelvra-RecentPaths-cache.conf")));

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(tree.socket()).constData(), &info), 0);
        // 077 covers the rights of group and others; no bit of them may be set on the socket.
        QCOMPARE(info.st_mode & 077, 0u);

        // A second start counts as handed over both without arguments and with several, and then
        // ends with 0.
        for (const QStringList& arguments : {QStringList{}, QStringList{"a", "b", "c"}}) {
            auto second = start(arguments);
            QCOMPARE(exitCodeOf(*second, 10000), 0);
        }

        // A first instance that does not answer: the text is not delivered.
        ::kill(static_cast<pid_t>(first->processId()), SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        auto unanswered = start({"x"});
        QCOMPARE(exitCodeOf(*unanswered, 15000), 1);
        // The second start has to wait for an answer for a while before it fails with 1; an
        // earlier end would mean it gave up at once.
        QVERIFY(clock.elapsed() >= 4500);
        ::kill(static_cast<pid_t>(first->processId()), SIGCONT);

        // A crash leaves the socket and the lock behind; the next start takes over.
        first->kill();
        first->waitForFinished(5000);
        auto next = start();
        QVERIFY2(waitForFirstFrame(*next), "a start after a crash did not become the running instance");
        // Shows that the new instance listens as well as draws: it takes the text on the socket it
        // took over.
        auto handOver = start({"again"});
        QCOMPARE(exitCodeOf(*handOver, 10000), 0);
        stop(*next);
    }

    void withoutAPrimaryVaultTheChooserOpens()
    {
        QFile::remove(tree.data() + "/Vaults/primary/vault.kelvradb");
        // Left by the first test. It is removed so that its absence below shows that this start
        // did not write it.
        QFile::remove(tree.root.filePath(".cache/templates.json"));
        auto first = start();
        // The chooser prints no marker to wait for, so a fixed time has to pass before the absence
        // of a first frame means anything.
        QTest::qWait(3000);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(!first->readAllStandardOutput().contains("first-frame"));
        QVERIFY(!QFileInfo::exists(tree.root.filePath(".cache/templates.json")));
        QVERIFY(QFileInfo(tree.root.filePath(".cache/Crashes")).isDir());
        // The chooser's own loop still answers a second start.
        auto second = start({"b"});
        QCOMPARE(exitCodeOf(*second, 10000), 0);
        stop(*first);
    }
};

// The windows belong to the started programs; the test itself needs only an event loop.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_Startup.moc"
