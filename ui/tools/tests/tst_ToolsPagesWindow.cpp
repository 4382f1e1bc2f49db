/*
 * Drives four tool pages through a window that stays open for the whole run, while a scripted core
 * answers in place of a real one. The setup builds the services, publishes them to QML and shows
 * the harness page; the tests then share these objects and run in the order they are declared. A
 * test scripts the core's replies first, opens a page over the harness, clicks through it, and
 * then checks the commands the core received and the texts on the page. Later results of a breach
 * check are injected as events. QML warnings gather in one list that most tests require to be
 * empty at their end.
 */
#include "CoreAudit.h"
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ScriptedToolsCore.h"
#include "ShellStandIns.h"
#include "ToolsStandIns.h"
#include "WindowDriver.h"

#include "tools/app/ToolsComponents.h"
#include "tools/export/PasswordExport.h"
#include "tools/print/PrintModel.h"
#include "tools/pwned/PwnedHandler.h"

#include "lists/vaults/VaultModel.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/QmlRegistration.h"
#include "shell/device/DeviceInfo.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"

#include "items/icons/FontIconProvider.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Filled from the start of the harness page's loading and not emptied between tests, so a warning
// raised in one test also fails the later tests that check the list.
QStringList gWarnings;

// Takes the place of the handler in force before it, so a message it drops is printed nowhere
// while it is installed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings << message;
}

} // namespace

