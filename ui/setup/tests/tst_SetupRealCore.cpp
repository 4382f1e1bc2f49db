/*
 * Runs the set-up handlers against a started core and a local Apache, with no window involved. Qt
 * Test calls the slots in the order they are declared, and they build on each other: the wizard
 * makes the primary vault, the WebDAV slot adds an attachment and uploads both, and the restores
 * read that upload back. In the main test, a slot that turns sync on turns it off again before it
 * ends. The executable plays two parts: main() runs either the main test or, in a child process,
 * the restore into an empty data folder.
 */
#include "RealCoreFixture.h"

#include "setup/restore/RestoreHandler.h"
#include "setup/signin/CertificateFingerprint.h"
#include "setup/sync/SyncHandler.h"
#include "setup/wizard/NewVaultCreator.h"

#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Icon.h"
#include "records/Item.h"
#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/Clock.h"
#include "utils/SecureString.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <cstring>

namespace {

// Does two jobs: its presence makes main() run the child's test, and its value is the WebDAV
// address the child restores from.
constexpr const char* kRestoreFrom = "KELVRA_TEST_RESTORE_FROM";
const QString kPassword = "correct horse battery";
const std::string kAttachment = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61";

QJsonObject validateRestore(RealCore& core, const QString& path, const QString& password, const QString& name)
{
    CommandProcessorUI::Secret secret = std::make_unique<Kelvra::SecureString>(password.toStdString().c_str());
    return core.bridge->sendCommandWithSecret(
        {{"type", "master"},
         {"action", "validate_restore_vault"},
         {"data", QJsonObject{{"path", path}, {"vault_name", name}, {"save_mp_as_item", false}}}},
        secret);
}

// A file that cannot be opened reads as empty, just like an empty one, so the caller waits for the
// fetched file to exist before it compares contents.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The first run against the program's own core: a new vault through the wizard, its sync to
// WebDAV on a local Apache, and (in a second process with its own data folder) the restore of
// that vault from the same account.
class SetupRealCoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Served by Apache. Both folders are declared before core and apache, and members are
    // destroyed in reverse order, so the server and the core go first and their folders are
    // removed last.
    QTemporaryDir davDir;
    RealCore core;
    Apache apache;

