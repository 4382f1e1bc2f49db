// Biometric unlock through the platform bridge library, whose authenticator
// answers as the test's consent file says (approve, deny or cancel), over the
// scripted core; the protected key with the bridge's hello helper and the real
// core is in tst_BiometricRealCore.cpp.
#include "AuthFixture.h"
#include "CoreRefusal.h"
#include "CoreVault.h"

#include "unlock/auth/BiometericAuth.h"
#include "unlock/auth/HelloKey.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/auth/MasterPasswordAuth.h"
#include "unlock/auth/TouchIdHandler.h"

#include "shell/platform/Hostbridge.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

Kelvra::SecureString secure(const char* text) { return Kelvra::SecureString(text); }

// Gives the command keys in the order they were recorded, so a test can compare the whole sequence
// and notice an extra or repeated command.
QStringList sentCommands(FakeCore& core)
{
    QStringList sent;
    for (const auto& c : core.commands())
        sent << c.key();
    return sent;
}

} // namespace

// Follows a prompt from the standby button to its end: activateStandby() starts it, the bridge
// reports through windowsHelloResult, and BiometericAuth then either unlocks or hands the screen
// back to the master password. Some tests let the platform library answer, others emit the signal
// themselves to choose its text, key data and moment. The results are read from the commands sent
// to the core, the manager's current and standby authenticators, and the sounds recorded by the
// fixture.
class BiometricTest : public QObject {
    Q_OBJECT
    QTemporaryDir xdg;
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<Hostbridge> hostbridge;
    std::unique_ptr<LoginAuthManager> manager;
    // The test never deletes this pointer. It belongs with the manager it was built for, so it
    // must not be used after manager.reset() until init() sets it again.
    BiometericAuth* bio = nullptr;

