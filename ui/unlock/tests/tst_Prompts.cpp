/*
 * Drives the unlock, PIN, password change, sync mismatch, restore and upgrade prompts against a
 * scripted core, and checks the commands they send, the errors they show and what they store. For
 * each run init builds a new AuthFixture and points the shared PromptServices at it; cleanup
 * undoes this. A test scripts a reply where it needs one, types into a SecureInput, triggers the
 * prompt and inspects the recorded commands. Sync commands with a secret go through the
 * cloudWithSecret hook instead and are recorded in the test class. Password change, version 5
 * restore and upgrade finish later, so their tests wait on a signal spy.
 */
#include "AuthFixture.h"
#include "CoreRefusal.h"
#include "CoreSync.h"
#include "CoreVault.h"

#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/ChangePassword.h"
#include "unlock/prompt/MasterPasswordAuthenticator.h"
#include "unlock/prompt/PasswordMismatchAuthenticator.h"
#include "unlock/prompt/PinSetup.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/prompt/RestoreAuthenticator.h"
#include "unlock/prompt/SyncErrors.h"
#include "unlock/prompt/UpgradePreviousAuthenticator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The core is expected to receive this lower-case hex text in place of the typed digits.
const QString kPinDigest = "7110eda4d09e062aa5e4a390b0a572ac0d2c0220"; // SHA-1 of "1234"

// Builds an accepting reply from the given fields. A "success" field already in more is
// overwritten with true.
QJsonObject ok(QJsonObject more = {})
{
    more.insert("success", true);
    return more;
}

// A refusal with an empty message, so an error text seen afterwards was chosen by the prompt
// itself, from the code or as a default.
QJsonObject failed(int code = -1) { return coreRefusal("", code); }

// Empties the input through append with an empty text. deletingThePasswordDisablesContinue relies
// on this, as continue must be off again afterwards.
void erase(SecureInput& input)
{
    QString field;
    input.append(field, 0, true);
}

// Creates a file whose content is its own path, so that a test can still tell which file it was
// after a rename. A failing QVERIFY leaves only this helper: the test is marked as failed, but its
// remaining steps still run.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(path.toUtf8());
}

} // namespace

// The fixture, the recorded commands and the scripted reply are renewed in init for each test
// function and data row. The folder in previous lives as long as this object, so files touched
// there by one test are still present for the next.
class PromptsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AuthFixture> f;
    // Commands that went to the sync engine's entry with a secret.
    QVector<RecordedCommand> cloudSecretCommands;
    // Answer of the cloudWithSecret hook, read when the hook is called. A test therefore sets it
    // before authenticate; otherwise the prompt gets an empty object.
    QJsonObject cloudSecretReply;
    QTemporaryDir previous;

    // Returns the data of the latest command recorded under a key such as "master/enable_pin". If
    // none was sent the result is an empty object, so a check that some key is absent also passes
    // when there was no command at all.
    QJsonObject lastData(const QString& typeAction) const
    {
        const auto sent = f->fake.core->commands(typeAction);
        return sent.isEmpty() ? QJsonObject() : sent.last().command.value("data").toObject();
    }

