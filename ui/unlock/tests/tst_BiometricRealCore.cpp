// The protected key end to end: the bridge library's hello helper keeps the
// hello key and asks the test's consent file; the derived key of a real vault
// in a temporary folder is sealed under it and opens the vaults again.
#include "CoreConfigCommand.h"

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/BiometericAuth.h"
#include "unlock/auth/HelloKey.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/auth/MasterPasswordAuth.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/platform/Hostbridge.h"
#include "shell/prefs/Preferences.h"

#include <hostbridge/Hostbridge.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Set by bridgeExport before a request is made. A QPointer turns null when the wrapper is
// destroyed, so a reply that comes after cleanupTestCase has reset it is freed and then dropped.
QPointer<Hostbridge> gReceiver;
// The library's own release function. The reply text was allocated inside the library, so it has
// to go back there and not to this program's free or delete.
deallocate_object_fn gRelease = nullptr;

// The set-up request is not one the program makes: the test asks the library
// itself and hands the replies to the wrapper as its own callback would.
extern "C" void setupCallback(int, const char* data, int length)
{
    // The text is copied into the QString first, because the buffer is given back on the next
    // lines and the queued call below runs later than that.
    const QString text = QString::fromUtf8(data, length);
    if (gRelease)
        gRelease(const_cast<char*>(data));
    // Queued, so the wrapper handles the reply from its own thread's event loop, whichever thread
    // the library calls on. For the same reason the tests wait with QTRY macros after a request
    // instead of checking at once.
    if (gReceiver)
        QMetaObject::invokeMethod(gReceiver, "handleHelloKeyResult", Qt::QueuedConnection, Q_ARG(QString, text));
}

} // namespace

