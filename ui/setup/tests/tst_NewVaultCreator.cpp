/*
 * Drives a NewVaultCreator through its password, confirmation and creation pages without a real
 * core. ScriptedSetup stands behind it: a test first scripts the reply to a core command, then
 * acts on the wizard, then reads the wizard's properties and the commands the scripted core
 * recorded. Fresh objects are built before each test, so replies and typed text do not carry over.
 * Creation ends through a signal from the event loop, so the tests that create a vault wait for it
 * before they look at the result.
 */
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ScriptedCore.h"

#include "setup/services/SetupServices.h"
#include "setup/wizard/NewVaultCreator.h"

#include "unlock/secret/SecureInput.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The const text is copied into a local first, so whatever append does with its argument, the
// caller's string stays usable for later comparisons.
void type(SecureInput& input, const QString& text)
{
    QString field = text;
    input.append(field, field.size(), true);
}

} // namespace

// The new-vault wizard's pages, feedback and creation against a scripted core.
class NewVaultCreatorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedSetup> setup;
    std::unique_ptr<NewVaultCreator> wizard;
    // Both inputs reach the wizard as raw pointers while the fixture keeps ownership, so they have
    // to live at least as long as the wizard.
    std::unique_ptr<SecureInput> password;
    std::unique_ptr<SecureInput> confirmation;

    // The step() between the two inputs moves the wizard from page 0 to page 1. It is left there
    // with nothing created, and the caller decides what happens next by calling done().
    void typeBoth(const QString& first, const QString& second)
    {
        type(*password, first);
        wizard->step();
        type(*confirmation, second);
    }

