#include "RealCore.h"
#include "ToolsStandIns.h"

#include "tools/app/ToolsComponents.h"
#include "tools/generator/PwdGenerator.h"
#include "tools/history/PasswordHistoryModel.h"
#include "tools/share/PassphraseModel.h"
#include "tools/share/ShareExporter.h"
#include "tools/share/ShareImporter.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/vault/PrimaryVault.h"

#include "lists/services/ListServices.h"
#include "lists/vaults/VaultModel.h"

#include "shell/app/QmlRegistration.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include "items/icons/FontIconProvider.h"

#include <QApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>

namespace {

// Global because Qt's message handler is a plain function and cannot carry state of its own.
QStringList gWarnings;

// Keeps warnings and worse and drops debug and info messages. Nothing is printed here;
// cleanupTestCase does that.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings << message;
}

// Waits up to ten seconds, and gives false if the program is missing, hangs or exits with an
// error. The wait blocks this thread's event loop, so the window handles the input only after the
// return, and callers have to poll for its effect.
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace

// The generator and the share screens in a real window under X, driven by
// xdotool, over the real core: a login is shared under a saved key and the
// link is added back as a new item. Screenshots are kept for review.
class ToolsWindowTest : public QObject {
    Q_OBJECT
    RealCore core;
    ToolsStandIns::Clipboard clipboard;
    // Filled in initTestCase, once the core has started and its bridge can be passed on. Each
    // model stands after the objects it points to, so destruction runs the other way round.
    std::unique_ptr<PassphraseModel> passphrases;
    std::unique_ptr<PasswordHistoryModel> history;
    std::unique_ptr<ShareImporter> importer;
    std::unique_ptr<ShareExporter> exporter;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<QQuickView> view;

    // Searches depth first, the item before its children. Hidden items do not match, so a page
    // that is out of sight cannot supply an item of the same name.
    static QQuickItem* findIn(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return findIn(view->contentItem(), name); }
    bool waitFor(const QString& name) const
    {
        // Runs the event loop while it polls, so the page can load meanwhile, and gives up after
        // 20 seconds.
        return QTest::qWaitFor([&] { return find(name) != nullptr; }, 20000);
    }
    bool click(const QString& name) const
    {
        // The position is read once, so an item still moving in a page transition would be missed;
        // the pause lets it settle.
        QTest::qWait(700);
        QQuickItem* item = find(name);
        if (!item)
            return false;
        // xdotool works in screen coordinates, so the item's centre is mapped to them: an item of
        // 100 by 40 is hit 50 right of and 20 below its corner.
        const QPoint centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        return xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}) &&
               xdotool({"click", "1"});
    }
    bool type(const QString& field, const QString& text) const
    {
        // The click comes first because xdotool types into whatever has the focus. The delay of 20
        // milliseconds between keys gives the field time to follow.
        return click(field) && xdotool({"type", "--delay", "20", text});
    }
    void keep(const QString& name) const
    {
        QTest::qWait(700);
        // SCREENSHOT_DIR is joined to the text at compile time, so it must be a string literal.
        // The result of save is ignored: a picture that cannot be written does not fail the test.
        view->grabWindow().save(QString(SCREENSHOT_DIR "/%1.png").arg(name));
    }
    QQuickItem* show(const QString& file, const QVariantMap& properties = {})
    {
        QVariant page;
        const QVariant url = QUrl::fromLocalFile(QML_DIR "/" + file);
        // Functions written in QML take and return QVariant, so the map is wrapped once more to
        // match the type named in Q_ARG.
        const QVariant values = properties;
        QMetaObject::invokeMethod(view->rootObject(), "show", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, values));
        // If the call fails, page stays invalid and the result is null, which callers can check.
        return qobject_cast<QQuickItem*>(page.value<QObject*>());
    }
    QString firstItemUuid() const
    {
        // The first item is the "Bank" login, the only one until the last test adds a second. An
        // unreadable or empty export ends in an empty string, as each missing JSON step gives an
        // empty value.
        const QString text = core.bridge->exportVault("primary", true, false, false);
        return QJsonDocument::fromJson(text.toUtf8())
            .object()
            .value("items")
            .toArray()
            .at(0)
            .toObject()
            .value("uuid")
            .toString();
    }

