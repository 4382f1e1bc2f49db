// The screens' utility worker over a scripted core.
#include "CoreGenerator.h"
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ScriptedCore.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/update/InstallUpdateDialog.h"
#include "shell/worker/UtilityWorker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

namespace {

// Records what the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. One recorder serves the whole run, so init()
    // empties the list before each test, and tests can then index it from 0.
    QList<QUrl> opened;
public slots:
    // QDesktopServices looks this method up by its name "open" through the meta-object, so it has
    // to stay a slot that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

// Text that is not a JSON object gives an empty object, so a later lookup yields an undefined
// value and the comparison fails instead of crashing.
QJsonObject parsed(const std::string& request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
}

// Opaque handles: the worker hands them to its readers only.
SecureText* textHandle(int& token) { return reinterpret_cast<SecureText*>(&token); }
// The handle is just the address of the caller's int. The test's reader casts it back and reads
// the number, so the int must outlive the call, and nothing may use the pointer as a real
// SecureInput.
SecureInput* inputHandle(int& token) { return reinterpret_cast<SecureInput*>(&token); }

} // namespace

// Runs the utility worker against a scripted core. Requests go from the worker through the bridge
// to the core, where the test's reply function answers with JSON text, and addresses the worker
// opens land in the recorder instead of on the desktop. Qt Test calls init() and cleanup() around
// every test and every data row, so replies, readers and clocks set in one do not reach the next.
class UtilityWorkerTest : public QObject {
    Q_OBJECT

private:
    // Shared with the bridge, so a test can still change the reply and read the recorded requests
    // while the bridge is using it.
    std::shared_ptr<ScriptedCore> core;
    std::unique_ptr<CommandProcessorUI> bridge;
    // Built on a plain pointer to the bridge, so it has to go before the bridge does; the
    // declaration order ensures this as well.
    std::unique_ptr<UtilityWorker> worker;
    UrlRecorder recorder;

private slots:
    void init()
    {
        core = std::make_shared<ScriptedCore>();
        bridge = std::make_unique<CommandProcessorUI>(core);
        worker = std::make_unique<UtilityWorker>(bridge.get());
        recorder.opened.clear();
        // Handlers replace the desktop's own opening of these four schemes, so no browser, mail
        // program or file manager starts during a run.
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void cleanup()
    {
        // The handler table belongs to the process, not to this fixture, so an entry left behind
        // would still point at the recorder after it is gone.
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        // Tasks a test started finish before the objects they answer go, and those go
        // while the application still exists.
        QThreadPool::globalInstance()->waitForDone();
        worker.reset();
        bridge.reset();
        core.reset();
    }

    void invokablesInTheirOrder()
    {
        // The comparison covers spelling, parameter types and order. A method with a default
        // argument appears twice, first with its full signature and then without the defaulted
        // parameter, which explains the pairs for estimatePasswordStrength and the two
        // getBackupFileNameForVault entries.
        const QStringList expected = {"makeTotpofValue(QString)",
                                      "reportAnIssue(QString)",
                                      "estimatePasswordStrength(SecureText*,bool)",
                                      "estimatePasswordStrength(SecureText*)",
                                      "estimatePasswordStrength(SecureInput*,bool)",
                                      "estimatePasswordStrength(SecureInput*)",
                                      "showUpdateDialog(QString,QString)",
                                      "humanreableDateFromTimestamp(int)",
                                      "shortHumanReadableDateTimeFromTimestamp(uint)",
                                      "openUrl(QString)",
                                      "openFileLocation(QString)",
                                      "fileExists(QString)",
                                      "previousVersionDataExists()",
                                      "checkForUpdates()",
                                      "restartApp()",
                                      "findPIFfile(QString)",
                                      "stringToDomain(QString)",
                                      "debuggingMode()",
                                      "bugReportAction()",
                                      "contactUsAction()",
                                      "isSyncEnabledInPrevious()",
                                      "getDomain(QString)",
                                      "getLatestLogInfo()",
                                      "covertFilePathToFileUrl(QString)",
                                      "decodePercentEncodedPath(QString)",
                                      "openSafariShortcutSetupPage()",
                                      "getBackupFileNameForVault(QString)",
                                      "getBackupFileNameForVault()",
                                      "mailToSupport(QString)"};
        const QMetaObject& meta = UtilityWorker::staticMetaObject;
        QStringList found;
        // Starting at methodOffset() skips what is inherited from QObject, such as deleteLater().
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            found << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(found, expected);
    }

    void strengthIsTheCoresScoreOrMinusOne()
    {
        // Each request with the secret that came beside it, in call order; the indexes used below
        // depend on that order.
        std::vector<std::pair<QJsonObject, std::string>> seen;
        core->reply = [&seen](const QJsonObject& request, const std::string& secret) {
            seen.emplace_back(request, secret);
            const auto estimate = [](int score) {
                const QJsonObject reply{{"success", true}, {"strength", CoreGenerator::strength({{"score", score}})}};
                return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
            };
            if (secret == "refused")
                return QJsonDocument(coreRefusal()).toJson(QJsonDocument::Compact).toStdString();
            // The lowest score is no refusal.
            if (secret == "bare")
                return estimate(0);
            // The empty secret also ends up here, so its result of 3 can be told apart from the -1
            // given when the core is not asked.
            return estimate(3);
        };
        // The number behind the handle picks the secret: 1 is refused by the core, 2 scores 0, 3
        // is empty, and 0 falls through to the ordinary password that scores 3.
        const auto secretOf = [](int* token) {
            return Kelvra::makeSecureString(*token == 1   ? "refused"
                                            : *token == 2 ? "bare"
                                            : *token == 3 ? ""
                                                          : "Tr0ub4dor");
        };
        // One reader for each kind of handle. Both cast back to the int that textHandle() or
        // inputHandle() was given.
        worker->setSecretReaders([&](SecureText* t) { return secretOf(reinterpret_cast<int*>(t)); },
                                 [&](SecureInput* i) { return secretOf(reinterpret_cast<int*>(i)); });
        int good = 0, refused = 1, bare = 2, empty = 3;
        QCOMPARE(worker->estimatePasswordStrength(textHandle(good), true), 3);
        QCOMPARE(worker->estimatePasswordStrength(inputHandle(good)), 3);
        QCOMPARE(worker->estimatePasswordStrength(textHandle(refused)), -1);
        QCOMPARE(worker->estimatePasswordStrength(inputHandle(bare)), 0);
        // An empty secret still asks the core.
        QCOMPARE(worker->estimatePasswordStrength(textHandle(empty)), 3);
        // Five calls made five requests, the refused one included, so that -1 came from the core's
        // answer and not from a call that was skipped.
        QCOMPARE(int(seen.size()), 5);
        QCOMPARE(seen[0].first,
                 (QJsonObject{
                     {"action", "estimate"}, {"type", "master"}, {"data", QJsonObject{{"isVaultPassword", true}}}}));
        QCOMPARE(seen[0].second, std::string("Tr0ub4dor"));
        // The fallback of true makes a missing key fail here: the flag must be sent, and sent as
        // false, when the caller leaves the argument out.
        QCOMPARE(seen[1].first.value("data").toObject().value("isVaultPassword").toBool(true), false);
        QCOMPARE(seen[4].second, std::string());
        // No object, or no reader of its kind: nothing reaches the core.
        QCOMPARE(worker->estimatePasswordStrength(static_cast<SecureText*>(nullptr)), -1);
        // This worker shares the bridge but was given no readers, so a valid handle still yields
        // -1 and the request count stays at 5.
        UtilityWorker bare2(bridge.get());
        QCOMPARE(bare2.estimatePasswordStrength(textHandle(good)), -1);
        QCOMPARE(int(seen.size()), 5);
    }

    void backupFileNames_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QString>("vault");
        // The part of the name after date and seconds. An empty suffix means that no name at all
        // is expected.
        QTest::addColumn<QString>("suffix");
        const auto row = [](const char* uuid, int items) {
            return QVariantMap{{"vault_uuid", uuid}, {"vault_items_count", items}};
        };
        // An empty vault id sums both rows, 50 + 7 = 57 items in 2 vaults; "b" takes its own row,
        // 1 vault with 7 items. The rows below pin the wording: singular for exactly 1, plural for
        // 0 items.
        const QVariantList two = {row("a", 50), row("b", 7)};
        QTest::newRow("all of two vaults") << two << ""
                                           << "-2_vaults-57_items";
        QTest::newRow("one of them") << two << "b"
                                     << "-1_vault-7_items";
        QTest::newRow("one vault, one item") << QVariantList{row("a", 1)} << ""
                                             << "-1_vault-1_item";
        QTest::newRow("one vault, no item") << QVariantList{row("a", 0)} << ""
                                            << "-1_vault-0_items";
        QTest::newRow("unknown vault") << two << "c"
                                       << "";
        QTest::newRow("no vaults") << QVariantList{} << ""
                                   << "";
    }
    void backupFileNames()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QString, vault);
        QFETCH(QString, suffix);
        // A fixed time makes the name predictable. Both the worker's date and the expected one
        // come from this same local QDateTime, so the machine's time zone does not matter.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1718000000);
        // The rows are captured by value because the worker keeps the function until cleanup(),
        // after this local list is gone.
        worker->setVaultRows([rows] { return rows; });
        worker->setClock([now] { return now; });
        const QString name = worker->getBackupFileNameForVault(vault);
        if (suffix.isEmpty())
            QCOMPARE(name, QString());
        else
            QCOMPARE(name, now.toString("yyyy-MM-dd") + "-1718000000" + suffix);
    }

    void backupNameFromTheCoresVaultList()
    {
        // No setVaultRows() here, so the worker has to ask the core. Any request other than
        // get_all_vaults gets an empty object, which holds no vaults to count.
        core->reply = [](const QJsonObject& request, const std::string&) {
            if (request.value("action") != "get_all_vaults")
                return std::string("{}");
            const QJsonArray rows{QJsonObject{{"vault_uuid", "primary-1"}, {"vault_items_count", 3}}};
            return QJsonDocument(QJsonObject{{"success", true}, {"vaults", CoreVault::rows(rows)}})
                .toJson(QJsonDocument::Compact)
                .toStdString();
        };
        // Only the ending is compared, since the clock is the real one in this test.
        QVERIFY(worker->getBackupFileNameForVault().endsWith("-1_vault-3_items"));
        QVERIFY(worker->getBackupFileNameForVault("primary-1").endsWith("-1_vault-3_items"));
        QCOMPARE(parsed(core->requests().back()).value("type").toString(), QString("master"));
    }

    void domains()
    {
        // Captured by reference, so changing it later changes the worker's answer without
        // installing the function again.
        bool matchHost = false;
        worker->setMatchHostnameOnAutofill([&matchHost] { return matchHost; });
        // getDomain() drops the path but keeps subdomain and port. stringToDomain() reduces
        // login.example.co.uk to example.co.uk, because co.uk is a public suffix and one more
        // label is needed in front of it.
        QCOMPARE(worker->getDomain("vault.example.co.uk:8443/login"), QString("vault.example.co.uk:8443"));
        QCOMPARE(worker->stringToDomain("https://login.example.co.uk/a"), QString("example.co.uk"));
        matchHost = true;
        QCOMPARE(worker->stringToDomain("https://login.example.co.uk/a"), QString("login.example.co.uk"));

        core->reply = [](const QJsonObject& request, const std::string&) {
            // Type, action and key must all match to get the value 1, so the full host name in the
            // result shows that the worker asked for this very setting.
            const bool asked =
                request.value("type") == "settings" && request.value("action") == "int_for_key" &&
                request.value("data").toObject().value("key") == "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL";
            return std::string(asked ? R"({"success":true,"value":1})" : "{}");
        };
        // A new worker is needed, as the first one already has a function installed for this
        // setting.
        UtilityWorker fromCore(bridge.get());
        QCOMPARE(fromCore.stringToDomain("https://login.example.co.uk/a"), QString("login.example.co.uk"));
    }

    void fixedAnswersAndPaths()
    {
        QVERIFY(!worker->debuggingMode());
        QVERIFY(!worker->openSafariShortcutSetupPage());
        worker->reportAnIssue("x");
        worker->restartApp();
        // The core is new for each test, so an empty list proves that none of the four calls above
        // sent a request.
        QVERIFY(core->requests().empty());
        QCOMPARE(worker->decodePercentEncodedPath(""), QString());
        // %20 becomes a space and %2B a plus sign, while the scheme stays in place.
        QCOMPARE(worker->decodePercentEncodedPath("file:///tmp/My%20Vault/a%2Bb.txt"),
                 QString("file:///tmp/My Vault/a+b.txt"));
        // The space stays as it is: the result is readable text, not a percent-encoded address.
        QCOMPARE(worker->covertFilePathToFileUrl("/tmp/My Vault"), QString("file:///tmp/My Vault"));

        QTemporaryDir folder;
        QVERIFY(!worker->fileExists(folder.filePath("none")));
        // Opening for writing creates the file, and it stays empty. It is then the folder's one
        // entry, which findPIFfile() returns in spite of its .txt ending.
        QFile file(folder.filePath("a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(worker->fileExists(folder.filePath("a.txt")));
        QCOMPARE(worker->findPIFfile(folder.path()), folder.filePath("a.txt"));

        // A file is never run: its folder opens.
        worker->openFileLocation(folder.filePath("a.txt"));
        // A folder may also be given as a file address, and then it opens itself rather than its
        // parent. Both calls therefore record the same address.
        worker->openFileLocation(QUrl::fromLocalFile(folder.path()).toString());
        QCOMPARE(recorder.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())}));

        worker->setDesktopEditionSettingsPath(folder.filePath("none.conf"));
        QVERIFY(!worker->isSyncEnabledInPrevious());
        {
            // The inner block matters: the destructor of QSettings writes the value to disk before
            // the worker is pointed at the file.
            QSettings desktop(folder.filePath("Kelvra.conf"), QSettings::IniFormat);
            desktop.setValue("isSyncActive", true);
        }
        worker->setDesktopEditionSettingsPath(folder.filePath("Kelvra.conf"));
        QVERIFY(worker->isSyncEnabledInPrevious());
    }

    void totpAndLinks()
    {
        core->reply = [](const QJsonObject& request, const std::string&) {
            // The code is given out for exactly this key. Any other request is answered with
            // success false, which the worker turns into an empty string.
            const bool totp = request.value("type") == "utils" && request.value("action") == "generate_totp" &&
                              request.value("data").toObject().value("key") == "JBSWY3DPEHPK3PXP";
            return std::string(totp ? R"({"success":true,"value":"123456"})" : R"({"success":false})");
        };
        QCOMPARE(worker->makeTotpofValue("JBSWY3DPEHPK3PXP"), QString("123456"));
        QCOMPARE(worker->makeTotpofValue("no base32!"), QString());

        QVERIFY(worker->openUrl("https://example.org/x"));
        QVERIFY(!worker->openUrl("javascript:alert(1)"));
        worker->contactUsAction();
        worker->bugReportAction();
        worker->mailToSupport("support@example.org");
        // The script address was turned down and not recorded, so the four are the web page,
        // contact, bug report and mail, at indexes 0 to 3. Contact and bug report share one
        // address.
        QCOMPARE(recorder.opened.size(), 4);
        QCOMPARE(recorder.opened[1], recorder.opened[2]);
        const QUrl mail = recorder.opened[3];
        QCOMPARE(mail.scheme(), QString("mailto"));
        QCOMPARE(mail.path(), QString("support@example.org"));
        // Taking the fully encoded query and decoding it once turns the escaped line breaks of the
        // body back into real ones, so the checks below can look for them.
        const QString query = QUrl::fromPercentEncoding(mail.query(QUrl::FullyEncoded).toUtf8());
        QVERIFY2(query.startsWith("subject=Kelvra Portable "), qPrintable(query));
        QVERIFY(query.contains(" Feedback&body=Product: Kelvra Portable\nVersion: "));
        QVERIFY(query.contains("\nDevice Name: "));
        QVERIFY(query.endsWith("----------\n\n"));
    }

    void oneUpdateDialogAtATime()
    {
        QTemporaryDir temp;
        // Qt takes its temporary folder from TMPDIR on Unix, so this has to be set before the
        // dialog starts its download.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QVERIFY(!InstallUpdateDialog::isOpen());
        // The address refuses connections at once, so the download fails without a network.
        worker->showUpdateDialog("http://127.0.0.1:1/setup", "00");
        QVERIFY(InstallUpdateDialog::isOpen());
        // showUpdateDialog() is not asked for a pointer here, so the dialog is found by object
        // name. Visibility is checked too, because hidden widgets also appear among the top-level
        // ones.
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "InstallUpdateDialog" && w->isVisible())
                dialog = w;
        QVERIFY(dialog);
        worker->showUpdateDialog("http://127.0.0.1:1/other", "00");
        int open = 0;
        // The conditional applies to the whole && expression, so each visible dialog adds 1. A
        // second dialog from the call above would make 2.
        for (QWidget* w : QApplication::topLevelWidgets())
            open += w->objectName() == "InstallUpdateDialog" && w->isVisible() ? 1 : 0;
        QCOMPARE(open, 1);
        dialog->close();
        // Polling runs the event loop, which gives the dialog time to finish closing before the
        // test ends.
        QTRY_VERIFY(!InstallUpdateDialog::isOpen());
    }
};

QTEST_MAIN(UtilityWorkerTest)
#include "tst_UtilityWorker.moc"
