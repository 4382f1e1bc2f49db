// The update screens' checker object, and the set-up download with its digest and
// signature checks against the fake HTTP server.
#include "../../../core/tests/support/FakeHttpServer.h"
#include "CoreUpdate.h"

#include "shell/device/BuildSettings.h"
#include "shell/device/DesktopUtils.h"
#include "shell/update/InstallUpdateDialog.h"
#include "shell/update/UpdatesChecker.h"

#include "ScriptedReplyLog.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

#include <fstream>
#include <memory>

using KelvraTest::FakeHttpServer;

namespace {

// Stands in for the user interface's notification manager.
class Notifications : public QObject {
    Q_OBJECT
signals:
    // Sent only through notification_, which also records each event.
    void notification(const QString& name, const QString& type, const QJsonObject& data, const QString& vaultUuid);
};

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    // If a step fails, `made` stays null and so does the key.
    SigningKey()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1)
            EVP_PKEY_keygen(ctx.get(), &made);
        key_.reset(made);
    }
    // The raw 32 bytes of the key without any wrapping, the form in which verifySetupSignature
    // takes it.
    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    // The base64 text of the signature over the SHA-256 digest of `bytes`.
    QByteArray sign(const QByteArray& bytes) const
    {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // An Ed25519 signature is 64 bytes long, whatever the length of the input.
        QByteArray signature(64, '\0');
        size_t size = 64;
        // The digest type must be null for Ed25519, which does its own hashing. What it signs here
        // is the 32-byte SHA-256 value as a plain message.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        // OpenSSL signs with Ed25519 in one call only; the update and final steps are not
        // available for it.
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(digest.data()), static_cast<size_t>(digest.size()));
        return signature.toBase64();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

// Lower-case hex digits.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Counts the requests since the last clearEvents whose path starts with `prefix`. rfind with
// position 0 can match only at the start, so it serves as a starts-with test.
int requestsTo(const std::string& prefix)
{
    int count = 0;
    for (const auto& e : FakeHttpServer::shared().events("request"))
        count += e.at("path").get<std::string>().rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

} // namespace

