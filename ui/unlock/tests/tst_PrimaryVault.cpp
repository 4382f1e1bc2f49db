/*
 * Checks how the primary vault's state, key file path and signals follow the statuses and lock
 * calls it receives. Each test builds its own Preferences and PrimaryVault and reads the outcome
 * from getters or signal spies. The steps of statusTable are one running sequence on one vault, so
 * their order matters and a spy's count carries over until it is cleared.
 */
#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using State = KelvraEnum::VaultState;

class PrimaryVaultTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void startsReadyBeforeAnyStatus()
    {
        Preferences prefs(dir.path());
        PrimaryVault vault(&prefs);
        QCOMPARE(vault.state(), KelvraEnum::VaultState_Ready);
        QVERIFY(!vault.haveKeyFile());
    }

    void statusTable()
    {
        Preferences prefs(dir.path());
        prefs.setKeyfilePath("primary", "/keys/main.kelvrakey");
        PrimaryVault vault(&prefs);
        QSignalSpy state(&vault, &PrimaryVault::stateChanged);
        QSignalSpy keyFile(&vault, &PrimaryVault::haveKeyFileChanged);
        QSignalSpy path(&vault, &PrimaryVault::keyfilePathChanged);
        QSignalSpy newVault(&vault, &PrimaryVault::lockAfterNewVault);

        // No primary vault: None, even when it already was.
        vault.updateFromStatus({});
        vault.updateFromStatus({});
        QCOMPARE(vault.state(), KelvraEnum::VaultState_None);
        QCOMPARE(state.count(), 2);
        // Further down handlelock(false) turns Locked into Ready; with no vault at all it has to
        // leave None alone.
        vault.handlelock(false);
        QCOMPARE(vault.state(), KelvraEnum::VaultState_None);

        // A vault just created and opened unlocks the program.
        vault.updateFromStatus({{"open", true}, {"have_keyfile", true}});
        QCOMPARE(newVault.count(), 1);
        QCOMPARE(newVault.first().at(0).toBool(), false);
        QCOMPARE(vault.state(), KelvraEnum::VaultState_Ready);
        QCOMPARE(vault.keyfilePath(), QString("/keys/main.kelvrakey"));

        // The same status again: no state signal, both key-file signals.
        state.clear();
        keyFile.clear();
        path.clear();
        vault.updateFromStatus({{"open", true}, {"have_keyfile", true}});
        QCOMPARE(state.count(), 0);
        QCOMPARE(keyFile.count(), 1);
        QCOMPARE(path.count(), 1);

        vault.updateFromStatus({{"open", false}, {"have_keyfile", false}});
        QCOMPARE(vault.state(), KelvraEnum::VaultState_Locked);
        // The preferences still hold the path set at the top, but a status without a key file
        // makes the getter return an empty one.
        QCOMPARE(vault.keyfilePath(), QString());
        vault.handlelock(false);
        QCOMPARE(vault.state(), KelvraEnum::VaultState_Ready);
        state.clear();
        vault.handlelock(false);
        QCOMPARE(state.count(), 0);
        // Still the single signal from the step None to open: neither the repeated status nor the
        // move from Locked to Ready added another.
        QCOMPARE(newVault.count(), 1);
    }

    void lockedWithKeyFileButNoRememberedPath()
    {
        // A folder of its own keeps the path that statusTable stores under dir out of this test.
        QTemporaryDir empty;
        Preferences prefs(empty.path());
        PrimaryVault vault(&prefs);
        vault.updateFromStatus({{"open", false}, {"have_keyfile", true}});
        QCOMPARE(vault.state(), KelvraEnum::VaultState_Locked);
        QVERIFY(vault.haveKeyFile());
        QCOMPARE(vault.keyfilePath(), QString());
    }
};

QTEST_MAIN(PrimaryVaultTest)
#include "tst_PrimaryVault.moc"