private slots:
    // Qt Test runs this once before the tests and skips them all if it fails. The order matters:
    // the core first, then the models on its bridge, then the QML types, and the view last.
    void initTestCase()
    {
        QVERIFY(core.start());
        QVERIFY(core.addLogins({"Bank"}));
        PwdGenerator::setDefaultBridge(core.bridge.get());
        passphrases = std::make_unique<PassphraseModel>(core.bridge.get());
        history = std::make_unique<PasswordHistoryModel>(core.bridge.get());
        ShareImporter::Services importing;
        importing.bridge = core.bridge.get();
        importing.primaryVaultState = [] { return KelvraEnum::VaultState_Ready; };
        importer = std::make_unique<ShareImporter>(std::move(importing));
        // The mail callback stays unset, as the test shares through the clipboard entry only.
        ShareExporter::Services exporting;
        exporting.bridge = core.bridge.get();
        exporting.passphrases = passphrases.get();
        exporting.copyToClipboard = [this](const QString& text) { clipboard.copyTextToClipboard(text); };
        exporter = std::make_unique<ShareExporter>(std::move(exporting));
        // The share chooser's drag handles are drawn in the program's style.
        preferences = std::make_unique<Preferences>(core.root.path());
        KelvraStyle::registerKelvraStyle(preferences.get());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        const ListServices listing = core.listServices(preferences.get(), primary.get());
        vaults = std::make_unique<VaultModel>(listing);
        vaults->refresh();
        registerQmlTypes();
        UnlockComponents::registerQmlTypes();
        ToolsComponents::registerQmlTypes();

        view = std::make_unique<QQuickView>();
        // The engine takes ownership of the provider, so it is not deleted here.
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->setTitle("Tools screens");
        QQmlContext* context = view->rootContext();
        context->setContextProperty("gSharePassphraseModel", passphrases.get());
        context->setContextProperty("gPasswordHistoryModel", history.get());
        context->setContextProperty("gShareImporter", importer.get());
        context->setContextProperty("gShareExporter", exporter.get());
        context->setContextProperty("gClipboardManager", &clipboard);
        context->setContextProperty("cPrimaryVault", primary.get());
        context->setContextProperty("gVaultModel", vaults.get());
        // Installed right before the page loads, so that warnings from loading are counted but
        // messages from the setup above are not.
        qInstallMessageHandler(collectWarnings);
        view->setSource(QUrl::fromLocalFile(HARNESS_QML));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->setPosition(0, 0);
        view->show();
        // Clicks and screenshots need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanupTestCase()
    {
        // The view goes first, while the models that its context points to and the core behind
        // them are still there.
        view.reset();
        qInstallMessageHandler(nullptr);
        // The handler has swallowed these messages, and the last test reports them only if it gets
        // that far, so they are printed here in any case.
        for (const QString& warning : gWarnings)
            std::fprintf(stderr, "QML: %s\n", qPrintable(warning));
        core.stop();
    }

    void generatorSwitchesToRandomPasswords()
    {
        QQuickItem* page = show("tools/generator/GeneratorPage.qml");
        QVERIFY(page);
        QVERIFY(waitFor("secretLabel"));
        const QString passphrase = find("secretLabel")->property("text").toString();
        // Six lower-case words of 3 to 10 letters joined by dashes: one word, then five times a
        // dash and a word.
        QVERIFY2(QRegularExpression("^[a-z]{3,10}(-[a-z]{3,10}){5}$").match(passphrase).hasMatch(),
                 qPrintable(passphrase));
        keep("generator-1-passphrase");
        QVERIFY(click("pronounceableSwitch"));
        // The label changes only after the window has handled the click and a new password has
        // arrived, so the length is polled.
        QTRY_VERIFY(find("secretLabel")->property("text").toString().size() == 32);
        keep("generator-2-random");
        QVERIFY(click("moreOptions"));
        keep("generator-3-more-options");
    }

    void keyIsSavedThroughItsPage()
    {
        show("tools/share/AddPassphrase.qml");
        QVERIFY(waitFor("recipientField"));
        QVERIFY(type("recipientField", "Anna"));
        QVERIFY(type("keyField", "s3cret"));
        keep("share-1-add-key");
        QVERIFY(click("saveButton"));
        // The click lands a moment later; each look asks the core again.
        QTRY_COMPARE((passphrases->retrievePreviousPasswords(), passphrases->rowCount()), 1);
        // No key was saved before, so the single row is the new one.
        QCOMPARE(passphrases->data(passphrases->index(0), PassphraseModel::TitleRole).toString(), QString("Anna"));
    }

    void loginIsSharedUnderTheKey()
    {
        // Loads the key saved by the test before into the model that the exporter uses.
        passphrases->retrievePreviousPasswords();
        QQuickItem* chooser = show("tools/share/FieldChooserPage.qml",
                                   {{"fields", QVariantList{QVariantMap{{"uid", 10}, {"label", "username"}}}}});
        QVERIFY(chooser);
        QVERIFY(waitFor("encryptWithPsk"));
        QVERIFY(click("encryptWithPsk"));
        keep("share-2-fields");
        // The page lives in this thread, so the call has finished when it returns and the exporter
        // can be checked on the next line.
        QVERIFY(QMetaObject::invokeMethod(chooser, "applyChoice"));
        QVERIFY(exporter->passwordProtected());
        // The final page takes the chooser's choice.
        QVariant chooserValue = QVariant::fromValue<QObject*>(chooser);
        const QVariant finalUrl = QUrl::fromLocalFile(QML_DIR "/tools/share/FinalSharePage.qml");
        // The live chooser object is handed over, not a copy of its choice, so it has to exist as
        // long as the final page uses it.
        const QVariant finalProperties =
            QVariantMap{{"chooser", chooserValue}, {"itemUUID", firstItemUuid()}, {"vaultUUID", "primary"}};
        QVariant final;
        QMetaObject::invokeMethod(view->rootObject(), "pushPage", Q_RETURN_ARG(QVariant, final),
                                  Q_ARG(QVariant, finalUrl), Q_ARG(QVariant, finalProperties));
        QVERIFY(waitFor("clipboardEntry"));
        keep("share-3-final");
        QVERIFY(click("clipboardEntry"));
        // The text appears only once the click has been handled and the share is made; the checks
        // below rely on it being there.
        QTRY_VERIFY(!clipboard.lastText.isEmpty());
        QVERIFY(clipboard.lastText.startsWith("This Kelvra item is protected by a Pre-Shared Key"));
        QVERIFY(clipboard.lastText.contains("kelvracard://share?data="));
    }

    void sharedLinkIsAddedAsANewItem()
    {
        const int link = clipboard.lastText.indexOf("kelvracard://share?");
        // Not found would be -1, and 0 would mean that the introductory sentence is missing, so
        // the link must start further in.
        QVERIFY(link > 0);
        // Passes on everything from the scheme to the end of the text.
        importer->handleMessageReceivedFromURIScheme(clipboard.lastText.mid(link));
        // The saved key opens the share at once: the item exists already.
        QCOMPARE(importer->state(), KelvraEnum::ShareImporterAddOrUpdateItem);
        show("components/tools/SharedItemPopup.qml");
        QVERIFY(waitFor("existsText"));
        keep("share-4-exists");
        QVERIFY(click("addNewButton"));
        QVERIFY(waitFor("addButton"));
        keep("share-5-add");
        QVERIFY(click("addButton"));
        // The importer goes back to this state when the add is over, so the items are counted only
        // after that.
        QTRY_COMPARE(importer->state(), KelvraEnum::ShareImporterStateNone);
        QCOMPARE(core.itemCount(), 2);
        // The same title twice shows that the link made a second item and did not update the
        // first.
        QCOMPARE(core.titles(), (QStringList{"Bank", "Bank"}));
        // Checked at the very end, so that it covers the pages of all the tests before.
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
};

// Creates a GUI application, which QQuickView cannot do without.
QTEST_MAIN(ToolsWindowTest)
#include "tst_ToolsWindow.moc"
