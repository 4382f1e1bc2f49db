// The crash writer in a child process, the offer of the newest report at the next start,
// the dialog and the upload against the fake HTTP server.
#include "../../../core/tests/support/FakeHttpServer.h"

#include "shell/crash/CrashReportDialog.h"
#include "shell/crash/CrashReportHandler.h"
#include "shell/crash/CrashReportUploadWorker.h"
#include "shell/util/UIUtils.h"
#include "shell/version/VersionInfo.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using KelvraTest::FakeHttpServer;

namespace {

// Takes mtime in seconds since the epoch; 0 keeps the time of writing. A failed QVERIFY returns
// from this helper only, so the calling test goes on and meets the missing file in its own checks.
void writeFile(const QString& path, const QByteArray& bytes, qint64 mtime = 0)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the time is set, since flushing the buffered bytes later would move the
    // modification time to now.
    file.close();
    if (mtime != 0) {
        const utimbuf times{mtime, mtime};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
}

// A missing or unreadable file reads as empty, so a comparison with expected content fails in the
// test that asked.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks at the top level only and sorts by name; files in subfolders are not listed.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The requests whose path starts with the prefix: rfind with position 0 can match only at the very
// beginning, so whatever follows the prefix, such as a query string, makes no difference.
std::vector<nlohmann::json> requestsTo(const std::string& prefix)
{
    std::vector<nlohmann::json> out;
    for (const auto& e : FakeHttpServer::shared().events("request"))
        if (e.at("path").get<std::string>().rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

// The server's log keeps the body as hex, so the bytes of an uploaded file come back exactly as
// they were received.
QByteArray bodyOf(const nlohmann::json& request)
{
    return QByteArray::fromHex(QByteArray::fromStdString(request.at("body_hex").get<std::string>()));
}

// The threads of this process now.
int threadCount() { return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

QString url(const std::string& path) { return QString::fromStdString(FakeHttpServer::shared().url("http", path)); }

} // namespace

// The tests share one crash folder and the event log of one server. A test that uses either clears
// it first, so no test depends on what an earlier one left there.
class CrashReportTest : public QObject {
    Q_OBJECT

private:
    // File names are appended to this directly, so it has to end with a slash.
    QString crashFolder;

    // Removes everything, then asks for the folder again. The tests write into it without creating
    // it, so they rely on that second call to leave an existing folder behind.
    void clearCrashFolder()
    {
        removeFolderRecursively(crashDumpFolder());
        crashFolder = crashDumpFolder();
    }

    // Finds the button box by its object name, which the dialog therefore has to keep; the button
    // is the same one whatever text it shows at the time.
    static QPushButton* ok(QDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }

private slots:
    void initTestCase()
    {
        FakeHttpServer::shared();
        clearCrashFolder();
    }
    void cleanupTestCase() { removeFolderRecursively(crashDumpFolder()); }

    void writerLeavesOneReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("signal");
        QTest::newRow("abort, as docrash") << "abort"
                                           << "Signal: 6 (SIGABRT)";
        QTest::newRow("bad address") << "segv"
                                     << "Signal: 11 (SIGSEGV)";
        QTest::newRow("arithmetic") << "fpe"
                                    << "Signal: 8 (SIGFPE)";
        // A signal handler cannot run on a stack that is used up, and on Linux an alternate signal
        // stack belongs to a single thread. An overflow outside the main thread is therefore a
        // case of its own.
        QTest::newRow("stack overflow on the browser channel's thread") << "channel-overflow"
                                                                        << "Signal: 11 (SIGSEGV)";
    }
    void writerLeavesOneReport()
    {
        QFETCH(QString, mode);
        QFETCH(QString, signal);
        QTemporaryDir folder;
        QProcess probe;
        probe.start(KELVRA_CRASH_PROBE, {folder.path(), mode});
        QVERIFY(probe.waitForFinished(20000));
        // The probe still has to die of its signal after the report is written; a handler that
        // ended the process with exit() would show up as a normal exit.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

        const QStringList files = filesIn(folder.path());
        QCOMPARE(files.size(), 1);
        // The name is a lower-case UUID whose third group starts with 4, the version digit of a
        // random UUID.
        QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}\\.dmp$")
                     .match(files[0])
                     .hasMatch(),
                 qPrintable(files[0]));
        const QString path = folder.filePath(files[0]);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits; what remains must be read and write for the owner and
        // nothing for anyone else.
        QCOMPARE(st.st_mode & 0777, 0600u);

        const QByteArray report = readFile(path);
        QVERIFY(report.startsWith("Kelvra crash report\n"));
        QVERIFY(report.contains("6.6.1.789"));
        QVERIFY2(report.contains(signal.toUtf8()), report.constData());
        QVERIFY(report.contains("Fault address: 0x"));
        QVERIFY(report.contains("\nBacktrace:\n"));
        QVERIFY(report.contains("crash_probe"));
        const int modules = report.indexOf("\nModules:\n");
        QVERIFY(modules > 0);
        // The search starts at the module heading, because the name may already stand in the
        // backtrace above it and that must not count.
        QVERIFY(report.indexOf("crash_probe", modules) > modules);
        // The module map leaves out anonymous memory, the heap and the stack, and nothing of
        // the process's memory is copied.
        QVERIFY(!report.contains("[heap]"));
        QVERIFY(!report.contains("[stack]"));
        QVERIFY(!report.contains("HEAP-MARKER-5f3c1e"));
    }