    // Replaces the whole consent file, so nothing of an earlier provider or answer remains. A
    // failed QVERIFY in here leaves only this helper: the calling test is marked as failed but
    // goes on.
    void writeConsent(const QString& settings)
    {
        const QString folder = xdg.filePath("config/io.kelvra.Kelvra");
        QDir().mkpath(folder);
        QFile file(folder + "/consent.conf");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(settings.toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    void setConsent(const QString& answer) { writeConsent(QString("provider=scripted\nanswer=%1\n").arg(answer)); }

    // Switches the setting on the way a stored value arrives, by a reload, so no write to the core
    // is needed.
    void enableBiometrics()
    {
        f->fake.core->reply("settings/get_security_settings", storedSettings({{"SP_TOUCH_ID_ENABLED", "1"}}));
        f->secure->refresh();
    }

    // Locks and starts the prompt from the standby button, as the unlock page does.
    void lockAndPrompt()
    {
        manager->lock();
        QVERIFY(manager->isStandByBioAuth());
        // Drops what the lock sent, so that the commands recorded from here on come from the
        // prompt.
        f->fake.core->clear();
        manager->activateStandby();
        QCOMPARE(manager->authenticator(), bio);
    }

private slots:
    void initTestCase()
    {
        for (const char* name : {"config", "data", "cache", "runtime"})
            QVERIFY(QDir().mkpath(xdg.filePath(name)));
        // The XDG rules want the runtime folder to be accessible to its owner only.
        QFile::setPermissions(xdg.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // These must be set before init() builds the first Hostbridge, so that the library looks
        // in the temporary folders and not in the user's own.
        qputenv("XDG_CONFIG_HOME", xdg.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", xdg.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", xdg.filePath("cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", xdg.filePath("runtime").toUtf8());
        setConsent("approve");
    }

    void init()
    {
        f = std::make_unique<AuthFixture>();
        hostbridge = std::make_unique<Hostbridge>(KELVRA_BRIDGE_DIR);
        QVERIFY(hostbridge->isInitialized());
        // The fixture passes the bridge's real answer on, and it has to do so before
        // BiometericAuth is built. The consent file must already exist here: initTestCase() writes
        // it for the first test and cleanup() for each later one.
        f->biometricAvailable = hostbridge->isWindowsHelloSupported();
        QVERIFY(f->biometricAvailable);
        manager = std::make_unique<LoginAuthManager>(f->services);
        bio = new BiometericAuth(f->services, hostbridge.get(), manager.get());
        manager->setBiometricAuth(bio);
        enableBiometrics();
    }
    void cleanup()
    {
        // The manager goes first, as it works with the bridge and the fixture's services.
        manager.reset();
        hostbridge.reset();
        f.reset();
        // The file outlives the test, and some tests leave a denial, a command or no file at all
        // behind.
        setConsent("approve");
    }

    void withoutThePlatformAuthenticatorNothingIsOffered()
    {
        f->biometricAvailable = false;
        BiometericAuth plain(f->services, hostbridge.get());
        QCOMPARE(plain.handler(), nullptr);
        QCOMPARE(plain.prompt(), QString("Authenticate using Biometrics"));
        QCOMPARE(plain.qmlUiPath(), QString());
        plain.activate();
        QVERIFY(!plain.running());
        // This one was built while the authenticator was available, and it keeps its page and text
        // although the flag is off now.
        QCOMPARE(bio->qmlUiPath(), QString("Hello.qml"));
        QCOMPARE(bio->prompt(), QString("Unlock using Windows Hello"));
    }

    // Consent mode: what each answer of the platform's prompt sends and where
    // the unlock screen goes next.
    void consentAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("standby");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QList<bool>>("sounds");
        // After an approval there is no current authenticator, which the test reads as an empty
        // path. The vaults were left open by the lock, so a single unlock_opened is enough.
        QTest::newRow("approved") << "approve" << QStringList{"master/unlock_opened"} << ""
                                  << "" << true << QList<bool>{true};
        // A cancel sends nothing and makes no sound: the vaults stay as they were and the prompt
        // waits on standby for another try. A denial, in the next row, takes the standby away.
        QTest::newRow("cancelled") << "cancel" << QStringList{} << "MasterPassword.qml"
                                   << "HelloStandby.qml" << false << QList<bool>{};
        // The error closes the vaults, and the master password's own lock closes them again.
        QTest::newRow("denied") << "deny" << QStringList{"master/lock_closed", "master/lock_closed"}
                                << "MasterPassword.qml"
                                << "" << false << QList<bool>{false};
    }
    void consentAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, commands);
        QFETCH(QString, current);
        QFETCH(QString, standby);
        QFETCH(bool, unlocked);
        QFETCH(QList<bool>, sounds);
        // The lock left the vaults open for the consent prompt.
        manager->lock();
        QCOMPARE(f->fake.core->commands("master/lock_opened").size(), 1);
        setConsent(answer);
        // Made after the lock above, so it counts only what the answer causes: one signal for an
        // approval, none while the screen stays.
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        f->fake.core->clear();
        manager->activateStandby();
        QVERIFY(bio->running());
        QVERIFY(hostbridge->windowsHelloActive());
        // The answer arrives through the event loop, which this wait keeps running. Until then
        // both the authenticator and the bridge must report an open prompt, as checked just
        // before.
        QTRY_VERIFY(!bio->running());
        QVERIFY(!hostbridge->windowsHelloActive());
        QCOMPARE(sentCommands(*f->fake.core), commands);
        QCOMPARE(locked.count(), unlocked ? 1 : 0);
        QCOMPARE(manager->authenticator() ? manager->authenticator()->qmlUiPath() : QString(), current);
        QCOMPARE(manager->standbyPath(), standby);
        QCOMPARE(f->sounds, sounds);
    }

    // A prompt's answer that comes after the user unlocked another way, or
    // that nobody asked for, changes nothing.
    void onlyTheCurrentPromptsResultActs()
    {
        setConsent("deny");
        lockAndPrompt();
        // The user turns to the master password while the prompt is still open.
        manager->activateStandby();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QVERIFY(!bio->promptPending());
        QVERIFY(!bio->running());
        // Turning to the master password may send commands of its own. They are dropped here, so
        // that anything found below must come from a late answer.
        f->fake.core->clear();
        // The library's late answer, and answers that nobody asked for.
        QTest::qWait(300);
        // One refusal and one approval: the first must not close the vaults or sound an error, the
        // second must not unlock.
        emit hostbridge->windowsHelloResult("Result_Error", QString());
        emit hostbridge->windowsHelloResult("Result_Unlocked", QString());
        QCOMPARE(sentCommands(*f->fake.core), QStringList());
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QVERIFY(f->sounds.isEmpty());
    }

    // The user leaves a prompt and starts another before the first one has
    // answered: the first prompt's approval must not unlock for the second,
    // whose own refusal decides.
    void aLateAnswerOfAnEarlierPromptDoesNotActForANewerOne()
    {
        const QString second = xdg.filePath("second-prompt");
        // A mark left in place would send the first prompt down the refusing branch.
        QFile::remove(second);
        // The same command serves both prompts. Without the mark it sleeps 0.6 s and ends with 0,
        // an approval; with the mark it sleeps 1.2 s and ends with 3, a refusal. The second prompt
        // starts at about 0.25 s and ends at about 1.45 s, so the first one's approval at about
        // 0.6 s falls while the second is still waiting.
        writeConsent(
            QString("provider=command\ncommand=/bin/sh -c \"if [ -e %1 ]; then sleep 1.2; exit 3; fi; sleep 0.6\"\n")
                .arg(second));
        lockAndPrompt();
        // The first prompt's program has looked for the mark before it is made.
        QTest::qWait(250);
        QFile mark(second);
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        manager->activateStandby();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        lockAndPrompt();
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        QTRY_VERIFY_WITH_TIMEOUT(!bio->running(), 5000);
        QCOMPARE(f->fake.core->commands("master/unlock_opened").size(), 0);
        QCOMPARE(locked.count(), 0);
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        // Exactly one error sound, from the second prompt. Had the first approval been taken, a
        // true would stand here.
        QCOMPARE(f->sounds, QList<bool>{false});
        QVERIFY(!hostbridge->windowsHelloActive());
    }

    void resultTextsAreComparedExactly()
    {
        TouchIdHandler handler(hostbridge.get(), f->preferences.get());
        QSignalSpy results(&handler, &TouchIdHandler::authenticateResult);
        // Set by hand because no prompt runs: the check after the loop then shows that even an
        // unknown text ends the active state, while no result is passed on.
        hostbridge->setWindowsHelloActive(true);
        for (const char* text : {"result_unlocked", "Result_Unlocked ", "", "Unlocked"})
            emit hostbridge->windowsHelloResult(text, QString());
        QCOMPARE(results.count(), 0);
        QVERIFY(!hostbridge->windowsHelloActive());
        emit hostbridge->windowsHelloResult("Result_Unlocked", "ab12");
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(0).value<BioAuthResult>(), BioAuthUnlocked);
        QCOMPARE(results.at(0).at(1).toByteArray(), QByteArray("ab12"));
        // Nobody started a prompt: the answer belongs to none.
        QCOMPARE(results.at(0).at(2).value<quint64>(), quint64(0));
    }

