/*
 * Tests how LoginAuthManager chooses, swaps and drops its authenticators, and how the master
 * password and PIN attempts end. Each test scripts the core's replies, refreshes the secure
 * settings so that the manager sees them, locks, makes an attempt and then compares signals,
 * sounds, messages and the commands sent. Time moves only when a test advances the fixture's
 * clock, so delays are checked to the millisecond. Master password replies arrive later through
 * the event loop and are waited for, while PIN replies are checked straight after unlock().
 */
#include "AuthFixture.h"
#include "CoreRefusal.h"
#include "CoreVault.h"

#include "unlock/auth/LoginAuthManager.h"
#include "unlock/auth/MasterPasswordAuth.h"
#include "unlock/auth/PinAuth.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kPinDigest = "7110eda4d09e062aa5e4a390b0a572ac0d2c0220"; // SHA-1 of "1234"

// Scripting this reply is not enough by itself: the tests call secure->refresh() to read it and
// then lock() to have the PIN chosen.
FakeCore::Reply pinsEnabled() { return storedSettings({{"SP_QUICK_PIN_ENABLED", "1"}}); }

} // namespace

class AuthenticatorsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<LoginAuthManager> manager;
    // Stands in for biometrics and counts how often it was locked and activated. The manager gets
    // it as a plain pointer, so the test keeps ownership.
    std::unique_ptr<ExternalAuth> hello;