    void newestReportIsOfferedOnceAndTheFolderEmptied()
    {
        clearCrashFolder();
        // Fixed times ten seconds apart, all in the past, make the order independent of how fast
        // the files are written: older.dmp at base, sub/newer.dmp at base + 10, log.txt at base +
        // 20.
        const qint64 base = QDateTime::currentSecsSinceEpoch() - 1000;
        writeFile(crashFolder + "older.dmp", "old", base);
        QDir().mkpath(crashFolder + "sub");
        writeFile(crashFolder + "sub/newer.dmp", "new", base + 10);
        // A log left by an earlier dialog is newer, but it is no report.
        writeFile(crashFolder + "log.txt", "Package: x", base + 20);

        CrashReportHandler handler;
        QStringList offered;
        // Stands in for the dialog. The report must still exist while the runner has it, so the
        // folder may be emptied only after the runner returns.
        handler.setDialogRunner([&offered](const QString& path) {
            offered << path;
            QVERIFY(QFile::exists(path));
        });
        handler.checkForPreviousCrash();
        QCOMPARE(offered, QStringList{crashFolder + "sub/newer.dmp"});
        QVERIFY(QDir(crashFolder).exists());
        // AllEntries counts folders too, so the emptied subfolder has to be gone while the crash
        // folder itself stays.
        QVERIFY(QDir(crashFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));

        // Nothing to offer: no dialog, and a stray file stays.
        writeFile(crashFolder + "log.txt", "x");
        handler.checkForPreviousCrash();
        // The list spans both calls, so a size of 1 means that the second call offered nothing.
        QCOMPARE(offered.size(), 1);
        QVERIFY(QFile::exists(crashFolder + "log.txt"));
    }

    void dialogWritesTheLogAndSaysWhatTheReportHolds()
    {
        clearCrashFolder();
        writeFile(crashFolder + "a.dmp", "report");
        // The dialog is neither shown nor run here, so the log has to be on disk by the time the
        // constructor returns.
        CrashReportDialog dialog(crashFolder + "a.dmp", nullptr, url("/echo"));
        QCOMPARE(dialog.windowTitle(), QString("Kelvra Crash Reporter"));
        QCOMPARE(ok(dialog)->text(), QString("Send Report"));
        const QString log = QString::fromLocal8Bit(readFile(crashFolder + "log.txt"));
        const QStringList lines = log.split('\n');
        // Eight lines with a name and a value, an empty one and the closing word make ten. A line
        // break after the last line would give split() an eleventh, empty part.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], "Package: " + VersionInfo::applicationIdentifier(false));
        QCOMPARE(lines[1], "Version: " + VersionInfo::buildNumber());
        QVERIFY(lines[2].startsWith("OS: "));
        QVERIFY(lines[3].startsWith("OS Version: "));
        QVERIFY(lines[4].startsWith("System Language: "));
        QVERIFY(lines[5].startsWith("Manufacturer: "));
        QVERIFY(lines[6].startsWith("Model: "));
        QVERIFY(lines[7].startsWith("Date: "));
        QCOMPARE(lines[8], QString());
        QCOMPARE(lines[9], QString("MinidumpContainer"));

        const QString text = dialog.findChild<QLabel*>("label")->text();
        QVERIFY(!text.contains("none of your personal data"));
        QVERIFY(text.contains("nothing of the program's memory"));
        // isVisible() would be false for every child of a dialog that was never shown; isHidden()
        // is true only for a label that was hidden explicitly.
        QVERIFY(dialog.findChild<QLabel*>("proxy_address_label")->isHidden());
    }