    // The bridge cannot start a prompt (its authenticator is gone): the
    // screen falls back at once instead of waiting for an answer.
    void aPromptThatCannotStartFallsBack()
    {
        // The first prompt is approved normally, which shows that the setup works before the file
        // is removed.
        lockAndPrompt();
        QTRY_VERIFY(!bio->running());
        f->fake.core->clear();
        // Removed only now, since init() needs the file to find the authenticator and build the
        // prompt.
        QFile::remove(xdg.filePath("config/io.kelvra.Kelvra/consent.conf"));
        manager->lock();
        manager->activateStandby();
        QTRY_COMPARE(manager->standbyPath(), QString());
        QVERIFY(!bio->running());
        QVERIFY(!f->fake.core->commands("master/lock_closed").isEmpty());
        // Only the last sound counts, because the approved first prompt has already added a true.
        QCOMPARE(f->sounds.last(), false);
    }

    void protectedKeyModeLocksClosedAndFallsBackOnABadKey_data()
    {
        QTest::addColumn<QString>("stored");
        // A stored value is two parts with one comma between them. The first two rows break that
        // form; the third has it but was encrypted with a different hello key, so it fails only on
        // decryption.
        QTest::newRow("no comma") << "00aa11bb";
        QTest::newRow("two commas") << "00aa,11bb,22cc";
        QTest::newRow("wrong hello key") << HelloKey::encryptSecret(secure("key"), secure("other hello key"));
    }
    void protectedKeyModeLocksClosedAndFallsBackOnABadKey()
    {
        QFETCH(QString, stored);
        // A stored key changes what lock() does: the vaults are closed, not left open, because the
        // prompt can bring back the secret that opens them.
        f->preferences->setEncryptedPassword(stored);
        f->fake.core->reply("master/open_derived", coreRefusal());
        manager->lock();
        QCOMPARE(f->fake.core->commands("master/lock_closed").size(), 1);
        QCOMPARE(f->fake.core->commands("master/lock_opened").size(), 0);
        manager->activateStandby();
        f->fake.core->clear();
        // A successful prompt whose key data opens nothing.
        hostbridge->setWindowsHelloActive(true);
        emit hostbridge->windowsHelloResult("Result_Unlocked", "00112233445566778899aabbccddeeff0011");
        QTRY_COMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(manager->standbyPath(), QString());
        const auto sent = f->fake.core->commands("master/open_derived");
        // The open is still sent once, marked as carrying a secret, but the secret is empty. A bad
        // key thus ends in the core's refusal and takes the same way back to the master password.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().withSecret);
        QCOMPARE(sent.first().secret, QString());
        QCOMPARE(f->fake.core->commands("master/unlock_opened").size(), 0);
    }