private slots:
    // Runs before each test function and again before each data row. The services only borrow
    // addresses from the fixture, so the new fixture has to exist before they are filled in.
    void init()
    {
        f = std::make_unique<AuthFixture>();
        PromptServices& services = PromptServices::current();
        services.bridge = &f->fake.bridge;
        services.preferences = f->preferences.get();
        services.securePreferences = f->secure.get();
        services.primaryVault = f->primary.get();
        cloudSecretCommands.clear();
        cloudSecretReply = {};
        // The secret is copied into a QString, so it can be compared after the call has returned.
        // The hook dereferences secret without a check and so must be given one.
        services.cloudWithSecret = [this](const QJsonObject& command, const CommandProcessorUI::Secret& secret) {
            cloudSecretCommands.append({command, true, QString::fromUtf8(secret->data(), int(secret->size()))});
            return cloudSecretReply;
        };
        services.previousDatabasePath = [this] { return previous.filePath("tarnova.db"); };
    }
    // The services are emptied before the fixture is destroyed. In the other order they would hold
    // addresses of destroyed objects for a moment.
    void cleanup()
    {
        PromptServices::current() = PromptServices();
        f.reset();
    }

    // When continue is offered: password typed, key file needed, key file chosen.
    void continueNeedsWhatTheDataNeeds_data()
    {
        QTest::addColumn<bool>("hasKeyfile");
        QTest::addColumn<QString>("keyfile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("password alone") << false << ""
                                        << "a" << true;
        QTest::newRow("nothing typed") << false << ""
                                       << "" << false;
        QTest::newRow("key file needed, none chosen") << true << ""
                                                      << "secret" << false;
        QTest::newRow("key file needed and chosen") << true << "/k.kelvrakey"
                                                    << "secret" << true;
        // A chosen key file does not stand in for the password: with nothing typed continue stays
        // off, even where the data needs no key file.
        QTest::newRow("key file chosen though not needed") << false << "/k.kelvrakey"
                                                           << "" << false;
        QTest::newRow("chosen key file and password") << false << "/k.kelvrakey"
                                                      << "s" << true;
    }
    void continueNeedsWhatTheDataNeeds()
    {
        QFETCH(bool, hasKeyfile);
        QFETCH(QString, keyfile);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        BasePasswordAuthenticator base;
        SecureInput input;
        base.setPassword(&input);
        base.setHasKeyfile(hasKeyfile);
        base.setKeyfilePath(keyfile);
        AuthFixture::type(input, typed);
        QCOMPARE(base.continueEnabled(), enabled);
    }

    // The prompt follows the input in both directions after a single setPassword call: one
    // character turns continue on, and removing it turns continue off again.
    void deletingThePasswordDisablesContinue()
    {
        BasePasswordAuthenticator base;
        SecureInput input;
        base.setPassword(&input);
        AuthFixture::type(input, "x");
        QVERIFY(base.continueEnabled());
        erase(input);
        QVERIFY(!base.continueEnabled());
    }

    void keyfileUrlsBecomeLocalPaths()
    {
        BasePasswordAuthenticator base;
        QSignalSpy changed(&base, &BasePasswordAuthenticator::keyfilePathChanged);
        base.setKeyfilePath("file:///home/user/My%20Keys/k.kelvrakey");
        QCOMPARE(base.keyfilePath(), QString("/home/user/My Keys/k.kelvrakey"));
        // The URL was stored as a decoded local path, with %20 turned into a space. This plain
        // path is therefore the value already held, and setting it raises no second signal.
        base.setKeyfilePath("/home/user/My Keys/k.kelvrakey");
        QCOMPARE(changed.count(), 1);
    }

    void typingClearsTheErrorButChoosingAKeyfileDoesNot()
    {
        BasePasswordAuthenticator base;
        SecureInput input;
        base.setPassword(&input);
        base.setError("old");
        base.setKeyfilePath("/k.kelvrakey");
        QCOMPARE(base.error(), QString("old"));
        AuthFixture::type(input, "a");
        QCOMPARE(base.error(), QString());
    }

    // The reply has to be scripted before authenticate, because the prompt gets its answer within
    // the call: the signal is already counted when authenticate returns, and nothing waits for it.
    void verificationSendsThePasswordBesideTheCommand()
    {
        f->fake.core->reply("/verify_password", ok());
        MasterPasswordAuthenticator prompt;
        SecureInput input;
        prompt.base()->setPassword(&input);
        AuthFixture::type(input, "correct horse");
        prompt.base()->setKeyfilePath("file:///keys/k.kelvrakey");
        QSignalSpy result(&prompt, &MasterPasswordAuthenticator::authenticatedChanged);
        prompt.authenticate(false);
        QCOMPARE(result.count(), 1);
        QVERIFY(result.at(0).at(0).toBool());
        // Progress stays on after an accepted password. A refused one switches it off, as
        // failedVerificationTellsWhatWasWrong checks.
        QVERIFY(prompt.base()->progressing());
        const RecordedCommand sent = f->fake.core->commands("/verify_password").last();
        QVERIFY(sent.withSecret);
        QCOMPARE(sent.secret, QString("correct horse"));
        // This command has no type, which is why its recorded key starts with the slash. The
        // password is not in the data either; it travels beside the command as the secret.
        QVERIFY(!sent.command.contains("type"));
        QCOMPARE(sent.command.value("data").toObject(),
                 (QJsonObject{{"ignoreKeyfile", false}, {"keyfile", "/keys/k.kelvrakey"}}));
    }

    void failedVerificationTellsWhatWasWrong_data()
    {
        QTest::addColumn<QString>("keyfile");
        QTest::addColumn<QString>("error");
        QTest::newRow("password only") << ""
                                       << "Incorrect Master Password.";
        QTest::newRow("with key file") << "/k.kelvrakey"
                                       << "Invalid Master Password or Keyfile.";
    }
    void failedVerificationTellsWhatWasWrong()
    {
        QFETCH(QString, keyfile);
        QFETCH(QString, error);
        f->fake.core->reply("/verify_password", failed());
        MasterPasswordAuthenticator prompt;
        prompt.base()->setKeyfilePath(keyfile);
        QSignalSpy result(&prompt, &MasterPasswordAuthenticator::authenticatedChanged);
        prompt.authenticate(true);
        // A second identical failure has to be signalled too. The value is false both times, so a
        // signal raised only when the value changes would give a count of 1 here.
        prompt.authenticate(true);
        QCOMPARE(result.count(), 2);
        QVERIFY(!result.at(1).at(0).toBool());
        QCOMPARE(prompt.base()->error(), error);
        QVERIFY(!prompt.base()->progressing());
        // Without a key file the field must be missing from the data, not present as an empty
        // text. For the row with a key file this condition holds whatever was sent.
        QVERIFY(!lastData("/verify_password").contains("keyfile") || !keyfile.isEmpty());
    }

    void pinContinueNeedsFourCharactersInEach_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("three each") << "123"
                                    << "123" << false;
        QTest::newRow("four each") << "1234"
                                   << "1234" << true;
        // Only the lengths count at this point, so 1234 and 9999 enable continue. The two entries
        // are compared later, in continueClicked.
        QTest::newRow("four, differing") << "1234"
                                         << "9999" << true;
        // Each entry has to reach four characters by itself: five in the first do not make up for
        // three in the second.
        QTest::newRow("one short") << "12345"
                                   << "123" << false;
    }
    void pinContinueNeedsFourCharactersInEach()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, enabled);
        PinSetup setup;
        SecureInput a, b;
        setup.setNewPassword(&a);
        setup.setConfirmPassword(&b);
        setup.setError("earlier");
        AuthFixture::type(a, first);
        AuthFixture::type(b, second);
        // The check is asked for once both entries are in. By then the message set above must be
        // gone as well.
        setup.checkContinueEnabled();
        QCOMPARE(setup.continueEnabled(), enabled);
        QCOMPARE(setup.error(), QString());
    }

    void pinIsRegisteredAsItsDigestAndTurnsQuickUnlockOn()
    {
        f->fake.core->reply("master/enable_pin", ok());
        PinSetup setup;
        SecureInput a, b;
        setup.setNewPassword(&a);
        setup.setConfirmPassword(&b);
        AuthFixture::type(a, "1234");
        AuthFixture::type(b, "1234");
        QSignalSpy done(&setup, &PinSetup::pinsetupDone);
        QVERIFY(!f->secure->quickPinEnable());
        setup.continueClicked();
        QCOMPARE(done.count(), 1);
        // The whole data object is compared, so nothing but the digest may be sent along with the
        // command.
        QCOMPARE(lastData("master/enable_pin"), (QJsonObject{{"pin", kPinDigest}}));
        // Looks for the digits followed by a quote, as a JSON text ending in the plain PIN would
        // show them. The digest ends in 0220 and cannot match by chance.
        QVERIFY(!QJsonDocument(f->fake.core->commands("master/enable_pin").last().command).toJson().contains("1234\""));
        QVERIFY(f->secure->quickPinEnable());
    }

    void pinMismatchOrRefusalSendsOrStoresNothing()
    {
        PinSetup setup;
        SecureInput a, b;
        setup.setNewPassword(&a);
        setup.setConfirmPassword(&b);
        AuthFixture::type(a, "1234");
        // The trailing space is part of the entry. If the entries were trimmed before the
        // comparison, they would match and the command would go out.
        AuthFixture::type(b, "1234 ");
        QSignalSpy done(&setup, &PinSetup::pinsetupDone);
        setup.continueClicked();
        QCOMPARE(setup.error(), QString("PIN mismatch."));
        QVERIFY(f->fake.core->commands("master/enable_pin").isEmpty());

        // AuthFixture::type replaces what the input held. If it appended, the entries would still
        // differ and the core's refusal below would never be reached.
        AuthFixture::type(b, "1234");
        f->fake.core->reply("master/enable_pin", failed());
        setup.continueClicked();
        // The refusal came with an empty message, so the prompt shows its own short default. Quick
        // unlock stays off, since it is switched on only once the core has accepted the PIN.
        QCOMPARE(setup.error(), QString("Error"));
        QCOMPARE(done.count(), 0);
        QVERIFY(!f->secure->quickPinEnable());
    }

    void changeContinueNeedsBothEntriesOnTheFirstPageOnly()
    {
        ChangePassword change;
        SecureInput a, b;
        change.setNewPassword(&a);
        change.setConfirmPassword(&b);
        AuthFixture::type(a, "n");
        QVERIFY(!change.continueEnabled());
        AuthFixture::type(b, "c");
        QVERIFY(change.continueEnabled());
        erase(a);
        QVERIFY(!change.continueEnabled());
        AuthFixture::type(a, "n");
        // The entries matter on page 0. On page 1, where done moves the prompt, the empty
        // confirmation no longer disables continue.
        change.setPageNumber(1);
        erase(b);
        QVERIFY(change.continueEnabled());
    }

    // The strength comes from the core each time the password changes, unless a key file is
    // chosen; then it is -1. The steps below build on each other: the estimate is 3, becomes -1
    // with the key file, and returns to 3 without it.
    void strengthIsEstimatedOnlyWithoutAKeyfile()
    {
        f->fake.core->reply("master/estimate", ok({{"strength", QJsonObject{{"score", 3}}}}));
        f->fake.core->reply("generator/check_filesize", ok());
        ChangePassword change;
        SecureInput a;
        change.setNewPassword(&a);
        AuthFixture::type(a, "five six words");
        QCOMPARE(change.passwordStrength(), 3);
        QCOMPARE(f->fake.core->commands("master/estimate").last().secret, QString("five six words"));
        // The password is sent as the secret, so the data holds nothing but the flag.
        QCOMPARE(lastData("master/estimate"), (QJsonObject{{"isVaultPassword", true}}));

        // The path is first put to the core as generator/check_filesize, and the file is taken
        // because that reply is a success. The URL is already a local path in that command.
        change.pickedKeyfile("file:///keys/k.kelvrakey");
        QVERIFY(change.hasKeyfile());
        QCOMPARE(change.keyfilePath(), QString("/keys/k.kelvrakey"));
        QCOMPARE(lastData("generator/check_filesize"), (QJsonObject{{"path", "/keys/k.kelvrakey"}}));
        QCOMPARE(change.passwordStrength(), -1);
        // The core would still answer with 3, so a result of -1 shows that typing does not bring
        // the estimate back while a key file is chosen.
        AuthFixture::type(a, "five six words more");
        QCOMPARE(change.passwordStrength(), -1);

        // Both parts of the choice are undone, the flag and the path. The estimate is then back
        // without further typing.
        change.setHasKeyfile(false);
        change.setKeyfilePath("");
        QCOMPARE(change.passwordStrength(), 3);

        // A refused estimate keeps the last score of 3 instead of falling back to -1.
        f->fake.core->reply("master/estimate", failed());
        AuthFixture::type(a, "x");
        QCOMPARE(change.passwordStrength(), 3);
    }

    void refusedKeyfileKeepsTheEarlierChoice()
    {
        f->fake.core->reply("generator/check_filesize", failed());
        f->fake.core->reply("generator/generate_keyfile", coreRefusal("Cannot write"));
        ChangePassword change;
        change.pickedKeyfile("/big.bin");
        QVERIFY(!change.hasKeyfile());
        QCOMPARE(change.keyfilePath(), QString());
        // The size refusal carried no message, and no default text is put in its place. The failed
        // generation below does show the message that the core gave.
        QCOMPARE(change.error(), QString());
        change.generateKeyfile("/ro/new.kelvrakey");
        QCOMPARE(change.error(), QString("Cannot write"));
        QVERIFY(!change.hasKeyfile());
    }

    void mismatchedEntriesAreTold()
    {
        ChangePassword change;
        SecureInput a, b;
        change.setNewPassword(&a);
        change.setConfirmPassword(&b);
        AuthFixture::type(a, "one");
        AuthFixture::type(b, "two");
        QVERIFY(!change.doPasswordsMatch());
        QCOMPARE(change.error(), QString("Your password and confirmation password do not match."));
        // A mismatch does not move the prompt on to the progress page, so the entries can be
        // corrected there.
        QCOMPARE(change.pageNumber(), 0);
        AuthFixture::type(b, "one");
        QVERIFY(change.doPasswordsMatch());
        QCOMPARE(change.error(), QString());
    }

    // What a change sends and what a successful one updates.
    void changeOfThePrimaryVaultsPassword()
    {
        f->fake.core->reply("master/change_password",
                            ok({{"primary_vault", CoreVault::info({{"vault_uuid", "primary"}, {"open", true}})}}));
        f->secure->setShowLastUsedKeyfilePath(true);
        ChangePassword change;
        SecureInput a;
        change.setNewPassword(&a);
        change.setVaultUUID("primary");
        AuthFixture::type(a, "new secret");
        change.setKeyfilePath("/keys/new.kelvrakey");
        change.setHasKeyfile(true);
        QSignalSpy started(&change, &ChangePassword::createProcessStarted);
        QSignalSpy finished(&change, &ChangePassword::createProcessFinished);
        change.done();
        // The second call comes while the first change is still running and must do nothing: one
        // start signal and one recorded command are expected.
        change.done();
        QCOMPARE(change.pageNumber(), 1);
        QCOMPARE(started.count(), 1);
        // QSignalSpy::wait counts only signals that arrive while it waits, so this also shows that
        // the change had not finished when done returned.
        QVERIFY(finished.wait(5000));
        QVERIFY(finished.at(0).at(0).toBool());
        const auto sent = f->fake.core->commands("master/change_password");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).secret, QString("new secret"));
        // The vault is named in the command itself, next to the data, not inside it.
        QCOMPARE(sent.at(0).command.value("vault_uuid").toString(), QString("primary"));
        QCOMPARE(sent.at(0).command.value("data").toObject(),
                 (QJsonObject{{"hint", "qspf-80"}, {"have_keyfile", true}, {"keyfile", "/keys/new.kelvrakey"}}));
        // Once the change has succeeded, the new path replaces the remembered one for the primary
        // vault, and the sync engine is told which vault has a new password.
        QCOMPARE(f->preferences->getKeyfilePath("primary"), QString("/keys/new.kelvrakey"));
        QCOMPARE(lastData("sync/local_pwd_changed"), (QJsonObject{{"vault_uuid", "primary"}}));
    }

    void changeOfASecondaryVaultLeavesThePrimaryAlone()
    {
        f->fake.core->reply("master/change_password", ok({{"primary_vault", CoreVault::info({{"open", true}})}}));
        f->preferences->setKeyfilePath("primary", "/keys/old.kelvrakey");
        ChangePassword change;
        SecureInput a;
        change.setNewPassword(&a);
        change.setVaultUUID("0b5e3a8c-1f7d-4c9e-9a55-2d6f0e4b7c21");
        // Only the path is set here and setHasKeyfile is not called. The leftover path must not be
        // sent: the data says have_keyfile false and has no keyfile field.
        change.setKeyfilePath("/keys/stale.kelvrakey");
        QSignalSpy finished(&change, &ChangePassword::createProcessFinished);
        change.done();
        QVERIFY(finished.wait(5000));
        QCOMPARE(lastData("master/change_password"), (QJsonObject{{"hint", "qspf-80"}, {"have_keyfile", false}}));
        QCOMPARE(f->preferences->getKeyfilePath("primary"), QString("/keys/old.kelvrakey"));
        // The sync engine hears of the new password for a secondary vault too, although the path
        // remembered for the primary one stays as it was.
        QCOMPARE(f->fake.core->commands("sync/local_pwd_changed").size(), 1);
    }

    void failedChangeStaysOnTheProgressPageWithItsMessage()
    {
        f->fake.core->reply("master/change_password", failed());
        ChangePassword change;
        QSignalSpy finished(&change, &ChangePassword::createProcessFinished);
        change.done();
        QVERIFY(finished.wait(5000));
        QVERIFY(!finished.at(0).at(0).toBool());
        // The prompt does not return to page 0 by itself after a failure. It stays on page 1 and
        // shows its own text, as the refusal had none.
        QCOMPARE(change.pageNumber(), 1);
        QCOMPARE(change.error(), QString("There seems to be an issue in creating the vault."));
        QVERIFY(f->fake.core->commands("sync/local_pwd_changed").isEmpty());
    }

    void syncErrorPredicates()
    {
        QVERIFY(isResolvableSyncError(301985));
        QVERIFY(isResolvableSyncError(102989));
        QVERIFY(isResolvableSyncError(991));
        // 301985 above and 301990 share their first four digits but give opposite answers, so a
        // match on the leading part of the code would be wrong.
        QVERIFY(!isResolvableSyncError(301990));
        QVERIFY(isHostNotResolvedSyncError(204006));
        QVERIFY(!isHostNotResolvedSyncError(16));
    }

    void mismatchErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("keyfile");
        QTest::addColumn<QString>("error");
        // Code -989 has two texts, picked by whether a key file path is set, because with a key
        // file either of the two may be the wrong one.
        QTest::newRow("wrong password") << -989 << ""
                                        << "Incorrect Password.";
        QTest::newRow("wrong password or key file") << -989 << "/k.kelvrakey"
                                                    << "Invalid Password or Keyfile.";
        QTest::newRow("unreadable key file") << -998 << "/k.kelvrakey"
                                             << "Error reading Keyfile.";
        // Codes without a text of their own are put at the end of the general message. Zero is
        // treated the same way and shown as Error 0.
        QTest::newRow("anything else") << -1 << ""
                                       << "Something went wrong. Error -1";
        QTest::newRow("no code") << 0 << ""
                                 << "Something went wrong. Error 0";
    }
    void mismatchErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, keyfile);
        QFETCH(QString, error);
        // This prompt's secret goes through the cloudWithSecret hook, so the refusal is set here
        // and not scripted on the fake core.
        cloudSecretReply = failed(code);
        PasswordMismatchAuthenticator prompt;
        prompt.setVaultUUID("primary");
        prompt.base()->setKeyfilePath(keyfile);
        QSignalSpy result(&prompt, &PasswordMismatchAuthenticator::authenticatedChanged);
        prompt.authenticate();
        QCOMPARE(result.count(), 1);
        QCOMPARE(prompt.base()->error(), error);
        // Unlike MasterPasswordAuthenticator, this prompt leaves progress on after a refusal. Code
        // that shows both cannot take the end of progress as the sign of a failure.
        QVERIFY(prompt.base()->progressing());
    }

    void mismatchValidationRemembersOnlyThePrimaryKeyfile_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("primary") << "primary"
                                 << "/keys/k.kelvrakey";
        QTest::newRow("secondary") << "0b5e3a8c-1f7d-4c9e-9a55-2d6f0e4b7c21"
                                   << "";
    }
    void mismatchValidationRemembersOnlyThePrimaryKeyfile()
    {
        QFETCH(QString, vault);
        QFETCH(QString, remembered);
        cloudSecretReply = ok();
        f->secure->setShowLastUsedKeyfilePath(true);
        PasswordMismatchAuthenticator prompt;
        SecureInput input;
        prompt.base()->setPassword(&input);
        AuthFixture::type(input, "remote pw");
        prompt.setVaultUUID(vault);
        prompt.base()->setKeyfilePath("file:///keys/k.kelvrakey");
        prompt.authenticate();
        QVERIFY(prompt.authenticated());
        // The hook was called once, so the validation does not repeat the command after a success.
        QCOMPARE(cloudSecretCommands.size(), 1);
        QCOMPARE(cloudSecretCommands.at(0).secret, QString("remote pw"));
        QCOMPARE(cloudSecretCommands.at(0).command.value("action").toString(), QString("validate_master_password"));
        QCOMPARE(cloudSecretCommands.at(0).command.value("data").toObject(),
                 (QJsonObject{{"vault_uuid", vault}, {"keyfile", "/keys/k.kelvrakey"}}));
        // The path is remembered for the vault "primary" only. For the secondary row it stays
        // empty, or the primary vault would later offer another vault's key file.
        QCOMPARE(f->preferences->getKeyfilePath("primary"), remembered);
        // The live vault object has to show the path as well as the preferences, with no new
        // status in between.
        QCOMPARE(f->primary->keyfilePath(), remembered);
    }

    void overwriteOfTheRemoteCopy()
    {
        f->fake.core->reply("sync/overwrite_cloud", failed(-1));
        PasswordMismatchAuthenticator prompt;
        prompt.setVaultUUID("primary");
        // The call gives its result directly, and the same prompt can be used for another try
        // after a refusal. No password is needed, so the command takes the normal way to the core.
        QVERIFY(!prompt.overwriteWithLocalDatabase());
        QCOMPARE(prompt.base()->error(), QString("Something went wrong. Error -1"));
        f->fake.core->reply("sync/overwrite_cloud", ok());
        QVERIFY(prompt.overwriteWithLocalDatabase());
        QCOMPARE(lastData("sync/overwrite_cloud"), (QJsonObject{{"vault_uuid", "primary"}}));
    }

    void helpDataOfTheRemoteCopy_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("timeAvailable");
        QTest::newRow("with a change time")
            << true << QJsonObject{{"last_password_changed_time", 1700000000}, {"last_password_changing_device", "PC"}}
            << false << true;
        // A time of zero counts as no time, just like a missing one. The help text is still built
        // in both cases; it is empty only when the sync status reports no error.
        QTest::newRow("time zero") << true << QJsonObject{{"last_password_changed_time", 0}} << false << false;
        QTest::newRow("time missing") << true << QJsonObject{} << false << false;
        QTest::newRow("no error") << false << QJsonObject{{"last_password_changed_time", 5}} << true << true;
    }
    void helpDataOfTheRemoteCopy()
    {
        QFETCH(bool, isError);
        QFETCH(QJsonObject, meta);
        QFETCH(bool, empty);
        QFETCH(bool, timeAvailable);
        // The error details are JSON kept as text inside the reply, so the prompt has to parse
        // them separately to reach cloud_meta.
        const QString info = QJsonDocument(QJsonObject{{"cloud_meta", meta}}).toJson();
        f->fake.core->reply("sync/get_sync", CoreSync::syncing({{"isError", isError}, {"sync_error_info", info}}));
        PasswordMismatchAuthenticator prompt;
        const QString help = prompt.cloudRememberPasswordHelpJSON();
        QCOMPARE(help.isEmpty(), empty);
        QCOMPARE(prompt.cloudPasswordTimeAvailable(), timeAvailable);
        if (!empty) {
            const QJsonObject parsed = QJsonDocument::fromJson(help.toUtf8()).object();
            // This field is not in the metadata: the prompt adds it, even for the rows where the
            // time is zero or missing.
            QVERIFY(parsed.contains("last_password_changed_time_string"));
            // In rows without a device both sides are undefined and compare equal, so the prompt
            // may not fill in a device of its own.
            QCOMPARE(parsed.value("last_password_changing_device"), meta.value("last_password_changing_device"));
        }
    }

    // Without a folder both variants fail before a command is sent. Even authenticateVersion5Data,
    // which otherwise answers later, has given its result by the time it returns.
    void restoreNeedsItsFolder()
    {
        RestoreAuthenticator prompt;
        QSignalSpy result(&prompt, &RestoreAuthenticator::authenticatedChanged);
        prompt.authenticate(false);
        prompt.authenticateVersion5Data(false);
        QCOMPARE(result.count(), 2);
        QCOMPARE(prompt.base()->error(), QString("Error creating temporary files in the system."));
        QVERIFY(!prompt.base()->progressing());
        QVERIFY(f->fake.core->commands().isEmpty());
    }

    void restoreVaultNameDefaultsToPrimary()
    {
        RestoreAuthenticator prompt;
        QCOMPARE(prompt.creatingVaultName(), QString("Primary"));
        QSignalSpy changed(&prompt, &RestoreAuthenticator::creatingVaultNameChanged);
        prompt.setCreatingVaultName("Work");
        // An empty name falls back to "Primary". Coming from "Work" that is a real change, which
        // makes it the second signal.
        prompt.setCreatingVaultName("");
        QCOMPARE(prompt.creatingVaultName(), QString("Primary"));
        QCOMPARE(changed.count(), 2);
    }

    void restoreOfCurrentData_data()
    {
        QTest::addColumn<QString>("keyfile");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << "" << true << "";
        QTest::newRow("wrong password") << "" << false << "Incorrect Password.";
        QTest::newRow("wrong password or key file") << "/k.kelvrakey" << false << "Invalid Password or Keyfile.";
    }
    void restoreOfCurrentData()
    {
        QFETCH(QString, keyfile);
        QFETCH(bool, success);
        QFETCH(QString, error);
        const QJsonObject reply = success ? ok({{"vault_uuid", "v"},
                                                {"attachments", QJsonArray()},
                                                {"path", ""},
                                                {"result", 3},
                                                {"source_deleted", false}})
                                          : failed();
        f->fake.core->reply("master/validate_restore_vault", reply);
        RestoreAuthenticator prompt;
        SecureInput input;
        prompt.base()->setPassword(&input);
        AuthFixture::type(input, "backup pw");
        prompt.setRestoreDirPath("/tmp/restore/");
        prompt.setCreatingVaultName("Work");
        prompt.base()->setKeyfilePath(keyfile);
        QSignalSpy result(&prompt, &RestoreAuthenticator::authenticatedChanged);
        QSignalSpy results(&prompt, &RestoreAuthenticator::authResultChanged);
        prompt.authenticate(true);
        prompt.authenticate(true);
        QCOMPARE(result.count(), 2);
        QCOMPARE(result.at(1).at(0).toBool(), success);
        // Two equal accepted replies raise authResultChanged once, while authenticatedChanged
        // comes with each attempt. A refusal does not raise authResultChanged at all.
        QCOMPARE(results.count(), success ? 1 : 0);
        // Progress ends after a refusal but stays on after an accepted password.
        QCOMPARE(prompt.base()->progressing(), success);
        QCOMPARE(prompt.base()->error(), error);
        const RecordedCommand sent = f->fake.core->commands("master/validate_restore_vault").last();
        QCOMPARE(sent.secret, QString("backup pw"));
        // The expected data is built as the prompt should build it: the keyfile field exists only
        // if a path was set, and the password appears only as the secret.
        QJsonObject data{{"path", "/tmp/restore/"}, {"vault_name", "Work"}, {"save_mp_as_item", true}};
        if (!keyfile.isEmpty())
            data.insert("keyfile", keyfile);
        QCOMPARE(sent.command.value("data").toObject(), data);
    }

    void restoreOfPreviousGenerationDataRunsOnAWorker()
    {
        f->fake.core->reply("master/validate_restore_vault5", failed());
        RestoreAuthenticator prompt;
        prompt.setRestoreDirPath("/tmp/restore/");
        // A key file is set to show that it is ignored for this kind of data: it is left out of
        // the command, and the error speaks of the password alone.
        prompt.base()->setKeyfilePath("/k.kelvrakey");
        QSignalSpy result(&prompt, &RestoreAuthenticator::authenticatedChanged);
        prompt.authenticateVersion5Data(false);
        QVERIFY(result.wait(5000));
        QVERIFY(!result.at(0).at(0).toBool());
        QCOMPARE(prompt.base()->error(), QString("Incorrect Password."));
        QVERIFY(!lastData("master/validate_restore_vault5").contains("keyfile"));
    }

    void upgradeIsRefusedWhileAPrimaryVaultExists()
    {
        // Locked means that there is a primary vault. The upgrade creates one, so it must be
        // turned down before the core is asked and before the old database is touched.
        f->primary->setState(KelvraEnum::VaultState_Locked);
        touch(previous.filePath("tarnova.db"));
        UpgradePreviousAuthenticator prompt;
        QSignalSpy finished(&prompt, &UpgradePreviousAuthenticator::upgradeProcessFinished);
        prompt.authenticate();
        // The refusal is signalled within authenticate. An upgrade that is really started reports
        // later, and the other upgrade tests have to wait for it.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!finished.at(0).at(0).toBool());
        QVERIFY(f->fake.core->commands("master/upgrade_db5").isEmpty());
        QVERIFY(QFile::exists(previous.filePath("tarnova.db")));
    }

    void upgradeFailuresKeepTheOldFiles_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong password") << -991 << "Incorrect Password.";
        // In PasswordMismatchAuthenticator code -998 has a key file text of its own. Here it falls
        // under the general message, so the codes cannot share one table.
        QTest::newRow("empty database") << -998 << "There seems to be an issue in upgrading the data.";
        QTest::newRow("no code") << 0 << "There seems to be an issue in upgrading the data.";
    }
    void upgradeFailuresKeepTheOldFiles()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        // An empty status sets the primary vault to None. Otherwise the upgrade could be refused
        // for an existing vault and the core's reply would not be reached.
        f->primary->updateFromStatus({});
        f->fake.core->reply("master/upgrade_db5", failed(code));
        touch(previous.filePath("tarnova.db"));
        touch(previous.filePath("extension.db"));
        UpgradePreviousAuthenticator prompt;
        QSignalSpy finished(&prompt, &UpgradePreviousAuthenticator::upgradeProcessFinished);
        prompt.authenticate();
        QVERIFY(finished.wait(5000));
        QVERIFY(!finished.at(0).at(0).toBool());
        QCOMPARE(prompt.base()->error(), error);
        QVERIFY(!prompt.base()->progressing());
        // The database and its side file are moved or removed only after a success, so a failed
        // upgrade can be tried again with the same data.
        QVERIFY(QFile::exists(previous.filePath("tarnova.db")));
        QVERIFY(QFile::exists(previous.filePath("extension.db")));
    }

    // The old database goes to the first free backup name; side files go.
    void upgradeTidiesThePreviousFiles_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("backup");
        QTest::newRow("no backup yet") << QStringList{} << "tarnova.db.backup";
        QTest::newRow("backup taken") << QStringList{"tarnova.db.backup"} << "tarnova.db.backup2";
        // The names run from tarnova.db.backup straight to backup2 and on to backup10, ten in all;
        // there is no backup1.
        QStringList all{"tarnova.db.backup"};
        for (int n = 2; n <= 10; ++n)
            all << "tarnova.db.backup" + QString::number(n);
        // With no free name left, the database keeps its own name rather than replacing an older
        // backup.
        QTest::newRow("all ten taken") << all << "tarnova.db";
    }
    void upgradeTidiesThePreviousFiles()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, backup);
        // A new folder for each row keeps the backups of one row from taking names in the next.
        QTemporaryDir folder;
        // The hook refers to a local folder and is valid only until this function returns; cleanup
        // then replaces the services.
        PromptServices::current().previousDatabasePath = [&folder] { return folder.filePath("tarnova.db"); };
        f->primary->updateFromStatus({});
        f->fake.core->reply("master/upgrade_db5", ok({{"primary_vault", CoreVault::info({{"open", true}})}}));
        touch(folder.filePath("tarnova.db"));
        touch(folder.filePath("extension.db"));
        touch(folder.filePath("dropbox.db"));
        for (const QString& name : taken)
            touch(folder.filePath(name));
        UpgradePreviousAuthenticator prompt;
        SecureInput input;
        prompt.base()->setPassword(&input);
        AuthFixture::type(input, "old");
        QSignalSpy finished(&prompt, &UpgradePreviousAuthenticator::upgradeProcessFinished);
        prompt.authenticate();
        QVERIFY(finished.wait(5000));
        QVERIFY(finished.at(0).at(0).toBool());
        // Success is reported through upgradeProcessFinished alone; authenticated stays false even
        // though the core accepted the password.
        QVERIFY(!prompt.authenticated());
        const RecordedCommand sent = f->fake.core->commands("master/upgrade_db5").last();
        QCOMPARE(sent.secret, QString("old"));
        QCOMPARE(sent.command.value("data").toObject(),
                 (QJsonObject{{"vault_name", "Primary"}, {"path", folder.filePath("tarnova.db")}}));
        QVERIFY(!QFile::exists(folder.filePath("extension.db")));
        QVERIFY(!QFile::exists(folder.filePath("dropbox.db")));
        QFile kept(folder.filePath(backup));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // touch wrote the original path into the database, and into each existing backup that
        // backup's own path. The content therefore shows that the old database is what ended up
        // under this name.
        QCOMPARE(kept.readAll(), folder.filePath("tarnova.db").toUtf8());
        // The vault was None before the upgrade. The open primary_vault in the reply takes it to
        // Ready with no separate status update in this test.
        QCOMPARE(f->primary->state(), KelvraEnum::VaultState_Ready);
    }
};

QTEST_MAIN(PromptsTest)
#include "tst_Prompts.moc"