// The first part feeds notifications to an UpdatesChecker. The rest lets an InstallUpdateDialog
// download from the fake server, where serve() decides what it gets, and clicks its button, with
// installInto() recording the launch instead of starting a program. The set-up bytes and both keys
// are made once and shared by the tests.
class UpdateInstallTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp;
    SigningKey key;
    // Signs properly but is not the key the dialog is given, for the case of a stranger's
    // signature.
    SigningKey otherKey;
    QByteArray setup;

    // The set-up file and its signature as the fake server hands them out.
    void serve(const QByteArray& file, const QByteArray& signature, bool withSignature = true)
    {
        nlohmann::json routes = {{"/canned/setup/kelvra_setup.exe", {{"body", file.toStdString()}}}};
        // Without this route the server has no signature to hand out, which makes the second
        // download fail.
        if (withSignature)
            routes["/canned/setup/kelvra_setup.exe.sig"] = {{"body", signature.toStdString()}};
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a dialog can ask for it.
        std::ofstream(FakeHttpServer::shared().dir() + "/canned.json", std::ios::trunc) << routes;
    }
    static QString setupUrl()
    {
        return QString::fromStdString(FakeHttpServer::shared().url("http", "/canned/setup/kelvra_setup.exe"));
    }
    // One button for the whole dialog: its text changes between Install and Retry, and it is
    // disabled during a download.
    static QPushButton* ok(InstallUpdateDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    static QLabel* errorLabel(InstallUpdateDialog& dialog) { return dialog.findChild<QLabel*>("errorMsgLabel"); }

    struct Launch {
        QStringList started;
        int quits = 0;
    };
    // Replaces the three steps of an installation: the check uses the test's key, the start is
    // written down, and quitting is counted. `launch` is held by reference and so must be declared
    // before the dialog.
    void installInto(InstallUpdateDialog& dialog, Launch& launch)
    {
        const QByteArray publicKey = key.publicKey();
        dialog.setInstaller({[publicKey](const QString& path) { return verifySetupSignature(path, publicKey); },
                             [&launch](const QString& program, const QStringList& arguments) {
                                 launch.started << program << arguments;
                                 // Reports a successful start, after which the dialog goes on to
                                 // close and quit.
                                 return true;
                             },
                             [&launch] { ++launch.quits; }});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // Qt takes its temporary folder from this variable, so the downloads land where the tests
        // can look at them and empty the folder.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        // Makes 388,890 bytes: 20000 lines of 15 fixed characters plus 88,890 digits. It is filled
        // here because initTestCase runs before the data functions, which take digests of it.
        for (int i = 0; i < 20000; ++i)
            setup += "SETUP-PROGRAM-" + QByteArray::number(i) + "\n";
        FakeHttpServer::shared();
    }

    void checkerTurnsTheManualResultIntoText_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("updateAvailable");
        QTest::addColumn<QString>("downloadUrl");
        const QJsonObject offer = CoreUpdate::answer({{"update", true},
                                                      {"version", "6.7.0"},
                                                      {"version_code", "801"},
                                                      {"download_url", "https://dl.invalid/setup"},
                                                      {"checksum", "ab12"}});
        // The code is text, so it is joined to the version: 6.7.0 and 801 give 6.7.0.801.
        QTest::newRow("update with a text code")
            << offer << "Kelvra 6.7.0.801 is now available. Would you like to download it now?" << false << true
            << "https://dl.invalid/setup";
        QJsonObject numeric = offer;
        numeric["version_code"] = 801;
        // The same offer with the code as a number: it is left out of the text, but the update is
        // still offered.
        QTest::newRow("update with a number code")
            << numeric << "Kelvra 6.7.0 is now available. Would you like to download it now?" << false << true
            << "https://dl.invalid/setup";
        QTest::newRow("failure") << CoreUpdate::failed({{"error_code", 7}}) << "Unable to check for update." << true
                                 << false << "";
        QTest::newRow("up to date") << CoreUpdate::answer({{"update", false}}) << "Your software is up to date."
                                    << false << false << "";
        // The text "true" is not the truth value true, so no update is offered, whatever the
        // version says.
        QTest::newRow("update as text") << QJsonObject{{"update", "true"}, {"version", "9"}}
                                        << "Your software is up to date." << false << false << "";
    }
    void checkerTurnsTheManualResultIntoText()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, description);
        QFETCH(bool, error);
        QFETCH(bool, updateAvailable);
        QFETCH(QString, downloadUrl);
        Notifications notifications;
        int requests = 0;
        // Source and requester are static and are set before the checker is built, so that its
        // request and its answer both stay within the test.
        UpdatesChecker::setNotificationSource(&notifications);
        UpdatesChecker::setCheckRequester([&requests] { ++requests; });
        UpdatesChecker checker;
        QSignalSpy running(&checker, &UpdatesChecker::runningChanged);
        checker.checkUpdate();
        QCOMPARE(requests, 1);
        QVERIFY(checker.running());
        QCOMPARE(checker.description(), QString("Checking for updates…"));

        // The service sends the code as text and the offer as a truth value; the others show how
        // the screens cope with what it does not send.
        const bool unlikeTheCore =
            QStringList{"update with a number code", "update as text"}.contains(QTest::currentDataTag());
        // Other events leave it waiting; the core tells of an update only when there is one.
        notification_(notifications, "alert_update", "alert", data,
                      unlikeTheCore || data.value("update") != QJsonValue(true));
        // Right name but wrong type, as the event before had the right type but the wrong name.
        // Neither may end the check.
        notification_(notifications, "alert_update_manual", "master", data);
        QVERIFY(checker.running());

        notification_(notifications, "alert_update_manual", "alert", data, unlikeTheCore);
        QVERIFY(!checker.running());
        // Once to running and once back.
        QCOMPARE(running.size(), 2);
        QCOMPARE(checker.description(), description);
        QCOMPARE(checker.error(), error);
        QCOMPARE(checker.updateAvailable(), updateAvailable);
        QCOMPARE(checker.getDownloadUrl(), downloadUrl);
        if (updateAvailable) {
            QCOMPARE(checker.getChecksum(), QString("ab12"));
            QCOMPARE(checker.data(), data);
        }

        // One result per check: a later event changes nothing.
        notification_(notifications, "alert_update_manual", "alert",
                      error ? CoreUpdate::answer({}) : CoreUpdate::failed({}));
        QCOMPARE(checker.description(), description);
        // Both point at locals of this test and must not outlive it.
        UpdatesChecker::setCheckRequester(nullptr);
        UpdatesChecker::setNotificationSource(nullptr);
    }

    void installRunsOnlyAVerifiedSetup()
    {
        const QByteArray signature = key.sign(setup);
        serve(setup, signature);
        FakeHttpServer::shared().clearEvents();
        Launch launch;
        // The digest is given in upper case although the hash is computed in lower case, so the
        // comparison must not heed case.
        InstallUpdateDialog dialog(setupUrl(), sha256Hex(setup).toUpper());
        installInto(dialog, launch);
        QVERIFY(InstallUpdateDialog::isOpen());
        QVERIFY(!ok(dialog)->isEnabled());
        // Covers both downloads, the set-up and its signature.
        QTRY_VERIFY_WITH_TIMEOUT(ok(dialog)->isEnabled(), 15000);
        QCOMPARE(ok(dialog)->text(), QString("Install"));
        QCOMPARE(dialog.findChild<QLabel*>("msglabel")->text(), QString("Download Complete."));
        QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->value(), 100);
        QCOMPARE(InstallUpdateDialog::setupPath(), temp.filePath("kelvra_setup.exe"));
        // The size on disk shows that the file is complete and has been written out before the
        // button is enabled.
        QCOMPARE(QFile(InstallUpdateDialog::setupPath()).size(), qint64(setup.size()));

        QSignalSpy finished(&dialog, &QDialog::finished);
        ok(dialog)->click();
        // The path comes first because the recorder puts the program in front of its arguments.
        QCOMPARE(launch.started, (QStringList{InstallUpdateDialog::setupPath(), "/i", "/passive", "AUTOSTART=1"}));
        QCOMPARE(launch.quits, 1);
        QCOMPARE(finished.size(), 1);
        // A downloaded file is not executable by itself, so the dialog has to set that permission
        // before the start.
        QVERIFY(QFileInfo(InstallUpdateDialog::setupPath()).isExecutable());
    }

    void aSetupThatFailsACheckIsRefusedAndRetryDownloadsAgain_data()
    {
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<bool>("rightKey");
        // Each row breaks one check only. Here the signature is right and the digest belongs to
        // other bytes.
        QTest::newRow("other digest") << sha256Hex("another program") << true;
        // A true digest of the file, but of the wrong kind: only SHA-256 is accepted.
        QTest::newRow("MD5 of the file") << QString::fromLatin1(
                                                QCryptographicHash::hash(setup, QCryptographicHash::Md5).toHex())
                                         << true;
        // The digest matches, so only the signature can cause the refusal.
        QTest::newRow("other signer") << sha256Hex(setup) << false;
    }
    void aSetupThatFailsACheckIsRefusedAndRetryDownloadsAgain()
    {
        QFETCH(QString, checksum);
        QFETCH(bool, rightKey);
        serve(setup, (rightKey ? key : otherKey).sign(setup));
        FakeHttpServer::shared().clearEvents();
        Launch launch;
        InstallUpdateDialog dialog(setupUrl(), checksum);
        installInto(dialog, launch);
        // The button is enabled although the file is bad: the checks run on the click and not
        // after the download.
        QTRY_VERIFY_WITH_TIMEOUT(ok(dialog)->isEnabled(), 15000);
        QSignalSpy finished(&dialog, &QDialog::finished);
        ok(dialog)->click();
        QVERIFY(launch.started.isEmpty());
        QCOMPARE(launch.quits, 0);
        QCOMPARE(finished.size(), 0);
        // isHidden and not isVisible, because the dialog is never shown and its children would not
        // count as visible either way.
        QVERIFY(!errorLabel(dialog)->isHidden());
        QCOMPARE(errorLabel(dialog)->text(),
                 QString("Setup file is corrupted. Please obtain a new copy of the program."));
        QCOMPARE(ok(dialog)->text(), QString("Retry"));
        // One request for the set-up and one for its signature.
        QCOMPARE(requestsTo("/canned/setup/"), 2);

        ok(dialog)->click();
        QVERIFY(errorLabel(dialog)->isHidden());
        QVERIFY(!ok(dialog)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ok(dialog)->isEnabled(), 15000);
        QCOMPARE(ok(dialog)->text(), QString("Install"));
        // The retry fetched both files again, 2 + 2, instead of checking the refused ones once
        // more.
        QCOMPARE(requestsTo("/canned/setup/"), 4);
    }

    void aMissingSignatureIsADownloadError()
    {
        serve(setup, {}, false);
        InstallUpdateDialog dialog(setupUrl(), sha256Hex(setup));
        // The set-up itself arrives; the missing signature alone makes the download fail, before
        // there is anything to install. Hence no installInto here.
        QTRY_VERIFY_WITH_TIMEOUT(!errorLabel(dialog)->isHidden(), 15000);
        QCOMPARE(errorLabel(dialog)->text(), QString("No Internet Connection"));
        QCOMPARE(ok(dialog)->text(), QString("Retry"));
        QVERIFY(ok(dialog)->isEnabled());
    }

    void closingTheDialogCancelsTheDownload()
    {
        // Clears out what earlier tests downloaded, so that a file found in the folder can only
        // come from this transfer.
        QDir(temp.path()).removeRecursively();
        QDir().mkpath(temp.path());
        const QString slow =
            QString::fromStdString(FakeHttpServer::shared().url("http", "/drip?bytes=400&interval=0.02"));
        {
            // The digest does not matter, as the dialog is closed before any check.
            InstallUpdateDialog dialog(slow, "00");
            // Some progress proves that the transfer is running, so there is a partial file to
            // remove.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QProgressBar*>("progressBar")->value() > 0, 15000);
            QVERIFY(!QDir(temp.path()).isEmpty());
            dialog.reject();
        }
        QVERIFY(!InstallUpdateDialog::isOpen());
        // The aborted transfer removes its partial file long before the drip would end.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot), 4000);
        QVERIFY(!QFile::exists(InstallUpdateDialog::setupPath()));
    }

    void theBuildWithoutASigningKeyAcceptsNoSetup()
    {
        const QString path = temp.filePath("signed.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(setup);
        file.close();
        // The signature is looked for beside the set-up, under the same name with ".sig" added.
        QFile sig(path + ".sig");
        QVERIFY(sig.open(QIODevice::WriteOnly));
        sig.write(key.sign(setup));
        // Closing writes out the buffered bytes; the check opens both files by their path.
        sig.close();
        QVERIFY(verifySetupSignature(path, key.publicKey()));
        // The same file and signature with another key, to show that the acceptance above depends
        // on the key.
        QVERIFY(!verifySetupSignature(path, otherKey.publicKey()));
        QCOMPARE(setupSigningKey().isEmpty(), QByteArray(KELVRA_SETUP_SIGNING_KEY).isEmpty());
        // Called without a key, the check uses the one built into the program. With none built in,
        // even a properly signed file must be refused.
        if (setupSigningKey().isEmpty())
            QVERIFY(!verifySetupSignature(path));
    }

private:
    // As the core publishes it, recorded to be held against the real core's events.
    static void notification_(Notifications& n, const QString& name, const QString& type, const QJsonObject& data,
                              bool deliberate = false)
    {
        // `deliberate` marks events that are known to differ from what the core sends, so the
        // record can tell them from the others.
        ScriptedReplyLog::recordEvent(
            "UpdateNotifications", name, type, data, false, [](const std::string&) { return nullptr; }, deliberate);
        emit n.notification(name, type, data, "primary");
    }
};

// The dialog is made of widgets, so the test needs a full QApplication.
QTEST_MAIN(UpdateInstallTest)
#include "tst_UpdateInstall.moc"