    // Makes one sign-in attempt and waits for its answer. True means only that an answer came
    // within 30 seconds; whether the sign-in worked is read from result, where element 0 is the
    // sign-in record and element 1 the error text, empty on success. On a timeout result keeps its
    // former content.
    bool webdavSignIn(SyncHandler& sync, const QString& url, const QString& password, QList<QVariant>& result,
                      bool bypass = false, const QString& keyPin = QString())
    {
        SecureInput secret;
        typeSecret(secret, password);
        QSignalSpy outcome(&sync, &SyncHandler::webdavAuthResult);
        sync.setRemoteID(9);
        sync.setupWebdavSync(url, "u", &secret, bypass, keyPin);
        // wait() counts only signals that arrive while it runs, so this relies on the handler
        // answering from the event loop and not inside setupWebdavSync().
        if (!outcome.wait(30000))
            return false;
        result = outcome.first();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start(root.path() + "/"));
        QVERIFY(apache.start(davDir.path()));
    }

    void wizardCreatesThePrimaryVault()
    {
        NewVaultCreator wizard;
        SecureInput password, confirmation;
        wizard.setNewPassword(&password);
        wizard.setConfirmPassword(&confirmation);
        typeSecret(password, kPassword);
        QVERIFY(wizard.passwordStrength() >= 0);
        wizard.step();
        typeSecret(confirmation, kPassword + "!");
        wizard.done(false);
        QCOMPARE(wizard.error(), QString("Your password and confirmation password do not match."));
        QString field = kPassword;
        // The confirmation held the password plus "!" until now. After this call it has to match,
        // since the next done() is expected to succeed.
        confirmation.append(field, field.size(), true);
        QSignalSpy finished(&wizard, &NewVaultCreator::createProcessFinished);
        wizard.done(false);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(QFile::exists(root.path() + "/Vaults/primary/vault.kelvradb"));
        // The lambda is called on the spot. If the file is missing, it returns no bytes, the
        // document is null, the name comes out empty and the comparison below fails.
        const QJsonObject meta = QJsonDocument::fromJson([&] {
                                     QFile file(root.path() + "/Vaults/primary/vault.json");
                                     file.open(QIODevice::ReadOnly);
                                     return file.readAll();
                                 }())
                                     .object();
        QCOMPARE(meta.value("vault_name").toString(), QString("Primary"));
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);
        QVERIFY(core.master("get_all_vaults").value("success").toBool());
    }

    void webdavSignInFailures()
    {
        SyncHandler sync;
        QList<QVariant> result;
        QVERIFY(webdavSignIn(sync, apache.url(), "wrong", result));
        QCOMPARE(result.at(1).toString(),
                 QString("Could not connect to specified WebDAV folder. Check your username and password."));
        // Nothing listens on port 1 of the loopback address.
        QVERIFY(webdavSignIn(sync, "http://127.0.0.1:1/dav/", "p", result));
        QVERIFY(!result.at(1).toString().isEmpty());
        QVERIFY(!sync.isSyncEnabled());
    }

    void webdavSyncUploadsTheVault()
    {
        {
            // An attachment kept in a file of its own, which goes up beside the vault.
            auto vault = Kelvra::VaultManager::instance().getPrimaryVault();
            QVERIFY(vault);
            const int64_t now = Kelvra::currentTimeSeconds();
            const std::string item = "11111111-1111-4111-8111-111111111111";
            QVERIFY(vault->addItem(std::make_unique<Kelvra::Item>(item, "primary", now, now, now, "Scans", "",
                                                                  Kelvra::makeSecureString("a note"), Kelvra::Icon(), 0,
                                                                  0, 0, 1, "login", "login.default", 0, 0, 0)));
            // Held while the attachment is added and released at the end of the block, before the
            // sync below is set up.
            auto lock = vault->lock();
            const std::string content(4096, 'k');
            Kelvra::SecureMemory::ByteArray data(static_cast<int32_t>(content.size()), false);
            std::memcpy(data.data, content.data(), content.size());
            Kelvra::Attachment record(kAttachment, item, "scan.pdf", static_cast<int32_t>(content.size()),
                                      "application/pdf", now, now, 0, 1, Kelvra::Attachment::InFile);
            QVERIFY(vault->attachmentManager()->addAttachment(record, &data));
        }
        SyncHandler sync;
        QList<QVariant> result;
        QVERIFY(webdavSignIn(sync, apache.url(), "p", result));
        QCOMPARE(result.at(1).toString(), QString());
        // Looks for the password together with its JSON quotes. The bare letter would turn up in a
        // harmless record too, as in the "http" of the address, while the quoted form matches only
        // a whole string.
        QVERIFY2(!result.first().toString().contains("\"p\""), "the password reached the screens");
        sync.setUserInfo(result.first().toString());
        QCOMPARE(sync.userDisplayInfo(), "u (" + apache.url() + ")");
        QVERIFY(sync.setupSync(result.first().toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!sync.lastSyncAttempt().isEmpty(), 60000);
        QVERIFY(!sync.isError());
        QVERIFY(QFile::exists(apache.folder() + "Kelvra/vault.kelvradbsync"));
        QVERIFY(QFile::exists(apache.folder() + "Kelvra/" + QString::fromStdString(kAttachment) + ".kelvraattach"));
        sync.getCurrentSyncStatus();
        QCOMPARE(sync.remoteID(), 9);
        QVERIFY(sync.isSyncEnabled());
        // Leaves sync off for the slots that follow. The uploaded files have to stay on the
        // server, because the next slot and the child process both restore from them.
        QVERIFY(core.bridge->disableSync("primary", false));
    }

    // "Done" with sync off: the restore itself fetches the attachment files of the vault it brought.
    void restoreWithSyncOffFetchesTheAttachments()
    {
        // The order of calls matters: the service ID, the sign-in, then its record into
        // startRestoreWebDAV(). Once the vault is in restoreDirPath(), the second signal asks for
        // its password. The accepted reply goes to handleAuthResult(), and the attachments are
        // fetched after that.
        RestoreHandler restore;
        restore.setRemoteID(9);
        QSignalSpy signedIn(&restore, &RestoreHandler::webdavAuthResult);
        QSignalSpy unlockAsked(&restore, &RestoreHandler::startAuthencator);
        SecureInput password;
        typeSecret(password, "p");
        restore.restoreFromWebdav(apache.url(), "u", &password, false);
        QVERIFY(signedIn.wait(30000));
        restore.startRestoreWebDAV(signedIn.first().first().toString());
        QVERIFY(unlockAsked.wait(60000));
        // This core already has the vault as "Primary", so the restored copy gets another name.
        // The password is the one the vault was made with, not the account's "p".
        const QJsonObject accepted = validateRestore(core, restore.restoreDirPath(), kPassword, "Restored");
        QVERIFY2(accepted.value("success").toBool(), QJsonDocument(accepted).toJson().constData());
        QCOMPARE(accepted.value("attachments").toArray(), QJsonArray{QString::fromStdString(kAttachment)});
        restore.handleAuthResult(accepted);
        restore.fetchAttachments();
        const QString name = QString::fromStdString(kAttachment) + ".kelvraattach";
        const QString fetched = accepted.value("path").toString() + name;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fetched), 30000);
        // The file may exist before its content is complete, so the bytes are polled for as well.
        // They have to equal the primary vault's own attachment file.
        QTRY_COMPARE_WITH_TIMEOUT(contentOf(fetched), contentOf(root.path() + "/Vaults/primary/" + name), 10000);
    }

    // A vault synced as the local network's host is what the core reports to the other devices.
    void localNetworkCommands()
    {
        const auto wifi = [this](const char* action) {
            return core.bridge->sendCommand(
                {{"type", "wifisyncserver_type"}, {"action", action}, {"data", QJsonObject()}});
        };
        // isNull() is true for a JSON null but not for a missing key, which reads as undefined.
        // With no vault synced this way, the reply must therefore contain vaultList, set to null.
        QVERIFY(wifi("server_synced_vaults").value("vaultList").isNull());
        QTemporaryDir folder;
        const QJsonObject enabled = core.bridge->sendCloudCommand(
            {{"type", "sync"},
             {"action", "enable_sync"},
             {"data", QJsonObject{{"vault_uuid", "primary"},
                                  {"cloud_id", 10},
                                  {"userinfo", QJsonObject{{"auth_result_url", folder.path()}, {"cloud_id", 10}}}}}});
        QVERIFY2(enabled.value("success").toBool(), QJsonDocument(enabled).toJson().constData());
        const QJsonArray listed = wifi("server_synced_vaults").value("vaultList").toArray();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().toObject().value("name").toString(), QString("Primary"));
        QVERIFY(listed.first().toObject().value("icon").toString().startsWith("image://customicon/"));
        QCOMPARE(wifi("num_of_server_synced_vaults").value("numVaults").toInt(), 1);
        QVERIFY(wifi("client_synced_vaults_user_info").value("userInfoList").isNull());
        QVERIFY(core.bridge->disableSync("primary", false));
    }

    // A second data folder restores the vault from the account, as a first start would.
    void secondDataFolderRestores()
    {
        // Starts this same executable without arguments, so all of the child's slots run. The
        // child inherits the environment plus the variable that main() checks. The vault must
        // already be on the server by now.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kRestoreFrom, apache.url());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(150000));
        const QByteArray output = child.readAll();
        // QTest::qExec() returns the number of failed tests, so 0 means that none failed.
        // Otherwise the child's log, with both channels merged, becomes the failure message.
        QVERIFY2(child.exitCode() == 0, output.constData());
    }

    // Stands among the slots but is not run as a test, since Qt Test calls only slots that take no
    // parameters and return nothing. A timeout gives an empty string, which fails the caller's
    // "sha256//" check.
    static QString keyPinOf(const QString& url)
    {
        CertificateFingerprint probe;
        probe.setAddress(url);
        if (!QTest::qWaitFor([&] { return !probe.busy(); }, 10000))
            return QString();
        return probe.keyPin();
    }

    // A server with a self-signed certificate is reached only without the chain check, and then
    // only while it shows the key the user was shown.
    void selfSignedServerIsHeldToTheKeyShown()
    {
        QTemporaryDir dir, otherDir;
        Apache server, other;
        QVERIFY(server.start(dir.path(), true));
        QVERIFY(other.start(otherDir.path(), true));
        QVERIFY(server.url().startsWith("https://"));
        const QString pin = keyPinOf(server.url());
        const QString otherPin = keyPinOf(other.url());
        QVERIFY2(pin.startsWith("sha256//"), qPrintable(pin));
        // If the two pins were equal, the attempt with the wrong pin below would in fact use the
        // right one.
        QVERIFY(otherPin.startsWith("sha256//") && otherPin != pin);

        SyncHandler sync;
        QList<QVariant> result;
        // Four attempts follow with the right user name and password, so only the certificate
        // decides: no bypass, bypass with the other server's pin, bypass without a pin, and bypass
        // with the right pin. The first three have to give an error text, the last one none.
        QVERIFY(webdavSignIn(sync, server.url(), "p", result, false));
        QVERIFY2(!result.at(1).toString().isEmpty(), "a self-signed certificate passed the chain check");
        QVERIFY(webdavSignIn(sync, server.url(), "p", result, true, otherPin));
        QVERIFY2(!result.at(1).toString().isEmpty(), "another certificate's key was accepted");
        QVERIFY(webdavSignIn(sync, server.url(), "p", result, true));
        QVERIFY2(!result.at(1).toString().isEmpty(), "the chain check was skipped without a pin");

        QVERIFY(webdavSignIn(sync, server.url(), "p", result, true, pin));
        QCOMPARE(result.at(1).toString(), QString());
        // The sign-in record keeps the pin: the sync that follows reaches the same server.
        QVERIFY(sync.setupSync(result.first().toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!sync.lastSyncAttempt().isEmpty(), 60000);
        QVERIFY(!sync.isError());
        QVERIFY(QFile::exists(server.folder() + "Kelvra/vault.kelvradbsync"));
        QVERIFY(core.bridge->disableSync("primary", false));
    }
};