// Holds one vault, one helper process and one set of objects for the whole run: initTestCase
// builds them and the tests share what earlier ones left. Qt Test runs the slots in the order of
// declaration, so the test that removes the hello key has to stay last; the unlock rows before it
// need that key.
class BiometricRealCoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Takes the place of the user's config, data, cache and runtime folders, for this process and,
    // through the inherited environment, for the helper. The vault and the preferences live under
    // root instead.
    QTemporaryDir xdg;
    QProcess helper;
    // Declared before the objects that are given its raw pointer. Members are destroyed in reverse
    // order, so it outlives them.
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<Hostbridge> hostbridge;
    std::unique_ptr<LoginAuthManager> manager;
    // Handed to the manager in initTestCase; the test itself does not delete it.
    BiometericAuth* bio = nullptr;

    QJsonObject master(const char* action, const QJsonObject& data = {})
    {
        return bridge->sendCommand({{"type", "master"}, {"action", action}, {"data", data}});
    }
    // Asks the core itself instead of trusting the state kept on the UI side: a refused listing
    // counts as closed. The unlock test checks both, so a disagreement between the two shows up.
    bool vaultsOpen() { return master("get_all_vaults").value("success").toBool(); }

    // Replaces the whole file, so the last call decides the next prompt: "deny" leaves the two
    // lines provider=scripted and answer=deny. A failed QVERIFY in here leaves this helper
    // function, not the test slot that called it.
    void setConsent(const QString& answer)
    {
        const QString folder = xdg.filePath("config/io.kelvra.Kelvra");
        QDir().mkpath(folder);
        QFile file(folder + "/consent.conf");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("provider=scripted\nanswer=%1\n").arg(answer).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    // Has to run after the XDG variables are set, because a child process gets its environment
    // when it starts.
    void startHelper()
    {
        helper.setProgram(KELVRA_HELLO_HELPER);
        helper.setArguments({"--trust-client", QCoreApplication::applicationFilePath()});
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start();
        QVERIFY(helper.waitForStarted());
        // waitForStarted tells that the process runs, not that it can be reached yet. The entry in
        // the runtime folder is taken as the sign of that.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(xdg.filePath("runtime/io.kelvra.hello")), 5000);
    }

    // The core needs its data path before it can create a vault, so configureCore comes first. The
    // status inside the reply is passed to the primary vault by hand, which gives it a state for
    // the later tests.
    void createVault()
    {
        const QString path = root.path() + "/";
        QVERIFY(configureCore(*bridge, path).value("success").toBool());
        // The password travels as a separate argument in a secure string and does not become part
        // of the JSON request.
        CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
        const QJsonObject created = bridge->sendCommandWithSecret({{"type", "master"},
                                                                   {"action", "create"},
                                                                   {"vault_uuid", "primary"},
                                                                   {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                                  password);
        QVERIFY2(created.value("success").toBool(), qPrintable(QJsonDocument(created).toJson()));
        primary->updateFromStatus(created.value("primary_vault").toObject());
    }

    // The library's export of that name; its replies go to the wrapper.
    template <typename Function>
    Function bridgeExport(const char* name)
    {
        // Loads from the same folder the Hostbridge wrapper is given. A QLibrary going out of
        // scope does not unload the library, so the resolved pointers stay usable after the
        // return.
        QLibrary library(QStringLiteral(KELVRA_BRIDGE_DIR "/libHostbridge.so"));
        if (!library.load())
            return nullptr;
        gRelease = reinterpret_cast<deallocate_object_fn>(library.resolve("deallocate_object"));
        gReceiver = hostbridge.get();
        // Null when the library, its release function or the named export is missing; callers
        // check this before the call. Both globals are set by now, so the callback finds them.
        return gRelease ? reinterpret_cast<Function>(library.resolve(name)) : nullptr;
    }
    // Returns once the request is made. The answer comes later through setupCallback, so callers
    // wait for its effect.
    void askForSetUp()
    {
        const auto setKey = bridgeExport<hello_key_fn>("set_hello_key");
        QVERIFY(setKey);
        const QByteArray key = HelloKey::publicKey();
        setKey(key.constData(), key.size(), false, setupCallback);
    }
    // Reads the switch from the core, past the copy SecurePreferences holds. A missing value or a
    // failed request gives an empty string at the end of the chain, which is how "not set" looks
    // here.
    QString storedBiometricSwitch()
    {
        const QJsonObject read =
            bridge->sendCommand({{"type", "settings"},
                                 {"action", "get_security_settings"},
                                 {"vault_uuid", "primary"},
                                 {"data", QJsonObject{{"key", QJsonArray{"SP_TOUCH_ID_ENABLED"}}}}});
        return read.value("value").toObject().value("SP_TOUCH_ID_ENABLED").toString();
    }

    // Sets the hello key up in the helper; the wrapper's reply stores the sealed derived key
    // and switches biometric unlock on.
    void setUpProtectedKey()
    {
        askForSetUp();
        // The sealed value and the switch are awaited separately, because the switch may follow
        // the stored value by some turns of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!preferences->encryptedPassword().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(secure->biometricEnable(), 5000);
    }

private slots:
    void initTestCase()
    {
        for (const char* name : {"config", "data", "cache", "runtime"})
            QVERIFY(QDir().mkpath(xdg.filePath(name)));
        // A runtime directory has to belong to its user alone, so it gets owner rights only
        // (0700).
        QFile::setPermissions(xdg.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", xdg.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", xdg.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", xdg.filePath("cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", xdg.filePath("runtime").toUtf8());
        // The consent has to be in place before setUpProtectedKey asks for it at the end of this
        // function.
        setConsent("approve");
        startHelper();

        bridge = std::make_unique<CommandProcessorUI>();
        ProtectedText::setBridge(bridge.get());
        preferences = std::make_unique<Preferences>(root.path());
        secure = std::make_unique<SecurePreferences>(bridge.get());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        createVault();
        // Reads the settings after createVault, since they are asked for by the vault "primary",
        // which does not exist before.
        secure->refresh();
        hostbridge = std::make_unique<Hostbridge>(KELVRA_BRIDGE_DIR);
        QVERIFY(hostbridge->isInitialized());

        AuthServices services;
        services.bridge = bridge.get();
        services.preferences = preferences.get();
        services.securePreferences = secure.get();
        services.primaryVault = primary.get();
        services.clock = &Clock::system();
        // The lambda is copied with the services into the manager and outlives this function, so
        // it captures the pointer by value and no local by reference.
        Hostbridge* platform = hostbridge.get();
        services.biometricAvailable = [platform] { return platform->isWindowsHelloSupported(); };
        manager = std::make_unique<LoginAuthManager>(services);
        bio = new BiometericAuth(services, hostbridge.get(), manager.get());
        manager->setBiometricAuth(bio);
        // Links the manager's lock state to the primary vault; the unlock test relies on it when
        // it expects VaultState_Locked and VaultState_Ready.
        connect(manager.get(), &LoginAuthManager::locked, primary.get(), &PrimaryVault::handlelock);
        // The switch is off in both places before the set-up, so a "1" found later can come only
        // from the set-up.
        QVERIFY(!secure->biometricEnable());
        QCOMPARE(storedBiometricSwitch(), QString());
        setUpProtectedKey();
    }
    void cleanupTestCase()
    {
        // The manager goes first because its services point at the wrapper, and the helper is
        // stopped after the wrapper that talks to it. The bridge lives until the test object is
        // destroyed, so ProtectedText is detached from it here.
        manager.reset();
        hostbridge.reset();
        helper.terminate();
        helper.waitForFinished(5000);
        ProtectedText::setBridge(nullptr);
    }

    // The set-up's answer is what switched biometric unlock on, and it is kept in the vault.
    void theSetUpSwitchedBiometricUnlockOn() { QCOMPARE(storedBiometricSwitch(), QString("1")); }

    // A refused set-up tells the screens why and changes nothing.
    void aRefusedSetUpIsReported()
    {
        const QString sealed = preferences->encryptedPassword();
        QSignalSpy errors(secure.get(), &SecurePreferences::errorEnablingBiometric);
        setConsent("deny");
        askForSetUp();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        // The scripted "deny" reaches the user as code 200.
        QCOMPARE(errors.first().at(0).toString(),
                 QString("Something went wrong while enabling Windows Hello. Error code: 200"));
        QCOMPARE(preferences->encryptedPassword(), sealed);
        QVERIFY(secure->biometricEnable());
        setConsent("approve");
    }

    void theStoredValueHoldsNoPlainKey()
    {
        const CommandProcessorUI::Secret derived = bridge->getDerivedKeyForVault("primary");
        QVERIFY(derived && !derived->empty());
        const QString stored = preferences->encryptedPassword();
        // The stored value consists of two parts joined by one comma.
        QCOMPARE(stored.split(',').size(), 2);
        QVERIFY(!stored.contains(QString::fromLatin1(derived->c_str())));
    }

    // Approved, the helper's key opens the closed vaults; denied or cancelled, they stay closed.
    void unlockWithTheProtectedKey_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opens");
        // The standby page left after the attempt. Both failures fall back to the master password,
        // but a cancelled prompt keeps the hello page on offer while a denied one leaves no page.
        QTest::addColumn<QString>("standby");
        QTest::newRow("denied") << "deny" << false << "";
        QTest::newRow("cancelled") << "cancel" << false << "HelloStandby.qml";
        QTest::newRow("approved") << "approve" << true << "";
    }
    void unlockWithTheProtectedKey()
    {
        QFETCH(QString, answer);
        QFETCH(bool, opens);
        QFETCH(QString, standby);
        // Every row locks first, so it does not matter whether the row before left the vaults open
        // or closed.
        manager->lock();
        QVERIFY(!vaultsOpen());
        QCOMPARE(primary->state(), KelvraEnum::VaultState_Locked);
        QVERIFY(manager->isStandByBioAuth());
        setConsent(answer);
        // Created after lock(), so the signal of that call is not counted: an unlock gives exactly
        // one signal, with false for "no longer locked".
        QSignalSpy locked(manager.get(), &LoginAuthManager::locked);
        manager->activateStandby();
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(locked.count(), 1, 30000);
            QCOMPARE(locked.first().at(0).toBool(), false);
            QVERIFY(vaultsOpen());
            QCOMPARE(primary->state(), KelvraEnum::VaultState_Ready);
        } else {
            // A failed attempt sends no locked signal, so the change of authenticator is the event
            // to wait for.
            QTRY_COMPARE_WITH_TIMEOUT(manager->authenticator(), manager->masterPasswordAuth(), 10000);
            QCOMPARE(manager->standbyPath(), standby);
            QCOMPARE(locked.count(), 0);
            QVERIFY(!vaultsOpen());
        }
        QVERIFY(!hostbridge->windowsHelloActive());
    }

    // Once the platform has removed the hello key, the sealed value that needs it is
    // forgotten too: locking leaves the vaults to the consent prompt.
    void aRemovedHelloKeyIsForgotten()
    {
        QVERIFY(!preferences->encryptedPassword().isEmpty());
        const auto remove = bridgeExport<delete_hello_key_fn>("delete_hello_key");
        QVERIFY(remove);
        // The reply to the removal takes the same path as a set-up reply, through setupCallback to
        // handleHelloKeyResult.
        remove(setupCallback);
        QTRY_VERIFY_WITH_TIMEOUT(preferences->encryptedPassword().isEmpty(), 10000);
    }
};

QTEST_MAIN(BiometricRealCoreTest)
#include "tst_BiometricRealCore.moc"