    // The user leaves the prompt while the vaults open with the stored key: the
    // program stays locked, so the core closes them again.
    void aLateOpenBehindTheLockScreenIsClosedAgain()
    {
        f->preferences->setEncryptedPassword(HelloKey::encryptSecret(secure("derived"), secure("hello")));
        f->primary->setState(KelvraEnum::VaultState_Locked);
        // The scripted core reports success whatever secret comes, so the test depends on the
        // order of events and not on the key.
        f->fake.core->reply(
            "master/open_derived",
            QJsonObject{{"success", true}, {"vaults", CoreVault::rows({QJsonObject{{"vault_uuid", "primary"}}})}});
        manager->lock();
        manager->activateStandby();
        QCOMPARE(manager->authenticator(), bio);
        f->fake.core->clear();
        hostbridge->setWindowsHelloActive(true);
        emit hostbridge->windowsHelloResult("Result_Unlocked", "00112233445566778899aabbccddeeff0011");
        // Called straight after the answer, with no event loop run in between, so the user has
        // left before the core's reply can be handled.
        bio->deactivate();
        QTRY_COMPARE(f->fake.core->commands("master/open_derived").size(), 1);
        // The open cannot be called back once sent, so it is undone by one lock_closed. Without it
        // the vaults would stay open behind a locked screen.
        QTRY_COMPARE(f->fake.core->commands("master/lock_closed").size(), 1);
    }

    void turningBiometricsOffDeletesTheStoredKey()
    {
        f->preferences->setEncryptedPassword(HelloKey::encryptSecret(secure("derived"), secure("hello")));
        // Turning the setting off must remove the key as well, or the secret would stay on disk
        // for a way of unlocking that is no longer offered.
        f->secure->setBiometricEnable(false);
        QCOMPARE(f->preferences->encryptedPassword(), QString());
        manager->lock();
        QVERIFY(!manager->isStandByBioAuth());
        // With biometrics off no prompt needs open vaults, so the lock must not leave them open.
        QCOMPARE(f->fake.core->commands("master/lock_opened").size(), 0);
    }

    void aReloadTakesTheKeyOnlyWhenTheStoreSaysOff_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("keyKept");
        // A failed read says nothing about the setting. Taking it for off would destroy a key that
        // the user still needs.
        QTest::newRow("read failed") << coreRefusal("Security settings is not opened.") << true;
        QTest::newRow("still on") << QJsonObject{{"success", true},
                                                 {"value", QJsonObject{{"SP_TOUCH_ID_ENABLED", "1"}}}}
                                  << true;
        QTest::newRow("stored off") << QJsonObject{{"success", true},
                                                   {"value", QJsonObject{{"SP_TOUCH_ID_ENABLED", "0"}}}}
                                    << false;
    }

    void aReloadTakesTheKeyOnlyWhenTheStoreSaysOff()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, keyKept);
        enableBiometrics();
        const QString key = HelloKey::encryptSecret(secure("derived"), secure("hello"));
        f->preferences->setEncryptedPassword(key);
        // A successful row holds only the settings, which storedSettings() puts into the form of a
        // reply; the refusal is a full reply already and is passed on unchanged.
        if (reply.value("success").toBool())
            f->fake.core->reply("settings/get_security_settings", storedSettings(reply.value("value").toObject()));
        else
            f->fake.core->reply("settings/get_security_settings", reply);
        f->secure->refresh();
        QCOMPARE(f->preferences->encryptedPassword(), keyKept ? key : QString());
    }

    void storedValueRoundTripAndTampering()
    {
        const QString stored = HelloKey::encryptSecret(secure("0123abcd"), secure("hello key"));
        const QStringList parts = stored.split(',');
        QCOMPARE(parts.size(), 2);
        // The second part is a uuid in text form: 32 hex digits and 4 hyphens make 36 characters.
        QCOMPARE(parts.at(1).size(), 36);
        QVERIFY(QRegularExpression("^[0-9a-f]+$").match(parts.at(0)).hasMatch());
        QCOMPARE(*HelloKey::decryptSecret(stored, secure("hello key")), secure("0123abcd"));
        QString tampered = stored;
        // Always a real change that is still a hex digit: 0 becomes 1, anything else becomes 0.
        // The value therefore fails on its content and not on its form.
        tampered[0] = tampered.at(0) == '0' ? '1' : '0';
        // A failure shows as an empty secret behind a result that can still be dereferenced, so
        // callers have to test for empty.
        QVERIFY(HelloKey::decryptSecret(tampered, secure("hello key"))->empty());
        // The uuid is the additional data: another one opens nothing.
        const QString otherUuid = parts.at(0) + ",00000000-0000-4000-8000-000000000000";
        QVERIFY(HelloKey::decryptSecret(otherUuid, secure("hello key"))->empty());
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(BiometricTest)
#include "tst_Biometric.moc"