private slots:
    // Qt Test runs this before every test function and every data row, so no reply, setting or
    // count carries over.
    void init()
    {
        f = std::make_unique<AuthFixture>();
        manager = std::make_unique<LoginAuthManager>(f->services);
        hello = std::make_unique<ExternalAuth>();
        manager->setBiometricAuth(hello.get());
    }
    void cleanup()
    {
        // The manager goes first, because it was given a pointer to hello and the services of the
        // fixture.
        manager.reset();
        hello.reset();
        f.reset();
    }

    void startsWithTheMasterPasswordAndNoStandby()
    {
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(manager->standbyPath(), QString());
        QCOMPARE(manager->authenticator()->qmlUiPath(), QString("MasterPassword.qml"));
    }

    // Which authenticator a lock chooses, and which lock command it sends.
    void lockChoosesTheAuthenticator_data()
    {
        // The first four columns are the situation: the two stored settings, whether a wrapped key
        // is in the preferences, and whether the device offers biometrics. The last three are the
        // expected screen, standby screen and lock command, where an empty text means none.
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("biometric");
        QTest::addColumn<bool>("storedKey");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("standby");
        QTest::addColumn<QString>("command");
        QTest::newRow("nothing quick") << false << false << false << true << "MasterPassword.qml"
                                       << ""
                                       << "master/lock_closed";
        // With the PIN current, the standby place goes to the master password, so biometrics is
        // not offered at all.
        QTest::newRow("PIN wins over biometrics") << true << true << false << true << "Pin.qml"
                                                  << "MasterPasswordStandby.qml"
                                                  << "master/lock_pin";
        // Biometrics as standby means that the lock sends no command, neither lock_pin nor
        // lock_closed.
        QTest::newRow("biometrics waits as standby") << false << true << false << true << "MasterPassword.qml"
                                                     << "HelloStandby.qml"
                                                     << "";
        // The biometric setting is "0" here; the wrapped key alone is enough to offer the standby.
        QTest::newRow("stored key allows biometrics") << false << false << true << true << "MasterPassword.qml"
                                                      << "HelloStandby.qml"
                                                      << "";
        // An enabled setting does not help without the device, and the lock ends as in the first
        // row.
        QTest::newRow("biometrics unavailable") << false << true << false << false << "MasterPassword.qml"
                                                << ""
                                                << "master/lock_closed";
    }
    void lockChoosesTheAuthenticator()
    {
        QFETCH(bool, pin);
        QFETCH(bool, biometric);
        QFETCH(bool, storedKey);
        QFETCH(bool, available);
        QFETCH(QString, current);
        QFETCH(QString, standby);
        QFETCH(QString, command);
        QJsonObject values;
        values.insert("SP_QUICK_PIN_ENABLED", pin ? "1" : "0");
        values.insert("SP_TOUCH_ID_ENABLED", biometric ? "1" : "0");
        f->fake.core->reply("settings/get_security_settings", storedSettings(values));
        f->secure->refresh();
        f->preferences->setEncryptedPassword(storedKey ? "wrapped-key" : "");
        f->biometricAvailable = available;
        // Drops the commands the setup has sent, such as the settings read, so that the list below
        // holds only what lock() sends.
        f->fake.core->clear();

        // One list takes all three signals, so the comparison also proves their order: by the time
        // locked is emitted, both authenticator changes have been announced.
        QStringList order;
        connect(manager.get(), &LoginAuthManager::authenticatorChanged, this, [&] { order << "authenticator"; });
        connect(manager.get(), &LoginAuthManager::standbyChanged, this, [&] { order << "standby"; });
        connect(manager.get(), &LoginAuthManager::locked, this, [&](bool l) { order << (l ? "locked" : "unlocked"); });
        manager->lock();
        QCOMPARE(order, QStringList({"authenticator", "standby", "locked"}));
        QCOMPARE(manager->authenticator()->qmlUiPath(), current);
        QCOMPARE(manager->standbyPath(), standby);
        QStringList sent;
        for (const auto& c : f->fake.core->commands())
            sent << c.key();
        QCOMPARE(sent, command.isEmpty() ? QStringList() : QStringList({command}));
        // Only an authenticator that becomes the standby is told of the lock; in the PIN row hello
        // is enabled and available but its count stays 0.
        QCOMPARE(hello->locks, standby == "HelloStandby.qml" ? 1 : 0);
        // The prompt starts only from the standby button or the next activation.
        QCOMPARE(hello->activations, 0);
    }

    void unlockClearsTheAuthenticatorsWithoutAnnouncingThem()
    {
        manager->lock();
        QSignalSpy changed(manager.get(), &LoginAuthManager::authenticatorChanged);
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        // Emitted by hand, so the manager's reaction is tested without a password or a command. It
        // drops the current authenticator silently, announces locked(false) once and plays the
        // success sound, recorded as true.
        emit manager->authenticator()->unlocked();
        QCOMPARE(manager->authenticator(), nullptr);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(locked.count(), 1);
        QCOMPARE(locked.first().at(0).toBool(), false);
        QCOMPARE(f->sounds, QList<bool>({true}));
    }

    void standbyButtonsAndCancel()
    {
        f->biometricAvailable = true;
        f->preferences->setEncryptedPassword("wrapped-key");
        manager->lock();
        QVERIFY(manager->isStandByBioAuth());
        // Activation starts the prompt after 200 ms, not while another window is open.
        manager->setExternalWindowOpened(true);
        // With another window open the call does not even start the timer, hence nothing pending
        // on the clock.
        manager->activateStandByIfItisBioAuth();
        QCOMPARE(f->clock.pending(), 0);
        manager->setExternalWindowOpened(false);
        manager->activateStandByIfItisBioAuth();
        // The manager raises the flag itself as soon as the prompt is scheduled, before the delay
        // is over; cancelling the prompt lowers it again below.
        QVERIFY(manager->externalWindowOpened());
        f->clock.advance(LoginAuthManager::kStandbyDelayMillis);
        // The two have changed places: biometrics is current and activated once, and the master
        // password waits as the standby.
        QCOMPARE(manager->authenticator(), hello.get());
        QCOMPARE(hello->activations, 1);
        QCOMPARE(manager->standbyPath(), QString("MasterPasswordStandby.qml"));
        // The user dismisses the prompt: master password current, biometrics kept as standby.
        emit hello->cancelled();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QVERIFY(manager->isStandByBioAuth());
        QVERIFY(!manager->externalWindowOpened());
    }

    void biometricsGoneFallsBackInsteadOfPrompting()
    {
        f->biometricAvailable = true;
        f->preferences->setEncryptedPassword("wrapped-key");
        manager->lock();
        // Availability is lost after the lock has already chosen the standby, so the activation
        // has to ask again.
        f->biometricAvailable = false;
        f->fake.core->clear();
        manager->activateStandByIfItisBioAuth();
        QCOMPARE(manager->standbyPath(), QString());
        // The lock had sent no command because biometrics was waiting. Falling back to the master
        // password alone makes up for it with lock_closed.
        QCOMPARE(f->fake.core->commands("master/lock_closed").size(), 1);
    }

    void hardlockLeavesOnlyTheMasterPasswordAndTheWindowFlag()
    {
        // With the PIN enabled an ordinary lock() would choose it, so this shows that hardlock()
        // passes over the quick ways.
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->setExternalWindowOpened(true);
        manager->hardlock();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(manager->standbyPath(), QString());
        // The flag was set before the hard lock and has to survive it.
        QVERIFY(manager->externalWindowOpened());
    }

    void masterPasswordButtonNeedsPasswordAndKeyFile()
    {
        MasterPasswordAuth* master = manager->masterPasswordAuth();
        // No input field is attached yet, which counts as no password.
        master->checkActionEnabled();
        QVERIFY(!master->actionEnabled());
        SecureInput input;
        master->setPrimarySecureInput(&input);
        AuthFixture::type(input, "pw");
        master->checkActionEnabled();
        QVERIFY(master->actionEnabled());
        // From here the vault needs a key file, so the password that was enough a moment ago no
        // longer enables the button.
        f->primary->updateFromStatus({{"open", false}, {"have_keyfile", true}});
        master->checkActionEnabled();
        QVERIFY(!master->actionEnabled());
        // A file URL is turned into a local path; the plain paths used in other tests are taken as
        // they are.
        master->setKeyfilePath("file:///keys/main.kelvrakey");
        QCOMPARE(master->keyfilePath(), QString("/keys/main.kelvrakey"));
        master->checkActionEnabled();
        QVERIFY(master->actionEnabled());
    }

    void masterPasswordFailureMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("keyfile");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreadable key file") << -998 << "/k"
                                             << "Error reading Keyfile.";
        QTest::newRow("invalid key file") << -992 << "/k"
                                          << "Invalid Keyfile";
        // Code -1 has two texts: the key file is mentioned only if a path was set for the attempt,
        // as the next row shows with an empty path.
        QTest::newRow("wrong with key file") << -1 << "/k"
                                             << "Invalid Master Password or Keyfile.";
        QTest::newRow("wrong password") << -1 << ""
                                        << "Incorrect Master Password.";
    }
    void masterPasswordFailureMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, keyfile);
        QFETCH(QString, message);
        f->fake.core->reply("master/open", coreRefusal("", code));
        // Caps Lock is on for every row, so each failure has to give exactly one warning.
        f->capsLock = true;
        MasterPasswordAuth* master = manager->masterPasswordAuth();
        SecureInput input;
        AuthFixture::type(input, "wrong");
        master->setPrimarySecureInput(&input);
        master->setKeyfilePath(keyfile);
        QSignalSpy caps(manager.get(), &LoginAuthManager::showCapsLockWarning);
        QSignalSpy unlocked(master, &BaseLoginAuth::unlocked);
        master->unlock();
        // The reply is delivered through the event loop, so the attempt is still running when
        // unlock() returns, and the message has to be waited for.
        QVERIFY(master->running());
        QTRY_COMPARE(master->errorMessage(), message);
        QVERIFY(!master->running());
        QCOMPARE(unlocked.count(), 0);
        QCOMPARE(caps.count(), 1);
        QCOMPARE(f->sounds, QList<bool>({false}));
        const auto open = f->fake.core->commands("master/open");
        QCOMPARE(open.size(), 1);
        // The password travels beside the command as its secret; the key file goes into the data,
        // and the field is left out when no path was set.
        QVERIFY(open[0].withSecret);
        QCOMPARE(open[0].secret, QString("wrong"));
        QCOMPARE(open[0].command.value("data").toObject().contains("keyfile"), !keyfile.isEmpty());
        // The message goes after one second, typing or not.
        f->clock.advance(999);
        QCOMPARE(master->errorMessage(), message);
        f->clock.advance(1);
        QCOMPARE(master->errorMessage(), QString());
    }

    void masterPasswordSuccessRemembersTheKeyFileOnlyWhenAsked()
    {
        f->fake.core->reply("master/open", QJsonObject{{"success", true}});
        MasterPasswordAuth* master = manager->masterPasswordAuth();
        SecureInput input;
        AuthFixture::type(input, "right");
        master->setPrimarySecureInput(&input);
        master->setKeyfilePath("/keys/a.kelvrakey");
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        master->unlock();
        QTRY_COMPARE(locked.count(), 1);
        // The setting is off at first, so a successful unlock leaves the path in neither the
        // preferences nor the vault.
        QCOMPARE(f->preferences->getKeyfilePath("primary"), QString());
        QCOMPARE(f->primary->keyfilePath(), QString());

        f->fake.core->reply("settings/get_security_settings",
                            storedSettings({{"SP_SHOW_LAST_USED_KEYFILE_PATH", "1"}}));
        f->secure->refresh();
        // The unlock cleared the authenticators, so a new lock is needed before the second
        // attempt. That attempt uses the input and key file path set above.
        manager->lock();
        // Created after lock(), so it counts only the unlock and not the locked(true) before it.
        QSignalSpy again(manager.get(), &LoginAuthManager::locked);
        master->unlock();
        QTRY_COMPARE(again.count(), 1);
        QCOMPARE(f->preferences->getKeyfilePath("primary"), QString("/keys/a.kelvrakey"));
        QCOMPARE(f->primary->keyfilePath(), QString("/keys/a.kelvrakey"));
    }

    // Another master command's reply arriving first is not this attempt's answer;
    // a second Enter while the vault opens sends nothing more.
    void masterResultIsMatchedToItsRequest()
    {
        QSemaphore release;
        // Holds the answer to master/open until the semaphore is released, which lets the answer
        // to change_password overtake it. The lambda refers to locals of this test, so the release
        // has to come before the test ends.
        f->fake.core->reply("master/open", [&](const RecordedCommand&) {
            release.acquire();
            return coreRefusal("", -1);
        });
        f->fake.core->reply("master/change_password",
                            QJsonObject{{"success", true}, {"primary_vault", CoreVault::info({{"open", true}})}});
        MasterPasswordAuth* master = manager->masterPasswordAuth();
        SecureInput input;
        AuthFixture::type(input, "pw");
        master->setPrimarySecureInput(&input);
        QSignalSpy unlocked(master, &BaseLoginAuth::unlocked);
        master->unlock();
        // Ignored because the first attempt is running; the count of one master/open at the end
        // proves it.
        master->unlock();

        bool otherAnswered = false;
        CommandProcessorUI::Secret other = Kelvra::makeSecureString("new");
        f->fake.bridge.runMasterCommand({{"type", "master"}, {"action", "change_password"}, {"data", QJsonObject()}},
                                        other, this, [&](const QJsonObject&) { otherAnswered = true; });
        QTRY_VERIFY(otherAnswered);
        // Delivers whatever is still queued, so the checks after it would notice an attempt that
        // took the other command's success for its own.
        QCoreApplication::processEvents();
        QCOMPARE(unlocked.count(), 0);
        QVERIFY(master->running());
        release.release();
        QTRY_COMPARE(master->errorMessage(), QString("Incorrect Master Password."));
        QCOMPARE(unlocked.count(), 0);
        QCOMPARE(f->fake.core->commands("master/open").size(), 1);
    }

    void missingSecureInputEndsTheAttemptWithAMessage()
    {
        MasterPasswordAuth* master = manager->masterPasswordAuth();
        // No input field was set, so the attempt ends inside the call: a message appears, nothing
        // reaches the core, and the message goes after the usual second.
        master->unlock();
        QVERIFY(!master->running());
        QVERIFY(!master->errorMessage().isEmpty());
        QVERIFY(f->fake.core->commands().isEmpty());
        f->clock.advance(1000);
        QCOMPARE(master->errorMessage(), QString());
        // An empty password sends nothing either.
        SecureInput input;
        master->setPrimarySecureInput(&input);
        master->unlock();
        QVERIFY(!master->running());
        QVERIFY(f->fake.core->commands().isEmpty());
    }

    void pinSendsOnlyItsDigest()
    {
        // The core accepts the digest alone, so the unlock below also proves that the digest was
        // sent in the "pin" field.
        f->fake.core->reply("master/unlock_pin", [](const RecordedCommand& c) {
            return c.command.value("data").toObject().value("pin") == kPinDigest ? QJsonObject{{"success", true}}
                                                                                 : coreRefusal("", -1);
        });
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        PinAuth* pin = manager->pinAuth();
        QCOMPARE(manager->authenticator(), pin);
        SecureInput input;
        pin->setSecondarySecureInput(&input);
        pin->checkActionEnabled();
        QVERIFY(!pin->actionEnabled());
        AuthFixture::type(input, "1234");
        pin->checkActionEnabled();
        QVERIFY(pin->actionEnabled());

        QStringList logged;
        // A message handler is a plain function pointer, so the lambda cannot capture; it reaches
        // the local list through this static pointer.
        static QStringList* sink = nullptr;
        sink = &logged;
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        pin->unlock();
        // Put back before the checks, so that their own output is not swallowed and the handler
        // does not outlive the list it writes to.
        qInstallMessageHandler(previous);
        QCOMPARE(locked.count(), 1);
        for (const auto& c : f->fake.core->commands()) {
            QVERIFY(!c.withSecret);
            // The closing quote ties the search to a text value ending in the PIN: "pin":"1234"
            // would be found, while the same digits inside a longer value would not.
            QVERIFY(!QJsonDocument(c.command).toJson().contains("1234\""));
        }
        for (const QString& line : logged)
            QVERIFY(!line.contains("1234") && !line.contains(kPinDigest));
    }

    void threeWrongPinsCloseTheVaults()
    {
        f->fake.core->reply("master/unlock_pin", coreRefusal("", -1));
        // With this state wrong PINs are counted up to three. With the 5 scripted in
        // pinFallsBackAtOnceWhenTheCoreClosedTheVaults the first one already ends the PIN.
        f->fake.core->reply("master/get_lock_state", QJsonObject{{"lock_state", 6}});
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        PinAuth* pin = manager->pinAuth();
        SecureInput input;
        AuthFixture::type(input, "9999");
        pin->setSecondarySecureInput(&input);
        f->fake.core->clear();
        pin->unlock();
        QCOMPARE(pin->errorMessage(), QString("Try Again"));
        f->clock.advance(1000);
        QCOMPARE(pin->errorMessage(), QString());
        // The second wrong PIN still keeps the PIN screen and plays no sound; the third brings the
        // master password and the failure sound.
        pin->unlock();
        QCOMPARE(manager->authenticator(), pin);
        QVERIFY(f->sounds.isEmpty());
        pin->unlock();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(manager->standbyPath(), QString());
        QCOMPARE(f->sounds, QList<bool>({false}));
        // The PIN's own close and the manager's fallback both close the vaults.
        QCOMPARE(f->fake.core->commands("master/lock_closed").size(), 2);
        QCOMPARE(f->fake.core->commands("master/unlock_pin").size(), 3);
    }

    void aNewerMessageIsNotCutShortByAnOlderTimer()
    {
        f->fake.core->reply("master/unlock_pin", coreRefusal());
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        PinAuth* pin = manager->pinAuth();
        SecureInput input;
        AuthFixture::type(input, "9999");
        pin->setSecondarySecureInput(&input);
        pin->unlock();
        // The first message is due to go at 1000 ms. The second attempt at 600 ms shows it anew,
        // so at 600 + 400 = 1000 ms it must still stand, and it goes at 1600 ms.
        f->clock.advance(600);
        pin->unlock();
        f->clock.advance(400);
        QCOMPARE(pin->errorMessage(), QString("Try Again"));
        f->clock.advance(600);
        QCOMPARE(pin->errorMessage(), QString());
    }

    void pinFallsBackAtOnceWhenTheCoreClosedTheVaults()
    {
        f->fake.core->reply("master/unlock_pin", coreRefusal("", -1));
        f->fake.core->reply("master/get_lock_state", QJsonObject{{"lock_state", 5}});
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        SecureInput input;
        AuthFixture::type(input, "9999");
        manager->pinAuth()->setSecondarySecureInput(&input);
        // One wrong PIN is enough here, because the core's lock state is checked after the refusal
        // and not just the number of attempts.
        manager->pinAuth()->unlock();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
    }

    void twoWrongPinsThenTheRightOneUnlock()
    {
        int calls = 0;
        f->fake.core->reply("master/unlock_pin", [&](const RecordedCommand&) {
            // Calls 1 and 2 are refused and call 3 succeeds, which stays just below the limit of
            // three failures.
            return ++calls == 3 ? QJsonObject{{"success", true}} : coreRefusal("", -1);
        });
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        PinAuth* pin = manager->pinAuth();
        SecureInput input;
        AuthFixture::type(input, "1234");
        pin->setSecondarySecureInput(&input);
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        pin->unlock();
        pin->unlock();
        pin->unlock();
        QCOMPARE(locked.count(), 1);
        QCOMPARE(locked.first().at(0).toBool(), false);
        // A successful unlock leaves the count as it is; the next lock() sets it back to 0, so
        // failures do not add up over separate locks.
        QCOMPARE(pin->failedAttempts(), 2);
        manager->lock();
        QCOMPARE(pin->failedAttempts(), 0);
    }

    void pressingTheMasterStandbyFromThePinClosesTheVaults()
    {
        f->fake.core->reply("settings/get_security_settings", pinsEnabled());
        f->secure->refresh();
        manager->lock();
        f->fake.core->clear();
        // The PIN lock had sent lock_pin. Choosing the master password instead gives up the PIN,
        // so lock_closed follows.
        manager->activateStandby();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(manager->standbyPath(), QString());
        QCOMPARE(f->fake.core->commands("master/lock_closed").size(), 1);
        f->fake.core->clear();
        // No standby is left after the first press, so a second one does nothing.
        manager->activateStandby();
        QVERIFY(f->fake.core->commands().isEmpty());
    }
};

// Provides main() with an application object and its event loop, which the waiting checks need.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(AuthenticatorsTest)
#include "tst_Authenticators.moc"