// The second process: a fresh data folder and the restore from the account given.
class RestoreChildTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    RealCore core;

    // Unlike validateRestore(), this names the vault "Primary", which is still free in the child's
    // new data folder.
    QJsonObject validate(const QString& path, const QString& password)
    {
        CommandProcessorUI::Secret secret = std::make_unique<Kelvra::SecureString>(password.toStdString().c_str());
        return core.bridge->sendCommandWithSecret(
            {{"type", "master"},
             {"action", "validate_restore_vault"},
             {"data", QJsonObject{{"path", path}, {"vault_name", "Primary"}, {"save_mp_as_item", false}}}},
            secret);
    }

private slots:
    void initTestCase() { QVERIFY(core.start(root.path() + "/")); }

    void networkFailureIsShown()
    {
        RestoreHandler restore;
        restore.setRemoteID(9);
        // Skips the sign-in by building its record by hand, with the address and password under
        // auth_info. Nothing answers at that address, so the failure comes from the download step
        // and not from a sign-in.
        restore.startRestoreWebDAV(
            QJsonDocument(QJsonObject{
                              {"result", true},
                              {"cloud_id", 9},
                              {"auth_info",
                               QJsonObject{{"url", "http://127.0.0.1:1/dav/"}, {"username", "u"}, {"password", "p"}}},
                          })
                .toJson());
        QTRY_VERIFY_WITH_TIMEOUT(restore.isError(), 30000);
        QCOMPARE(restore.currentStatus(), QString("Please check your internet connection or try again later."));
    }

    // A browser sign-in at the fake Dropbox: a made-up redirect is not taken, the one with the
    // state of this sign-in is; the empty account then shows that it holds no vault.
    void dropboxSignInOfTheRestore()
    {
        ScriptServer dropbox;
        QVERIFY(dropbox.start("cloud_fakes.py", {}));
        const std::string origin = dropbox.origin().toStdString();
        // All three hosts point to the fake server's origin, so the sign-in and the search for a
        // vault stay on this machine.
        Kelvra::CloudServiceSettings::setDropboxHosts({origin, origin, origin});
        Kelvra::CloudServiceSettings::setBuiltInClient(Kelvra::RemoteDropbox,
                                                       {"kelvra-client", "kelvra-secret", "kelvraauth://oauth"});
        QStringList opened;
        setupServices().openUrl = [&opened](const QString& url) {
            opened << url;
            return true;
        };
        RestoreHandler restore;
        restore.setRemoteID(2);
        restore.startRestore();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 30000);
        const QString state = QUrlQuery(QUrl(opened.first()).query()).queryItemValue("state");
        QVERIFY(!state.isEmpty());
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=good-code&state=made-up");
        // Nothing signals that a redirect was ignored. The test therefore lets the event loop run
        // for 200 ms and then checks that the restore still runs and shows no status.
        QTest::qWait(200);
        QVERIFY(restore.running());
        QVERIFY(restore.currentStatus().isEmpty());
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=good-code&state=" + state);
        QTRY_VERIFY_WITH_TIMEOUT(restore.isError(), 30000);
        QCOMPARE(restore.currentStatus(),
                 QString("Sorry, we could not find any previous Kelvra 6 data on this account."));
        // Tells an account without a vault from other failures, such as the network error above,
        // which set isError() as well.
        QVERIFY(restore.noDbError());
    }

    void restoreFromTheAccount()
    {
        const QString url = qEnvironmentVariable(kRestoreFrom);
        RestoreHandler restore;
        restore.setRemoteID(9);
        QSignalSpy signedIn(&restore, &RestoreHandler::webdavAuthResult);
        QSignalSpy unlockAsked(&restore, &RestoreHandler::startAuthencator);
        QSignalSpy finished(&restore, &RestoreHandler::restoreFinished);
        SecureInput password;
        typeSecret(password, "p");
        restore.restoreFromWebdav(url, "u", &password, false);
        QVERIFY(signedIn.wait(30000));
        QCOMPARE(signedIn.first().at(1).toString(), QString());
        restore.startRestoreWebDAV(signedIn.first().first().toString());
        QVERIFY(unlockAsked.wait(60000));
        QCOMPARE(unlockAsked.first().first().toString(), QString("Primary"));
        QVERIFY(restore.running());

        // A refused password must leave the downloaded vault in place, because the second
        // validation reads the same folder.
        const QJsonObject refused = validate(restore.restoreDirPath(), "wrong horse");
        QVERIFY(!refused.value("success").toBool());
        const QJsonObject accepted = validate(restore.restoreDirPath(), kPassword);
        QVERIFY2(accepted.value("success").toBool(), QJsonDocument(accepted).toJson().constData());
        restore.handleAuthResult(accepted);
        // There is no wait here: restoreFinished has to be emitted before handleAuthResult()
        // returns.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);

        // Takes no account details, so it has to work with those of the sign-in above. The
        // SyncHandler below is new and was never told an ID, so the 9 it reports comes from the
        // core's sync status.
        restore.enableSyncWithLastInfo();
        SyncHandler sync;
        sync.getCurrentSyncStatus();
        QCOMPARE(sync.remoteID(), 9);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // argc and argv reach both tests, so a single slot can be named on the command line. Most
    // slots of the main test still need the vault that the wizard's slot makes.
    if (qEnvironmentVariableIsSet(kRestoreFrom)) {
        RestoreChildTest child;
        return QTest::qExec(&child, argc, argv);
    }
    SetupRealCoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SetupRealCore.moc"