// The export, print, breach-check and key-file pages in a real window under
// X, driven by xdotool over the scripted core: each action is seen to reach
// the core, and a failure is seen on the page. Screenshots are kept for review.
class ToolsPagesWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    // Declared ahead of the services that keep pointers to its bridge and events: members are
    // destroyed in reverse order, so it outlives them.
    ScriptedTools tools;
    ShellStandIns::UtilityWorker worker;
    // Gives the print page its items: one in the scope the page opens with, and two, s-1 and s-2,
    // in the scope the print test switches to.
    ToolsStandIns::MainList mainList;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<DeviceInfo> deviceInfo;
    VersionInfo versionInfo;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<PrintModel> print;
    // Read through a lambda each time the print model asks for a printer, so a test can change it
    // without building the model anew.
    bool printerInstalled = true;
    QString pdfPath;
    // Declared after the objects its QML context points to, so that it goes before them even when
    // the cleanup did not run.
    std::unique_ptr<QQuickView> view;
    // Works on the view through a plain pointer and must therefore be gone before the view is.
    std::unique_ptr<WindowDriver> window;

    QQuickItem* find(const QString& name) const { return window->find(name); }
    bool waitFor(const QString& name) const { return window->waitFor(name, 20000); }
    bool click(const QString& name) const { return window->click(name); }
    void keep(const QString& name) const { QVERIFY(window->keep(SCREENSHOT_DIR, name)); }
    // A missing item yields a text that names it, such as "<promptError not shown>", so a failed
    // comparison says what was absent and no null pointer is followed.
    QString textOf(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString("<%1 not shown>").arg(name);
    }
    // Opens a page through the harness's QML function showOver and returns its item. The result is
    // null when the call fails or yields no item, which is why the tests wrap it in QVERIFY.
    QQuickItem* show(const QString& path, const QVariantMap& properties = {})
    {
        // Arguments and result travel as QVariant, the type in which an untyped QML function is
        // seen from C++.
        QVariant page;
        // Over a page of its own, as over the main page: closing pops it.
        QMetaObject::invokeMethod(view->rootObject(), "showOver", Q_RETURN_ARG(QVariant, page),
                                  Q_ARG(QVariant, QVariant("qrc:/qml/" + path)), Q_ARG(QVariant, properties));
        return qobject_cast<QQuickItem*>(page.value<QObject*>());
    }
    // The master-password page: a refused password shows why, the right one lets the action run.
    void passMasterPassword(const QString& refusedScreenshot = QString())
    {
        QVERIFY(waitFor("promptPassword"));
        // Scripted on each call, since the previous call left an accepting reply behind and a
        // scripted reply serves more than one request.
        tools.core->reply("/verify_password", coreRefusal());
        // Keys go to the window that has the focus, so this comes before the typing; the click
        // that follows puts the cursor into the field.
        QVERIFY(window->focus());
        QVERIFY(click("promptPassword"));
        QVERIFY(window->type("wrong"));
        QVERIFY(click("promptContinue"));
        // The answer reaches the page through the event loop, so the text is polled for and not
        // read once.
        QTRY_COMPARE(textOf("promptError"), QString("Incorrect Master Password."));
        if (!refusedScreenshot.isEmpty())
            keep(refusedScreenshot);
        // Nothing is typed again before the second Continue: the scripted reply decides the
        // outcome, not the password's text.
        tools.core->reply("/verify_password", QJsonObject{{"success", true}});
        QVERIFY(click("promptContinue"));
    }
    // The address the program's alert box links the same help page with.
    QString breachHelpAddress() const
    {
        // A small QML object is compiled in the view's own engine to read the address from the
        // Links global, so the test holds no copy of it.
        QQmlComponent links(view->engine());
        links.setData("import QtQuick 2.12; import \"qrc:/qml/globals\"; "
                      "QtObject { property string url: Links.compromisedPasswordHelp }",
                      QUrl("qrc:/qml/LinksProbe.qml"));
        std::unique_ptr<QObject> probe(links.create());
        // If the object cannot be made, the error text is returned in place of the address, and
        // the comparison then shows the cause.
        return probe ? probe->property("url").toString() : links.errorString();
    }
    // Saves the image and has zbarimg read it. Failures come back as bracketed texts that cannot
    // equal a key file. A zbarimg that cannot be started ends as "<timeout>" too, because
    // waitForFinished returns false for it as well.
    QString decode(const QImage& image) const
    {
        const QString path = folder.filePath("window.png");
        if (!image.save(path))
            return "<not saved>";
        QProcess zbar;
        // With --raw the output is the symbol's data without a type prefix; the line end after it
        // is trimmed below.
        zbar.start(QStandardPaths::findExecutable("zbarimg"), {"--raw", "-q", path});
        if (!zbar.waitForFinished(20000))
            return "<timeout>";
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        preferences = std::make_unique<Preferences>(folder.path());
        KelvraStyle::registerKelvraStyle(preferences.get());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        // The vault is declared open and without a key file by hand, so no unlocking has to be
        // played before the pages can be used.
        primary->updateFromStatus({{"open", true}, {"have_keyfile", false}});
        secure = std::make_unique<SecurePreferences>(&tools.bridge);
        // These services are shared by the whole process and hold plain pointers to this test's
        // members; the cleanup resets them for that reason.
        PromptServices::current().bridge = &tools.bridge;
        PromptServices::current().preferences = preferences.get();
        PromptServices::current().securePreferences = secure.get();
        PromptServices::current().primaryVault = primary.get();
        deviceInfo = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
        // Static defaults, set before a page is opened, as no call in these tests hands the bridge
        // to a page directly.
        PasswordExport::setDefaultBridge(&tools.bridge);
        PwnedHandler::setDefaultServices(&tools.bridge, &tools.events);
        // Has to be scripted before refresh() below asks for the vaults. The export test later
        // expects this row's uuid, "primary", in its request.
        tools.core->reply(
            "master/get_all_vaults",
            QJsonObject{
                {"success", true},
                {"vaults", CoreVault::rows(QJsonArray{QJsonObject{
                               {"vault_uuid", "primary"}, {"vault_name", "Main"}, {"vault_items_count", 2}}})}});
        ListServices listing;
        listing.bridge = &tools.bridge;
        listing.events = &tools.events;
        listing.keyfileQrModel = &ToolsComponents::keyfileQrModel;
        vaults = std::make_unique<VaultModel>(listing);
        vaults->refresh();
        pdfPath = folder.filePath("printed.pdf");
        PrintModel::PrintDevice device;
        device.printerAvailable = [this] { return printerInstalled; };
        // Plays the person at the print dialog: the job is sent to a PDF file and the dialog
        // counts as accepted. The path is read when a job is printed, not when the lambda is made.
        device.acceptDialog = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
            return true;
        };
        print = std::make_unique<PrintModel>(&tools.bridge, device);
        // The types must be known to QML before the first component that imports them is loaded,
        // which here is UIState.qml.
        registerQmlTypes();
        UnlockComponents::registerQmlTypes();
        ToolsComponents::registerQmlTypes();

        view = std::make_unique<QQuickView>();
        // The engine takes ownership of the provider, so it is not deleted here.
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->setTitle("Tools pages");
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(720, 640);
        QQmlContext* context = view->rootContext();
        QQmlComponent state(view->engine(), QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        QVERIFY2(uiState, qPrintable(state.errorString()));
        // A context property does not own its object; with the engine as parent the object is
        // freed together with the view.
        uiState->setParent(view->engine());
        // The context is complete before setSource below, since a binding evaluated earlier would
        // find these names undefined and log a warning.
        context->setContextProperty("gUIState", uiState);
        context->setContextProperty("cPreferences", preferences.get());
        context->setContextProperty("cPrimaryVault", primary.get());
        context->setContextProperty("cSecurePreferences", secure.get());
        context->setContextProperty("cDeviceInfo", deviceInfo.get());
        context->setContextProperty("cVersionInfo", &versionInfo);
        context->setContextProperty("gVaultModel", vaults.get());
        context->setContextProperty("gPrintModel", print.get());
        context->setContextProperty("gUtilityWorker", &worker);
        context->setContextProperty("gMainListModel", &mainList);
        // Installed ahead of setSource so that warnings from loading the harness page are
        // collected too.
        qInstallMessageHandler(collectWarnings);
        view->setSource(QUrl::fromLocalFile(HARNESS_QML));
        QCOMPARE(view->status(), QQuickView::Ready);
        window = std::make_unique<WindowDriver>(view.get());
        view->setPosition(0, 0);
        view->show();
        // Until the window is exposed there is nothing on screen to click or to grab.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanupTestCase()
    {
        // The driver goes before the view it points to, and the view before the objects its
        // context refers to.
        window.reset();
        view.reset();
        // Null brings back Qt's default handler; what was collected is then printed, so warnings
        // are seen even from tests that do not check the list.
        qInstallMessageHandler(nullptr);
        for (const QString& warning : gWarnings)
            std::fprintf(stderr, "QML: %s\n", qPrintable(warning));
        PromptServices::current() = PromptServices();
    }

    // A failed write is said, Done still leaves; a second export after the
    // master password writes the core's document.
    void exportWritesTheVaultAfterTheMasterPassword()
    {
        const QString document = R"({"items":[{"title":"A","fields":[],"note":""}]})";
        tools.core->reply("import_export/export", QJsonObject{{"success", true}, {"result", document}});
        QVERIFY(show("components/tools/ExportPopUpPage.qml"));
        QVERIFY(waitFor("ExportPage"));
        QObject* page = find("ExportPage");
        QObject* controller = page->property("controller").value<QObject*>();
        // The folder does not exist, so opening the file for writing fails. The core itself
        // answers with success, which makes this a failure of the write alone.
        controller->setProperty("filePath", folder.filePath("missing-folder/out.json"));
        QVERIFY(waitFor("exportButton"));
        keep("export-1-ready");
        QVERIFY(click("exportButton"));
        passMasterPassword("export-2-password-refused");
        QTRY_VERIFY(textOf("exportMessage").contains("did not succeed"));
        // Exactly one request: the refused password did not start an export, and the accepted one
        // started a single one.
        QCOMPARE(tools.core->commands("import_export/export").size(), 1);
        QCOMPARE(tools.core->commands("import_export/export").last().request.value("vault_uuid").toString(),
                 QString("primary"));
        QVERIFY(find("doneButton"));
        keep("export-3-failed");

        const QString target = folder.filePath("out.json");
        // The same page is used again with a path that can be written. The reply scripted above
        // answers this export too, and the master password is asked for anew.
        controller->setProperty("filePath", target);
        QVERIFY(click("exportButton"));
        passMasterPassword();
        // Taken from the model, so the message is held against the name the vault list gives. An
        // empty name is ruled out first, as a message with a gap would otherwise match.
        const QString vaultName = vaults->getAllExistingVault().value(0).toMap().value("vault_name").toString();
        QVERIFY(!vaultName.isEmpty());
        QTRY_COMPARE(textOf("exportMessage"),
                     QString("The data of the %1 vault has been exported successfully.").arg(vaultName));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file is the core's document unchanged, plus one line end.
        QCOMPARE(QString::fromUtf8(written.readAll()), document + "\n");
        keep("export-4-done");
        QVERIFY(click("doneButton"));
        QTRY_VERIFY(!find("ExportPopUpPage"));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // The list's selection goes to the core and onto the printer once the
    // master password was given; an empty scope offers nothing to print.
    void printSendsTheSelectionAfterTheMasterPassword()
    {
        // Makes sure that the size check below sees this test's output; a missing file has size 0.
        QFile::remove(pdfPath);
        const QString document =
            R"({"items":[{"title":"Bank","category":"Login","fields":[{"label":"user","value":"bob","type":"text"}],"note":"","updated_at":0}]})";
        tools.core->reply("import_export/export_selected", QJsonObject{{"success", true}, {"result", document}});
        QSignalSpy accepted(print.get(), &PrintModel::printAccepted);
        QVERIFY(show("components/tools/PrintPopup.qml"));
        QVERIFY(waitFor("countText"));
        QCOMPARE(textOf("countText"), QString("You are about to print 1 item in an unencrypted text format."));
        keep("print-1-selected");
        QVERIFY(click("scope1"));
        // Switching the scope takes the count from 1 to 2, and the wording from "item" to "items".
        QTRY_COMPARE(textOf("countText"), QString("You are about to print 2 items in an unencrypted text format."));
        QVERIFY(click("nextButton"));
        passMasterPassword();
        // Waiting for the signal first ensures that the request was sent and the job accepted
        // before either is examined.
        QTRY_COMPARE(accepted.count(), 1);
        const auto sent = tools.core->commands("import_export/export_selected");
        QCOMPARE(sent.size(), 1);
        // The selection travels as text inside the request, so the check looks for both ids and
        // does not depend on their order or layout.
        const QString selected = sent.last().data().value("import_export_data_selected").toString();
        QVERIFY2(selected.contains("s-1") && selected.contains("s-2"), qPrintable(selected));
        QVERIFY(QFile(pdfPath).size() > 0);
        QTRY_VERIFY(!find("PrintPopup"));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // Without a printer nothing is printed and the program hears of it.
    void printWithoutAPrinterIsReported()
    {
        printerInstalled = false;
        QSignalSpy missing(print.get(), &PrintModel::printerNotAvailable);
        QSignalSpy accepted(print.get(), &PrintModel::printAccepted);
        QVERIFY(show("components/tools/PrintPopup.qml"));
        QVERIFY(click("nextButton"));
        passMasterPassword();
        // The report comes after the password was accepted; once it is there, the count of
        // accepted jobs must still be 0.
        QTRY_COMPARE(missing.count(), 1);
        QCOMPARE(accepted.count(), 0);
        // The field is shared with the other tests, so it is put back.
        printerInstalled = true;
    }

    // One field is checked, its result and a failed check are shown, and the
    // whole vault is checked a page further. The page's road in the program, the password's
    // menu on the item page, runs in tst_BreachCheckJourney; here the failures and the link.
    void breachCheckShowsResultsAndFailures()
    {
        // The core echoes a request it accepts.
        tools.core->reply("audit/check_pwned", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::echoed(command.data(), {});
        });
        QVERIFY(show("tools/pwned/PwnedCheckPopup.qml",
                     {{"itemUUID", "i-1"}, {"vaultUUID", "primary"}, {"fieldUID", "20"}}));
        QVERIFY(waitFor("continueButton"));
        keep("pwned-1-single");
        QVERIFY(click("learnMore"));
        // Compares the whole list, so the link must have been opened once and with this address.
        QTRY_COMPARE(worker.opened, QStringList{breachHelpAddress()});

        QVERIFY(click("continueButton"));
        QTRY_COMPARE(tools.core->commands("audit/check_pwned").size(), 1);
        const QJsonObject data = tools.core->commands("audit/check_pwned").last().data();
        QCOMPARE(data.value("uuid").toString(), QString("i-1"));
        // The page is given the field's uid as the text "20", while the core must receive it as
        // the number 20.
        QCOMPARE(data.value("item_field_uid").toInt(), 20);
        // The core's reply only confirms the request; the finding comes later as an event, which
        // is injected here. Its count of 12 is the number in the text.
        tools.inject("pwnd_result", "audit",
                     CoreAudit::result("pwnd_result",
                                       {{"error", false}, {"isPasswordPwned", true}, {"pwnedPasswordCount", 12}}));
        QTRY_COMPARE(textOf("resultText"),
                     QString("Password has been found 12 times in data breaches and must never be used."));
        keep("pwned-2-found");

        QVERIFY(click("continueButton"));
        QTRY_COMPARE(tools.core->commands("audit/check_pwned").size(), 2);
        // With an empty error_message the page falls back to the code, hence "error 503" in the
        // text. The batch failure further down carries a message, which is shown as it stands.
        tools.inject("pwnd_result", "audit",
                     CoreAudit::result("pwnd_result", {{"error", true}, {"error_code", 503}, {"error_message", ""}}));
        QTRY_COMPARE(textOf("resultText"), QString("Error occured while checking (error 503)."));
        QCOMPARE(textOf("continueButton"), QString("Retry"));
        keep("pwned-3-failed");

        // Of 3 passwords 2 are still to be checked, so the page must work out 3 - 2 = 1 as checked
        // in the last 24 hours. Both replies are scripted before the click that opens the page
        // needing them.
        tools.core->reply("audit/get_pwned_status", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::status(command.data(), {{"totalCount", 3}, {"toCheckCount", 2}});
        });
        tools.core->reply("audit/check_pwned_all", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::echoed(command.data(), {{"totalCount", 3}, {"toCheckCount", 2}});
        });
        QVERIFY(click("checkAllButton"));
        QVERIFY(waitFor("statusText"));
        QCOMPARE(
            textOf("statusText"),
            QString("Total Passwords: 3\nPasswords checked in last 24-Hours: 1\nNew passwords available to check: 2"));
        QVERIFY(click("continueButton"));
        QTRY_COMPARE(tools.core->commands("audit/check_pwned_all").size(), 1);
        QCOMPARE(tools.core->commands("audit/check_pwned_all").last().data().value("recheck_all").toBool(), false);
        // One partial result stands for one more password: 1 was checked before, so the progress
        // reads 2 out of 3.
        tools.inject("pwnd_partial_result", "audit", CoreAudit::result("pwnd_partial_result", {{"error", false}}));
        QTRY_COMPARE(textOf("progressText"), QString("2 out of 3 passwords have been checked…"));
        keep("pwned-4-checking");
        tools.inject(
            "pwnd_partial_result", "audit",
            CoreAudit::result("pwnd_partial_result",
                              {{"error", true}, {"error_code", 503}, {"error_message", "Service unavailable"}}));
        QTRY_COMPARE(textOf("errorText"), QString("Service unavailable"));
        QVERIFY(find("retryButton"));
        keep("pwned-5-batch-failed");
        tools.core->reply("audit/retry_last_pwned", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::echoed(command.data(), {});
        });
        QVERIFY(click("retryButton"));
        QTRY_COMPARE(tools.core->commands("audit/retry_last_pwned").size(), 1);
        // Replaces the earlier status before the finish event is injected, because the result text
        // takes its figures, 1 found out of 3, from this new status.
        tools.core->reply("audit/get_pwned_status", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::status(command.data(), {{"totalCount", 3}, {"toCheckCount", 0}, {"pwnedCount", 1}});
        });
        tools.inject("pwnd_partial_finish", "audit", CoreAudit::result("pwnd_partial_finish", {{"error", false}}));
        QTRY_COMPARE(
            textOf("resultText"),
            QString("Total 1 out of 3 passwords have been found in the data breaches and must never be used."));
        keep("pwned-6-batch-result");
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // The vault list's key file is drawn so that a reader gets it back; a
    // vault without one says so.
    void keyFilePageDrawsAReadableSymbol()
    {
        const std::string keyFile = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
        // Stored for v-2 alone; v-3, opened at the end, has none and must show the text instead of
        // a symbol.
        tools.core->secret("get_keyfile_for_vault", "v-2", keyFile);
        QVERIFY(show("tools/qr/VaultKeyFilePage.qml", {{"vaultUUID", "v-2"}}));
        QVERIFY(waitFor("keyfileSymbol"));
        // The item can exist before the page has come to rest, and the grab below is taken once
        // without a retry, so the page gets time to settle.
        QTest::qWait(700);
        const QImage shown = view->grabWindow();
        QCOMPARE(decode(shown), QString::fromStdString(keyFile));
        // On a dark page the symbol's own light border is all the margin a reader gets.
        QQuickItem* symbol = find("keyfileSymbol");
        // Rounded outwards to whole pixels so that no edge of the symbol is cut off. The scene
        // rectangle is used directly on the grabbed image, which fits at a device pixel ratio of
        // 1.
        const QRect bounds = symbol->mapRectToScene(QRectF(0, 0, symbol->width(), symbol->height())).toAlignedRect();
        QImage dark(shown.size(), QImage::Format_RGB32);
        dark.fill(Qt::black);
        QPainter painter(&dark);
        // Copies just the symbol's rectangle to the same place on black, leaving out the light
        // page around it.
        painter.drawImage(bounds, shown, bounds);
        // The painter must let go of the image before it is saved and decoded.
        painter.end();
        QCOMPARE(decode(dark), QString::fromStdString(keyFile));
        // Saved directly, as this picture is composed in memory and never stands in the window
        // that keep() captures.
        QVERIFY(dark.save(QString(SCREENSHOT_DIR) + "/qr-3-keyfile-on-dark.png"));
        keep("qr-1-keyfile-page");
        QVERIFY(show("tools/qr/VaultKeyFilePage.qml", {{"vaultUUID", "v-3"}}));
        QVERIFY(waitFor("noKeyfileText"));
        QVERIFY(!find("keyfileSymbol"));
        keep("qr-2-no-keyfile");
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
};

// Creates the application object and runs the private slots in order, with initTestCase first and
// cleanupTestCase last. The class is declared in a source file, so its moc output is included
// below.
QTEST_MAIN(ToolsPagesWindowTest)

#include "tst_ToolsPagesWindow.moc"