    void uploadSendsTheFormAndHttpErrorsFail()
    {
        clearCrashFolder();
        writeFile(crashFolder + "a.dmp", "REPORT-BYTES");
        writeFile(crashFolder + "log.txt", "Package: p\n");
        writeFile(crashFolder + "description.txt", "Description: it broke\n");
        FakeHttpServer::shared().clearEvents();
        {
            CrashReportUploadWorker worker(crashFolder + "a.dmp", crashFolder + "log.txt",
                                           crashFolder + "description.txt", {{"proxy_type", 0}},
                                           url("/echo/api/7/minidump/?sentry_key=k"));
            QSignalSpy uploaded(&worker, &CrashReportUploadWorker::uploaded);
            worker.start();
            QVERIFY(uploaded.wait(15000));
            // The signal can arrive while the thread is still finishing, and destroying a running
            // QThread aborts the program, so the thread is joined before the worker leaves its
            // scope.
            QVERIFY(worker.wait(5000));
        }
        const auto sent = requestsTo("/echo/api/7/minidump/");
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0].at("method").get<std::string>(), std::string("POST"));
        QVERIFY(QByteArray::fromStdString(FakeHttpServer::header(sent[0], "Content-Type"))
                    .startsWith("multipart/form-data"));
        const QByteArray body = bodyOf(sent[0]);
        // Checks presence and order together: each field must start after the one before it. A
        // missing field gives -1, which is not greater than last even on the first round, when
        // last is -1 too.
        int last = -1;
        for (const char* field : {"upload_file_minidump", "logfile", "description", "sentry[tags][has_description]",
                                  "sentry[tags][version]", "sentry[tags][build_number]", "sentry[tags][app_identifier]",
                                  "sentry[tags][os_name]", "sentry[tags][os_version]"}) {
            const int at = body.indexOf(QByteArray("name=\"") + field + "\"");
            QVERIFY2(at > last, field);
            last = at;
        }
        QVERIFY(body.contains("REPORT-BYTES"));
        QVERIFY(body.contains("Description: it broke"));
        QVERIFY(body.contains(VersionInfo::applicationVersion().toUtf8()));

        // An empty description sends no has_description field; an error status fails.
        writeFile(crashFolder + "description.txt", "");
        // An address and the code that errorOccured must carry: the HTTP status for an answer of
        // 500, and 28 for a server that stalls until the time limit passes.
        struct Case {
            QString address;
            int code;
        };
        for (const Case& c : {Case{url("/status/500"), 500}, Case{url("/stall?bytes=0"), 28}}) {
            FakeHttpServer::shared().clearEvents();
            CrashReportUploadWorker worker(crashFolder + "a.dmp", crashFolder + "log.txt",
                                           crashFolder + "description.txt", {{"proxy_type", 0}}, c.address);
            // Keeps the stalled case well inside the 15 seconds that the spy waits below.
            worker.setTimeoutSeconds(2);
            QSignalSpy failed(&worker, &CrashReportUploadWorker::errorOccured);
            QSignalSpy uploaded(&worker, &CrashReportUploadWorker::uploaded);
            worker.start();
            QVERIFY(failed.wait(15000));
            // Once the thread has ended it can emit nothing more, so the zero count of uploaded is
            // final.
            worker.wait();
            QCOMPARE(failed.first().at(0).toInt(), c.code);
            QCOMPARE(uploaded.size(), 0);
            const auto requests = FakeHttpServer::shared().events("request");
            // One request per case: a failure is reported without a second attempt. The stalled
            // request is in the log too, although it got no answer.
            QCOMPARE(int(requests.size()), 1);
            QVERIFY(!bodyOf(requests[0]).contains("has_description"));
        }
    }

    void dialogShowsTheResultAndOkThenCloses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("okText");
        QTest::newRow("sent") << "/echo"
                              << "Report Sent Successfully."
                              << "Launch Kelvra";
        // After a failure the button keeps its sending text, yet the next click closes the dialog
        // just as it does after a success.
        QTest::newRow("HTTP error") << "/status/503"
                                    << "Failed to Send."
                                    << "Send Report";
    }
    void dialogShowsTheResultAndOkThenCloses()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QString, okText);
        clearCrashFolder();
        writeFile(crashFolder + "a.dmp", "report");
        FakeHttpServer::shared().clearEvents();
        CrashReportDialog dialog(crashFolder + "a.dmp", nullptr, url(path.toStdString()));
        dialog.show();
        dialog.findChild<QPlainTextEdit*>("descriptionTextEdit")->setPlainText("it broke");
        QSignalSpy finished(&dialog, &QDialog::finished);
        ok(dialog)->click();
        // The description is on disk as soon as click() returns, and the button is disabled at
        // that point, so a second click cannot start another send.
        QCOMPARE(readFile(crashFolder + "description.txt"), QByteArray("Description: it broke\n"));
        QVERIFY(!ok(dialog)->isEnabled());
        QLabel* result = dialog.findChild<QLabel*>("msgLabel");
        QTRY_VERIFY_WITH_TIMEOUT(result->isVisible(), 15000);
        QCOMPARE(result->text(), message);
        QCOMPARE(ok(dialog)->text(), okText);
        // The result leaves the dialog open; only the second click finishes it, with Accepted in
        // both rows. The single request counted at the end shows that this click sent nothing.
        QCOMPARE(finished.size(), 0);
        ok(dialog)->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The close timer of a sent report does not close the dialog a second time.
        QTest::qWait(3300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(int(FakeHttpServer::shared().events("request").size()), 1);
    }

    // Cancelling a send ends the transfer with the dialog, before the crash folder it reads
    // is emptied: no upload is left running into the program's exit.
    void cancellingASendEndsTheTransferWithTheDialog()
    {
        clearCrashFolder();
        writeFile(crashFolder + "a.dmp", "report");
        QElapsedTimer clock;
        int threadsBefore = 0;
        {
            CrashReportDialog dialog(crashFolder + "a.dmp", nullptr, url("/stall?bytes=0"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Counted once the window is up, so that threads started for showing it belong to the
            // baseline and not to the upload.
            threadsBefore = threadCount();
            FakeHttpServer::shared().clearEvents();
            ok(dialog)->click();
            // Cancelling before the request has arrived would not test a transfer in progress;
            // from here on the worker is held by a server that does not answer.
            QTRY_COMPARE_WITH_TIMEOUT(int(FakeHttpServer::shared().events("request").size()), 1, 15000);
            QVERIFY(threadCount() > threadsBefore);
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // Started after the click and read after the closing brace, so it times the dialog's
            // destructor, which has to end the stalled transfer instead of waiting for it.
            clock.start();
        }
        QVERIFY(clock.elapsed() < 5000);
        // The joined thread leaves the process's task list a moment after it has finished.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 2000);
    }

    // The opening text wraps; the dialog is tall enough for all of its lines.
    void theDialogsTextIsShownWhole()
    {
        clearCrashFolder();
        writeFile(crashFolder + "a.dmp", "report");
        CrashReportDialog dialog(crashFolder + "a.dmp", nullptr, url("/echo"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char* name : {"label", "label_4"}) {
            const auto* label = dialog.findChild<QLabel*>(name);
            // heightForWidth() gives the height that the wrapped text needs at the label's present
            // width. The layout has set that width only once the dialog is shown, hence the wait
            // above.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), name);
        }
    }
};

// The dialogs are widgets and need the application object that this macro creates; the guiless
// variant would not do.
QTEST_MAIN(CrashReportTest)
#include "tst_CrashReport.moc"
