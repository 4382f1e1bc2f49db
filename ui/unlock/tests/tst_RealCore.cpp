/*
 * Runs locking, unlocking, PIN tries and stored settings against a real core with a vault created
 * in a temporary folder. initTestCase builds one bridge and one set of preference and lock
 * objects, and the test slots share them. Qt Test runs the slots in the order they are declared,
 * so each starts from the lock state, PIN and settings the one before it left. The PIN enabled in
 * threeWrongPinsCloseTheVaults is the one theCoreCountsWhoeverAsks tries. Results are checked both
 * on the shared objects and by commands sent straight to the core.
 */
#include "CoreConfigCommand.h"

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/auth/MasterPasswordAuth.h"
#include "unlock/auth/PinAuth.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The unlock chain against the program's own core on a vault in a temporary folder.
class RealCoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Members are destroyed in reverse order, so the manager goes first, then the objects it was
    // given as raw pointers, then the bridge, and the temporary folder last. Keep new members in
    // that order of dependence.
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<LoginAuthManager> manager;

    QJsonObject master(const char* action, const QJsonObject& data = {})
    {
        return bridge->sendCommand({{"type", "master"}, {"action", action}, {"data", data}});
    }
    // Serves as the probe for open databases: the core is expected to refuse this command after a
    // lock and to answer it after an unlock.
    bool vaultsOpen() { return master("get_all_vaults").value("success").toBool(); }

    // append gets a local copy, so the caller's text stays as it was whatever append does with its
    // field argument.
    static void type(SecureInput& input, const QString& text)
    {
        QString field = text;
        input.append(field, field.size(), true);
    }

    // True only if the attempt ends within 30 seconds and the manager emits locked exactly once,
    // with false. A wrong password ends the attempt without that signal and gives false.
    bool unlockWithPassword(const QString& password)
    {
        SecureInput input;
        type(input, password);
        MasterPasswordAuth* auth = manager->masterPasswordAuth();
        auth->setPrimarySecureInput(&input);
        // Watching starts before unlock(), so a signal emitted during the call itself is counted
        // too.
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        auth->unlock();
        const bool answered = QTest::qWaitFor([&] { return !auth->running(); }, 30000);
        // The input is local to this function, so the authenticator must let go of it before it is
        // destroyed.
        auth->setPrimarySecureInput(nullptr);
        return answered && locked.count() == 1 && !locked.first().at(0).toBool();
    }