private slots:
    void init()
    {
        setup = std::make_unique<ScriptedSetup>();
        // Default answer for tests that type a password. Score 1 is already enough for Continue,
        // and the suggestions and warning are codes which the wizard must turn into readable
        // sentences.
        setup->core->reply(
            "master/estimate",
            QJsonObject{{"success", true},
                        {"strength",
                         QJsonObject{{"score", 1},
                                     {"suggestions", QJsonArray{"avoid_sequences", "dates_are_often_easy_to_guess"}},
                                     {"warning", "this_is_common_password_or_name"},
                                     {"cracktime", 0},
                                     {"cracktimedisplay", ""},
                                     {"type", ""}}}});
        wizard = std::make_unique<NewVaultCreator>();
        password = std::make_unique<SecureInput>();
        confirmation = std::make_unique<SecureInput>();
        wizard->setNewPassword(password.get());
        wizard->setConfirmPassword(confirmation.get());
    }
    void cleanup()
    {
        // The wizard goes first because it holds pointers to both inputs. The scripted services go
        // last, so they are still there while the wizard is destroyed.
        wizard.reset();
        password.reset();
        confirmation.reset();
        setup.reset();
    }

    void freshWizard()
    {
        QVERIFY(wizard->showPasswordLengthWarning());
        // -1 means that there is no estimate yet, which keeps it apart from a real score such as
        // the scripted 1.
        QCOMPARE(wizard->passwordStrength(), -1);
        QVERIFY(!wizard->continueEnabled());
        QCOMPARE(wizard->title(), QString("Set up Vault"));
    }

    // Typing runs the estimate with the typed secret; a key file stops it.
    void passwordFeedback()
    {
        type(*password, "abc123");
        QCOMPARE(wizard->passwordStrength(), 1);
        // The codes are translated one by one and joined with a line break in the order the core
        // sent them: "avoid_sequences" gives the first line, "dates_are_often_easy_to_guess" the
        // second.
        QCOMPARE(wizard->suggestions(), QString("Avoid sequences.\nDates are often easy to guess."));
        QCOMPARE(wizard->warning(), QString("Contains common password or a name."));
        QVERIFY(!wizard->showPasswordLengthWarning());
        QVERIFY(wizard->continueEnabled());
        QCOMPARE(setup->core->commands("master/estimate").last().secret, QString("abc123"));

        // The file URL is stored as a local path. Taking a key file also resets the strength to -1
        // and clears the suggestions, although "abc123" is still typed.
        wizard->setKeyfilePath("file:///tmp/k.kelvrakey");
        QCOMPARE(wizard->keyfilePath(), QString("/tmp/k.kelvrakey"));
        QCOMPARE(wizard->passwordStrength(), -1);
        QVERIFY(wizard->suggestions().isEmpty());
        QVERIFY(!wizard->showPasswordLengthWarning());
        // Counted before the key file is dropped, so the next check proves that dropping it sends
        // exactly one new estimate without any further typing.
        const int estimates = setup->core->commands("master/estimate").size();
        wizard->setKeyfilePath(QString());
        QCOMPARE(setup->core->commands("master/estimate").size(), estimates + 1);
        QCOMPARE(wizard->passwordStrength(), 1);
    }

    // A refused key file shows the core's text; Continue stays usable for the typed password.
    void keyFileRefused()
    {
        setup->core->reply("generator/generate_keyfile", coreRefusal("Cannot write."));
        wizard->generateKeyfile("file:///nonexistent/k.kelvrakey");
        QCOMPARE(wizard->error(), QString("Cannot write."));
        QVERIFY(wizard->keyfilePath().isEmpty());
        // The core must receive a plain path, so the wizard has to strip the file scheme before it
        // sends the command.
        QCOMPARE(setup->core->commands("generator/generate_keyfile")
                     .first()
                     .request.value("data")
                     .toObject()
                     .value("path")
                     .toString(),
                 QString("/nonexistent/k.kelvrakey"));
        type(*password, "x");
        QVERIFY(wizard->continueEnabled());

        // A later file that passes the check clears the old error. This one is given as a plain
        // path, which must come through unchanged just as a URL is converted.
        setup->core->reply("generator/check_filesize", QJsonObject{{"success", true}});
        wizard->pickedKeyfile("/tmp/k.kelvrakey");
        QVERIFY(wizard->error().isEmpty());
        QCOMPARE(wizard->keyfilePath(), QString("/tmp/k.kelvrakey"));
    }

    // The core's file check refuses without a text: the wizard still says why nothing happened.
    void keyFileRefusedWithoutText()
    {
        // With no text from the core, the fallback message depends on the command: a refused check
        // and a refused creation have different wording. In both cases no path is kept.
        setup->core->reply("generator/check_filesize", coreRefusal());
        wizard->pickedKeyfile("file:///tmp/empty.kelvrakey");
        QCOMPARE(wizard->error(), QString("This file cannot be used as a Keyfile."));
        QVERIFY(wizard->keyfilePath().isEmpty());
        setup->core->reply("generator/generate_keyfile", coreRefusal());
        wizard->generateKeyfile("file:///tmp/new.kelvrakey");
        QCOMPARE(wizard->error(), QString("The Keyfile could not be created."));
        QVERIFY(wizard->keyfilePath().isEmpty());
    }

    // Walks the page limits: back() and done() do nothing on page 0, step() does not go beyond
    // page 1, and a mismatch keeps the user there. No create command may be sent on the way.
    void pages()
    {
        wizard->back();
        wizard->done(false);
        QCOMPARE(wizard->pageNumber(), 0);
        typeBoth("abc", "abd");
        QCOMPARE(wizard->title(), QString("Verify"));
        wizard->step();
        QCOMPARE(wizard->pageNumber(), 1);
        wizard->done(false);
        QCOMPARE(wizard->error(), QString("Your password and confirmation password do not match."));
        QCOMPARE(wizard->pageNumber(), 1);
        // Typing in the confirmation is enough to clear the mismatch error; no second done() is
        // needed.
        type(*confirmation, "abc");
        QVERIFY(wizard->error().isEmpty());
        wizard->back();
        QCOMPARE(wizard->pageNumber(), 0);
        QCOMPARE(wizard->title(), QString("Set up Vault"));
        QVERIFY(setup->core->commands("master/create").isEmpty());
    }

    void createCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedIcon");
        // The test sets the icon "vault/v5" for both rows. With the id "primary" the empty name is
        // stored as "Primary" and the icon is dropped, while the second row keeps its name and
        // icon.
        QTest::newRow("primary ignores the icon") << ""
                                                  << "primary"
                                                  << "Primary"
                                                  << "";
        QTest::newRow("secondary") << "Work"
                                   << "7d3c4b2a-1e0f-4a9b-8c7d-6e5f4a3b2c1d"
                                   << "Work"
                                   << "vault/v5";
    }
    void createCommand()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        QFETCH(QString, storedName);
        QFETCH(QString, storedIcon);
        // The new vault's id comes from the core, so the value scripted here must return as
        // vault_uuid in the create request.
        setup->core->reply("utils/generate_uuid", QJsonObject{{"uuid", uuid}});
        setup->core->reply("master/create",
                           QJsonObject{{"success", true}, {"vault", CoreVault::info({{"open", true}})}});
        wizard->setVaultName(name);
        wizard->setVaultIcon("vault/v5");
        QSignalSpy started(wizard.get(), &NewVaultCreator::createProcessStarted);
        QSignalSpy finished(wizard.get(), &NewVaultCreator::createProcessFinished);
        typeBoth("same words", "same words");
        wizard->done(true);
        QCOMPARE(wizard->pageNumber(), 2);
        // The start is signalled inside done(), so it can be checked at once. The end arrives
        // later and needs QTRY_COMPARE to run the event loop.
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        const auto create = setup->core->commands("master/create").first();
        QCOMPARE(create.secret, QString("same words"));
        QCOMPARE(create.request.value("vault_uuid").toString(), uuid);
        const QJsonObject data = create.request.value("data").toObject();
        QCOMPARE(data.value("vault_name").toString(), storedName);
        QCOMPARE(data.value("vault_icon").toString(), storedIcon);
        // This is the argument given to done(), passed on to the core.
        QCOMPARE(data.value("save_mp_as_item").toBool(), true);
        QVERIFY(!data.contains("keyfile"));
        // Page 2 cannot be left with back() once creation has begun.
        wizard->back();
        QCOMPARE(wizard->pageNumber(), 2);
    }

    void createFailures_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pathErrors");
        // The code picks the way a failure is reported: -981 raises the path signal once and
        // leaves the error text empty, while -1 sets the general text and raises no path signal.
        // Both finish with false.
        QTest::newRow("vault folder not made") << -981 << "" << 1;
        QTest::newRow("other failure") << -1 << "There seems to be an issue in creating the vault." << 0;
    }
    void createFailures()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(int, pathErrors);
        setup->core->reply("master/create", coreRefusal("", code));
        QSignalSpy pathError(wizard.get(), &NewVaultCreator::errorWhileAccessingPathOccured);
        QSignalSpy finished(wizard.get(), &NewVaultCreator::createProcessFinished);
        typeBoth("a", "a");
        wizard->done(false);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(wizard->error(), error);
        QCOMPARE(pathError.count(), pathErrors);
    }
};

QTEST_MAIN(NewVaultCreatorTest)
#include "tst_NewVaultCreator.moc"
