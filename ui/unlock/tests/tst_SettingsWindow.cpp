// The settings panel in a real window under Xvfb, typed into with xdotool over
// the scripted core: the PIN is set up from the security page and quick
// unlock turns on; check boxes toggle with Return; the restore prompt keeps the
// panel open while it checks; the password prompts (authorisation, password
// mismatch, change of password, upgrade) take typed passwords to the core and
// show its refusals; the master password changes from the security page.
// Screenshots of the steps are kept beside the test.
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "SettingsHarness.h"
#include "WindowDriver.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include "tools/app/ToolsComponents.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/style/KelvraStyle.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqml.h>
#include <QtTest>

#include <functional>

namespace {

// Icons show up in the screenshots as flat grey rectangles of the requested size, since the id is
// ignored.
class PlainIcons : public QQuickImageProvider {
public:
    PlainIcons() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString&, QSize* size, const QSize& requested) override
    {
        const QSize extent(requested.width() > 0 ? requested.width() : 16,
                           requested.height() > 0 ? requested.height() : 16);
        QPixmap pixmap(extent);
        pixmap.fill(Qt::gray);
        if (size)
            *size = extent;
        return pixmap;
    }
};

} // namespace

// One window and one harness serve the whole run. Qt Test calls initTestCase first, then the slots
// in the order they are declared, then cleanupTestCase, so settings, scripted replies and command
// counts left by one slot are there for the next. Moving or adding a slot can break counts that
// start from zero.
class SettingsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsHarness> harness;
    // Declared after harness, so implicit destruction also takes the view, whose context refers to
    // harness objects, before the harness.
    std::unique_ptr<QQuickView> view;

    // Searches the whole object tree by objectName and gives null when nothing matches, so a wait
    // for something not yet loaded has to test the pointer first. With several matches one is
    // simply picked; the prompt cases share names such as promptPassword and therefore search from
    // their own page instead.
    QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }

    // A QVERIFY in a helper returns only from the helper: a failed screenshot marks the test
    // failed, but the calling slot goes on.
    void screenshot(const QString& name) { QVERIFY(WindowDriver(view.get()).keep(SETTINGS_SCREENSHOT_DIR, name, 300)); }

    // One password prompt: the fields typed into, the button pressed, where the
    // refusal shows, and what the core (or the sync engine) was handed.
    struct PromptCase {
        QString name;
        QString url;
        QVariantMap properties;
        std::function<void()> refuse;
        // Pairs of field objectName and text, typed in this order. The list must not be empty,
        // since its first field tells when the page is ready.
        QList<QPair<QString, QString>> typed;
        QString button;
        QString errorLabel;
        QString refusal;
        // Reads back the secret that arrived, compared with expectedSecret to show that the typed
        // text got through unchanged.
        std::function<QString()> handedOver;
        QString expectedSecret;
        // Scripts a success for a second try. Left null, the case ends after the refusal and
        // accepted is not called, so the two are set or left out together.
        std::function<void()> accept;
        std::function<bool(QQuickItem* page)> accepted;
    };

    QQuickItem* openPage(const PromptCase& prompt)
    {
        // QML functions take and return QVariant, so the arguments are wrapped to match. The
        // result is null both when the call fails and when it returns something other than an
        // item.
        QVariant page;
        const bool opened = QMetaObject::invokeMethod(view->rootObject(), "openPage", Q_RETURN_ARG(QVariant, page),
                                                      Q_ARG(QVariant, prompt.url), Q_ARG(QVariant, prompt.properties));
        return opened ? page.value<QQuickItem*>() : nullptr;
    }

    bool typeInto(QQuickItem* field, const QString& text) const
    {
        if (!field || !click(field))
            return false;
        // The click arrives through the X server, so focus comes only once events are processed.
        // Typing sooner would send the first characters to whatever had the focus.
        if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 3000))
            return false;
        return WindowDriver::xdotool({"type", "--delay", "40", text});
    }

    bool click(QQuickItem* item) const
    {
        // The centre in item coordinates, turned into screen coordinates for the pointer: an item
        // 100 by 40 is clicked at its own (50, 20). The item must not be null and must be in a
        // shown window.
        const QPoint at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        return WindowDriver::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

private slots:
    void initTestCase()
    {
        // A failure here stops the run before the test slots: xdotool drives X windows only.
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        harness = std::make_unique<SettingsHarness>();
        KelvraStyle::registerKelvraStyle(harness->f->preferences.get());
        qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
        qmlRegisterType<SettingsFilePicker>("Kelvra", 1, 0, "FilePickerDialog");
        UnlockComponents::registerQmlTypes();
        ToolsComponents::registerQmlTypes();
        ProtectedText::setBridge(&harness->workerBridge.bridge);
        harness->reply("master/enable_pin", {{"success", true}});

        view = std::make_unique<QQuickView>();
        view->setTitle("Kelvra settings window test");
        QQmlEngine* engine = view->engine();
        engine->addImageProvider("fonticon", new PlainIcons);
        harness->publish(engine->rootContext());
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        QVERIFY2(uiState, qPrintable(state.errorString()));
        uiState->setParent(engine);
        // Set before setSource, so that bindings in the window find gUIState when first evaluated.
        engine->rootContext()->setContextProperty("gUIState", uiState);
        view->setSource(QUrl("qrc:/settingswindow/SettingsWindow.qml"));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->requestActivate();
        // xdotool is given no window to type into; its keys go to the one with the focus. Without
        // an active window they would be lost.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(find("securitySettings"));
    }
    void cleanupTestCase()
    {
        // Order matters: the QML objects go first while the harness objects they refer to still
        // exist, then the bridge pointer is cleared, and only then is the harness, which holds the
        // bridge, destroyed.
        view.reset();
        ProtectedText::setBridge(nullptr);
        harness.reset();
    }

    void pinIsSetUpFromTheSecurityPage()
    {
        screenshot("settings-security");
        QQuickItem* pinBox = find("pinBox");
        QVERIFY(pinBox);
        // pinBox wraps the control that takes the keys; its checkBox property hands over that
        // inner item, and the focus goes there.
        auto* box = pinBox->property("checkBox").value<QQuickItem*>();
        QVERIFY(box);
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        QVERIFY(WindowDriver::xdotool({"key", "space"}));
        QTRY_VERIFY(find("pinSetupPage") && find("firstPin") && find("firstPin")->hasActiveFocus());
        // First field 123, Return to the second, 123 again: the entries agree but have only three
        // digits, so the length hint shows.
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "50", "123"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "50", "123"}));
        QTRY_VERIFY(find("lengthHint")->isVisible());
        screenshot("pin-setup-too-short");
        // The second field now holds 1234 while the first still holds 123.
        QVERIFY(WindowDriver::xdotool({"type", "4"}));
        QVERIFY(WindowDriver::xdotool({"key", "shift+Tab"}));
        // End puts the cursor behind 123 wherever the focus change left it, so the next 4 makes
        // 1234 and the entries match.
        QVERIFY(WindowDriver::xdotool({"key", "End"}));
        QVERIFY(WindowDriver::xdotool({"type", "4"}));
        QTRY_VERIFY(find("pinDone")->isEnabled());
        QVERIFY(WindowDriver::xdotool({"key", "Tab"}));
        // Tab went back to the second field, and Return there finishes the set-up; the button
        // itself isn't clicked.
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_VERIFY(harness->sent("master/enable_pin") == 1);
        // The core is handed a string of 40 hex digits, not the four digits typed.
        QCOMPARE(harness->lastData("master/enable_pin").value("pin").toString(),
                 QString("7110eda4d09e062aa5e4a390b0a572ac0d2c0220"));
        QTRY_VERIFY(!find("pinSetupPage"));
        QVERIFY(harness->f->secure->quickPinEnable());
        QTRY_VERIFY(find("pinBox")->property("checked").toBool());
        screenshot("settings-pin-enabled");
    }

    void checkBoxesToggleWithReturn()
    {
        QVariant tab;
        // tab hands back the tab's button, which is then clicked with the pointer; showTab, used
        // further down, hands back the page itself.
        QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "tab", Q_RETURN_ARG(QVariant, tab),
                                          Q_ARG(QVariant, QString("customize"))));
        auto* tabButton = tab.value<QQuickItem*>();
        QVERIFY(tabButton);
        QVERIFY(click(tabButton));
        QTRY_VERIFY(find("customizeSettings") && find("showSubtitle"));
        QTRY_VERIFY(!find("customizeSettings")->property("freshActivation").toBool());
        auto* box = find("showSubtitle")->property("checkBox").value<QQuickItem*>();
        QVERIFY(box);
        // The starting value is read, not assumed, so the test holds for either default.
        const bool before = harness->f->preferences->showSubtitle();
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_COMPARE(harness->f->preferences->showSubtitle(), !before);
        QCOMPARE(harness->reloadedPreference("showSubtitle").toBool(), !before);
        screenshot("settings-customize");
    }

    void preSharedKeysOpenFromAdvancedAndLeadBack()
    {
        QVariant tab;
        QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "tab", Q_RETURN_ARG(QVariant, tab),
                                          Q_ARG(QVariant, QString("advanced"))));
        QVERIFY(tab.value<QQuickItem*>());
        QVERIFY(click(tab.value<QQuickItem*>()));
        QTRY_VERIFY(find("advancedSettings") && find("preSharedKeys"));
        // A click while the page still slides in would miss the button.
        QTRY_VERIFY(!find("advancedSettings")->property("freshActivation").toBool());
        QVERIFY(click(find("preSharedKeys")));
        QTRY_VERIFY(find("SharingSettings") && find("SharingSettings")->isVisible());
        // Opening the page must ask for the passphrases exactly once; a second request would make
        // this 2.
        QTRY_VERIFY(harness->passphrases.retrieved == 1);
        screenshot("settings-pre-shared-keys");
        QVERIFY(WindowDriver::xdotool({"key", "Escape"}));
        QTRY_VERIFY(!find("SharingSettings"));
        // Escape has to go back one step only: the sharing page goes, the page that opened it
        // stays.
        QVERIFY(find("advancedSettings")->isVisible());
    }

    // The prompts are opened on the panel directly: this harness has no sync engine or restore
    // handler to raise them. The running program's road to the upgrade page (a start on a data
    // folder of the former generation) is taken in ui_program_upgrade_tests.
    void passwordPromptsTakeTypedPasswordsAndShowRefusals()
    {
        // The lambdas below copy this plain pointer; the harness outlives them, as it is destroyed
        // only in cleanupTestCase.
        SettingsHarness* h = harness.get();
        const QList<PromptCase> prompts = {
            {"authorize",
             "qrc:/qml/components/authenticator/MPAuthenticatorPage.qml",
             {},
             [h] { h->reply("/verify_password", coreRefusal().toVariantMap()); },
             {{"promptPassword", "wrong pass"}},
             "promptContinue",
             "promptError",
             "Incorrect Master Password.",
             [h] { return h->lastSecret("/verify_password"); },
             "wrong pass",
             [h] {
                 // The count the next check waits for runs from the start of the whole test: one
                 // command for the refused try and one for this. An earlier slot that sent
                 // /verify_password would upset it.
                 h->reply("/verify_password", {{"success", true}});
             },
             [h](QQuickItem*) { return h->sent("/verify_password") == 2; }},
            {"password-mismatch",
             "qrc:/qml/components/authenticator/PasswordMismatchAuthenticator.qml",
             {{"vaultUUID", "primary"}, {"cloudDisplayText", "Dropbox"}},
             [h] { h->setCloudReply(coreRefusal("", -989).toVariantMap()); },
             {{"promptPassword", "remote pass"}},
             "promptContinue",
             "promptError",
             "Incorrect Password.",
             [h] { return h->cloudSecrets().value(0); },
             "remote pass",
             [h] {
                 // This prompt's answer comes through the cloud reply, not through a named core
                 // command, so it is scripted and read back by separate harness calls.
                 h->setCloudReply({{"success", true}});
             },
             [](QQuickItem* page) {
                 auto* done = page->findChild<QQuickItem*>("doneColumn");
                 return done && done->isVisible();
             }},
            {"change-password",
             "qrc:/qml/components/changePassword/ChangePasswordPage.qml",
             {{"vaultUUID", "primary"}},
             [h] { h->reply("master/change_password", coreRefusal().toVariantMap()); },
             {{"newPassword", "one two three"}, {"confirmPassword", "one two three"}},
             "changeDone",
             "resultLabel",
             "Problem in changing password.",
             [h] { return h->lastSecret("master/change_password"); },
             "one two three",
             nullptr,
             nullptr},
            {"upgrade",
             "qrc:/qml/components/setup/UpgradePrevious.qml",
             {},
             [h] {
                 h->setPrimaryState(0);
                 // The file must be there before the upgrade is tried: the last check of this case
                 // looks for it under the .backup name.
                 h->touch("tarnova.db");
                 h->reply("master/upgrade_db5", coreRefusal("", -991).toVariantMap());
             },
             {{"upgradePassword", "old pass"}},
             "upgradeContinue",
             "upgradeError",
             "Incorrect Password.",
             [h] { return h->lastSecret("master/upgrade_db5"); },
             "old pass",
             [h] {
                 h->reply("master/upgrade_db5",
                          {{"success", true}, {"primary_vault", CoreVault::info({{"open", true}}).toVariantMap()}});
             },
             [h](QQuickItem*) { return h->fileExists("tarnova.db.backup"); }},
        };
        for (const PromptCase& prompt : prompts) {
            // Scripted before the page opens, so that files, vault state and the first reply are
            // in place by the time the page is created.
            prompt.refuse();
            QQuickItem* page = openPage(prompt);
            QVERIFY2(page, qPrintable(prompt.name));
            const auto inPage = [page](const QString& name) { return page->findChild<QQuickItem*>(name); };
            QTRY_VERIFY(!page->property("freshActivation").toBool() && inPage(prompt.typed.first().first) &&
                        inPage(prompt.typed.first().first)->isVisible());
            for (const auto& field : prompt.typed)
                QVERIFY2(typeInto(inPage(field.first), field.second), qPrintable(prompt.name + " " + field.first));
            QTRY_VERIFY(inPage(prompt.button)->isEnabled());
            QVERIFY(click(inPage(prompt.button)));
            QTRY_COMPARE_WITH_TIMEOUT(inPage(prompt.errorLabel)->property("text").toString(), prompt.refusal, 10000);
            QTRY_VERIFY2(inPage(prompt.errorLabel)->isVisible(), qPrintable(prompt.name));
            // Read only after the refusal shows, when the command has surely been answered.
            QCOMPARE(prompt.handedOver(), prompt.expectedSecret);
            screenshot("prompt-" + prompt.name + "-refused");
            if (prompt.accept) {
                prompt.accept();
                // A refusal leaves the prompt idle again before the next try can start.
                QTRY_VERIFY_WITH_TIMEOUT(inPage(prompt.button)->isVisible() && inPage(prompt.button)->isEnabled(),
                                         10000);
                // Nothing is typed again: the second try sends what the field holds after the
                // refusal.
                QVERIFY(click(inPage(prompt.button)));
                QTRY_VERIFY2_WITH_TIMEOUT(prompt.accepted(page), qPrintable(prompt.name), 10000);
            }
            // Back to the settings page, so the next case doesn't open on top of this one.
            QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "closePages"));
            QTRY_VERIFY(find("settingsPage") && find("settingsPage")->isVisible());
        }
    }

    // The whole road from the security page: the master password is asked
    // first, then the new one twice; the change reaches the core and its success
    // step leads back to the security page.
    void masterPasswordChangesFromTheSecurityPage()
    {
        harness->reply("/verify_password", {{"success", true}});
        harness->reply("master/estimate", {{"success", true}, {"strength", QVariantMap{{"score", 4}}}});
        // The change-password case left a refusal scripted under this command, which has to be
        // replaced.
        harness->reply("master/change_password",
                       {{"success", true}, {"primary_vault", CoreVault::info({{"open", true}}).toVariantMap()}});
        // The prompts before left their own commands behind.
        const int changes = harness->sent("master/change_password");
        const int syncs = harness->sent("sync/local_pwd_changed");
        QVariant shown;
        QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "showTab", Q_RETURN_ARG(QVariant, shown),
                                          Q_ARG(QVariant, QString("security"))));
        auto* security = shown.value<QQuickItem*>();
        QVERIFY(security);
        QTRY_VERIFY(!security->property("freshActivation").toBool() && find("changeMasterPassword") &&
                    find("changeMasterPassword")->isVisible());
        QVERIFY(click(find("changeMasterPassword")));
        QTRY_VERIFY(find("mpAuthenticatorPage") && !find("mpAuthenticatorPage")->property("freshActivation").toBool());
        QVERIFY(typeInto(find("promptPassword"), "current pass"));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_VERIFY(find("changePasswordPage") && !find("changePasswordPage")->property("freshActivation").toBool());
        QTRY_VERIFY(!find("mpAuthenticatorPage"));
        QCOMPARE(harness->lastSecret("/verify_password"), QString("current pass"));
        QQuickItem* page = find("changePasswordPage");
        const auto inPage = [page](const char* name) { return page->findChild<QQuickItem*>(name); };
        QVERIFY(typeInto(inPage("newPassword"), "four words at least"));
        QTRY_VERIFY(inPage("strengthLabel")->isVisible());
        // Return goes on to the confirmation field.
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_VERIFY(inPage("confirmPassword")->hasActiveFocus());
        // Typed without a click: Return has to have moved the focus by itself.
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "40", "four words at least"}));
        screenshot("change-password-entered");
        QTRY_VERIFY(inPage("changeDone")->isEnabled());
        QVERIFY(click(inPage("changeDone")));
        QTRY_VERIFY_WITH_TIMEOUT(inPage("resultColumn")->isVisible(), 10000);
        QCOMPARE(inPage("resultLabel")->property("text").toString(), QString("Password Changed Successfully."));
        QCOMPARE(harness->sent("master/change_password"), changes + 1);
        QCOMPARE(harness->lastSecret("master/change_password"), QString("four words at least"));
        // Waited for, unlike the change count, since this follow-up command may come after the
        // success text.
        QTRY_COMPARE(harness->sent("sync/local_pwd_changed"), syncs + 1);
        screenshot("change-password-done");
        QVERIFY(click(inPage("resultDone")));
        QTRY_VERIFY(!find("changePasswordPage"));
        QTRY_VERIFY(find("securitySettings") && find("securitySettings")->isVisible());
    }

    // Opened directly as the prompts above; the running program's road to it (Settings, Vaults,
    // "+", WebDAV) is taken in ui_setup_sync_journey_tests.
    void restorePromptHoldsThePanelWhileChecking()
    {
        // The refusal is kept back until releaseReply, which holds the prompt in its checking
        // state long enough to look at.
        harness->heldReply("master/validate_restore_vault5", coreRefusal().toVariantMap());
        const QVariant properties = QVariantMap{{"restoreDirectoryPath", "/tmp/restore/"},
                                                {"vaultName", "Work"},
                                                {"cloudName", "Dropbox"},
                                                {"isV5Restore", true}};
        QVariant page;
        QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "openRestore", Q_RETURN_ARG(QVariant, page),
                                          Q_ARG(QVariant, properties)));
        QTRY_VERIFY(find("restoreAuthenticatorPage") && find("promptPassword") &&
                    find("promptPassword")->hasActiveFocus());
        QObject* panel = find("settingsPage");
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "50", "secret"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_VERIFY(panel->property("dismissBlocked").toBool());
        // Fetched once and kept: the same button must be hidden during the check and visible again
        // afterwards.
        auto* back = find("restoreAuthenticatorPage")->findChild<QQuickItem*>("backButton");
        QVERIFY(back);
        QVERIFY(!back->isVisible());
        screenshot("restore-checking");
        QVERIFY(WindowDriver::xdotool({"key", "Escape"}));
        // Nothing should happen on Escape, so there is no condition to wait for; a fixed pause
        // gives the key time to arrive before the page is looked for.
        QTest::qWait(200);
        QVERIFY(find("restoreAuthenticatorPage"));
        harness->releaseReply();
        // The refusal has to undo the whole lock: the panel can be dismissed again, the error
        // shows and the back button returns.
        QTRY_VERIFY(!panel->property("dismissBlocked").toBool());
        QTRY_COMPARE(find("promptError")->property("text").toString(), QString("Incorrect Password."));
        QTRY_VERIFY(back->isVisible());
        screenshot("restore-refused");
    }
};

// Creates the application before the test object, then runs the slots; initTestCase can therefore
// ask for the platform name.
QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