private slots:
    void initTestCase()
    {
        const QString path = root.path() + "/";
        bridge = std::make_unique<CommandProcessorUI>();
        ProtectedText::setBridge(bridge.get());
        events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
        // The core needs its configuration before a vault can be created. If a check fails here,
        // Qt Test runs none of the test slots.
        QVERIFY(configureCore(*bridge, path).value("success").toBool());
        CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
        const QJsonObject created = bridge->sendCommandWithSecret({{"type", "master"},
                                                                   {"action", "create"},
                                                                   {"vault_uuid", "primary"},
                                                                   {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                                  password);
        QVERIFY2(created.value("success").toBool(), qPrintable(QJsonDocument(created).toJson()));

        preferences = std::make_unique<Preferences>(root.path());
        secure = std::make_unique<SecurePreferences>(bridge.get());
        connect(events.get(), &NotificationManagerUI::notification, secure.get(),
                &SecurePreferences::handleNotification);
        primary = std::make_unique<PrimaryVault>(preferences.get());
        primary->updateFromStatus(created.value("primary_vault").toObject());
        AuthServices services;
        services.bridge = bridge.get();
        services.preferences = preferences.get();
        services.securePreferences = secure.get();
        services.primaryVault = primary.get();
        services.clock = &Clock::system();
        manager = std::make_unique<LoginAuthManager>(services);
        // This connection carries the manager's lock changes to the primary vault;
        // masterPasswordLocksAndUnlocks reads the resulting state from there.
        connect(manager.get(), &LoginAuthManager::locked, primary.get(), &PrimaryVault::handlelock);
        secure->refresh();
    }
    // The bridge pointer is static and would otherwise outlive the bridge, which dies with this
    // object.
    void cleanupTestCase() { ProtectedText::setBridge(nullptr); }

    void masterPasswordLocksAndUnlocks()
    {
        manager->lock();
        QVERIFY(!vaultsOpen());
        QCOMPARE(primary->state(), KelvraEnum::VaultState_Locked);
        QVERIFY(!unlockWithPassword("wrong horse"));
        QCOMPARE(manager->masterPasswordAuth()->errorMessage(), QString("Incorrect Master Password."));
        QVERIFY(!vaultsOpen());
        QVERIFY(unlockWithPassword("correct horse"));
        QVERIFY(vaultsOpen());
        QCOMPARE(primary->state(), KelvraEnum::VaultState_Ready);
    }

    void settingsChangedOnScreenAreStoredInTheVault()
    {
        // 0 lies below the smallest interval, so 1 is what must be read back.
        secure->setAutolockInterval(0);
        secure->setHideSensitive(false);
        secure->setHideSensitive(true);
        secure->setHideSensitive(false);
        // A second object has none of the first one's values in memory, so what it shows after
        // refresh() came from the vault. The last of the three hideSensitive changes must win.
        SecurePreferences fresh(bridge.get());
        fresh.refresh();
        QCOMPARE(fresh.autolockInterval(), 1);
        QVERIFY(!fresh.hideSensitive());
    }

    void threeWrongPinsCloseTheVaults()
    {
        SecureInput pin;
        type(pin, "1234");
        QVERIFY(master("enable_pin", {{"pin", pin.sha1Hex()}}).value("success").toBool());
        // The PIN has to be enabled in the core and the setting switched on before lock(), after
        // which the manager is expected to choose the PIN authenticator.
        secure->setQuickPinEnable(true);
        manager->lock();
        QCOMPARE(manager->authenticator(), manager->pinAuth());
        // Behind the PIN lock the databases stay open.
        QCOMPARE(master("get_lock_state").value("lock_state").toInt(), 6);

        SecureInput wrong;
        type(wrong, "9999");
        PinAuth* auth = manager->pinAuth();
        auth->setSecondarySecureInput(&wrong);
        // Two wrong PINs leave the state at 6; the third moves it to 5 and the manager back to the
        // master password.
        auth->unlock();
        auth->unlock();
        QCOMPARE(master("get_lock_state").value("lock_state").toInt(), 6);
        auth->unlock();
        QCOMPARE(manager->authenticator(), manager->masterPasswordAuth());
        QCOMPARE(master("get_lock_state").value("lock_state").toInt(), 5);
        // Now only the master password opens them; the right PIN no longer does.
        QVERIFY(!master("unlock_pin", {{"pin", pin.sha1Hex()}}).value("success").toBool());
        QVERIFY(unlockWithPassword("correct horse"));
    }

    // The tries go to the core as plain commands, past the manager, so the limit of three must be
    // kept by the core itself.
    void theCoreCountsWhoeverAsks()
    {
        SecureInput pin;
        type(pin, "1234");
        SecureInput wrong;
        type(wrong, "9999");
        // Locking again between the tries gives no further try.
        for (int i = 0; i < 3; ++i) {
            master("lock_pin");
            QVERIFY(!master("unlock_pin", {{"pin", wrong.sha1Hex()}}).value("success").toBool());
        }
        QCOMPARE(master("get_lock_state").value("lock_state").toInt(), 5);
        QVERIFY(!master("unlock_pin", {{"pin", pin.sha1Hex()}}).value("success").toBool());
        // The manager took no part in the tries above. It is locked here so that the password
        // unlock gives the one locked(false) signal that unlockWithPassword waits for.
        manager->hardlock();
        QVERIFY(unlockWithPassword("correct horse"));
        // After an unlock the count starts again.
        master("lock_pin");
        // One wrong PIN, then the right one: had the three earlier failures still counted, the
        // right PIN would be refused as it was before the password unlock.
        QVERIFY(!master("unlock_pin", {{"pin", wrong.sha1Hex()}}).value("success").toBool());
        QVERIFY(master("unlock_pin", {{"pin", pin.sha1Hex()}}).value("success").toBool());
    }
};

QTEST_MAIN(RealCoreTest)
#include "tst_RealCore.moc"
