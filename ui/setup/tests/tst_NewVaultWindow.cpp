/*
 * Runs the new-vault screens in a real window against a running core, with input sent by xdotool
 * as a user's keys and clicks. The set-up for the whole run starts the core, publishes the objects
 * the QML needs, loads the first page and gives the window focus. The two tests share that window
 * and depend on their order: the first must return to the start page with the focus where the
 * second expects it. Results are read from QML properties and from files on disk, mostly by
 * polling, because input and core answers arrive asynchronously.
 */
#include "RealCoreFixture.h"
#include "SetupQmlTypes.h"
#include "SetupWindowObjects.h"
#include "WarningWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

// The first run in a real window under X: the user goes through the new-vault steps with
// the keyboard (xdotool) and the program's own core creates the vault. Pictures of the steps
// are written for review (KELVRA_SCREENSHOT_DIR, else the test's temporary folder).
class NewVaultWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QTemporaryDir pictures;
    RealCore core;
    // styleName() is read while the test object is being constructed, so main() registers the
    // style before it creates the object.
    DeviceInfo deviceInfo{KelvraStyle::styleName()};
    SetupWindowObjects objects;
    std::unique_ptr<QQuickView> view;

    // False if the tool does not start, runs longer than ten seconds or exits with an error. True
    // says only that the input was sent, not that the window has handled it, so callers wait for
    // the effect.
    static bool xdotool(const QStringList& args)
    {
        QProcess tool;
        tool.start("/usr/bin/xdotool", args);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }
    // The keys go to whichever window has the X focus, with 30 ms between them.
    bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}); }
    bool key(const QString& name) { return xdotool({"key", name}); }

    // The first set-up page, as the host shows it.
    QObject* firstSetupPage() const { return view->rootObject()->property("page").value<QObject*>(); }
    QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }
    // A mouse click in the middle of a visible item.
    bool click(QQuickItem* item)
    {
        if (!item || !item->isVisible())
            return false;
        // The pointer works in whole screen positions, so the centre is mapped and rounded. An
        // item of 100 by 40 at (200, 300) is clicked at (250, 320). With --sync the click is sent
        // only after the pointer has moved.
        const QPointF at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        return xdotool({"mousemove", "--sync", QString::number(qRound(at.x())), QString::number(qRound(at.y()))}) &&
               xdotool({"click", "1"});
    }
    // Opens the new-vault page's "Advanced" menu and clicks one of its entries.
    bool chooseFromMenu(QObject* page, const char* entry)
    {
        QObject* menu = page->findChild<QObject*>("advancedMenu");
        QObject* stack = firstSetupPage()->property("setupStack").value<QObject*>();
        // During a page transition the button is still moving, and a click on its computed
        // position could miss it.
        if (!QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }))
            return false;
        if (!menu || !click(page->findChild<QQuickItem*>("advancedButton")))
            return false;
        if (!QTest::qWaitFor([&] { return menu->property("opened").toBool(); }))
            return false;
        // The entries shown for this state have settled in the list.
        QTest::qWait(300);

        // The entries are reached through the menu's itemAt by index, and the loop ends at the
        // first one whose objectName matches.
        QQuickItem* item = nullptr;
        for (int i = 0; i < menu->property("count").toInt() && !item; ++i) {
            QQuickItem* candidate = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, candidate), Q_ARG(int, i));
            if (candidate && candidate->objectName() == entry)
                item = candidate;
        }
        // An entry can be in the menu and yet be hidden or have no height in the present state, so
        // finding it does not prove that a user could click it.
        if (!item || !item->isVisible() || item->height() <= 0)
            return false;
        return click(item);
    }

    // Looked up anew on each call because the stack's current item changes as the user moves on.
    // Null while there is no stack.
    QObject* currentSetupPage() const
    {
        QObject* stack = firstSetupPage()->property("setupStack").value<QObject*>();
        return stack ? stack->property("currentItem").value<QObject*>() : nullptr;
    }
    // After the page transitions have ended.
    void picture(const QString& name)
    {
        QObject* stack = firstSetupPage()->property("setupStack").value<QObject*>();
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTest::qWait(100);
        const QString folder = qEnvironmentVariableIsSet("KELVRA_SCREENSHOT_DIR")
                                   ? qEnvironmentVariable("KELVRA_SCREENSHOT_DIR")
                                   : pictures.path();
        QDir().mkpath(folder);
        QVERIFY(view->grabWindow().save(folder + "/" + name));
    }

private slots:
    // The screens showed no warning on the way.
    void cleanup()
    {
        const QStringList warnings = WarningWatch::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void initTestCase()
    {
        WarningWatch::start();
        // A skip in initTestCase skips the whole class, so without a display or the tool no test
        // reports a failure.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb" || !QFile::exists("/usr/bin/xdotool"))
            QSKIP("needs an X display and xdotool");
        QVERIFY(core.start(root.path() + "/"));
        view = std::make_unique<QQuickView>();
        // The engine is prepared and the core's objects are published before setSource, because
        // the QML looks them up as it loads.
        prepareSetupEngine(view->engine(), &deviceInfo);
        QVERIFY(objects.publish(view->engine(), core));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 620);
        view->setSource(QUrl::fromLocalFile(SETUP_QML_TEST_DIR "/RoadHost.qml"));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->rootObject()->setProperty("source", QUrl("qrc:/qml/components/setup/FirstSetupPage.qml"));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Keys sent by xdotool land in the window with the X focus. Without these two steps the
        // typed password could go to another window.
        view->requestActivate();
        QVERIFY(xdotool({"windowfocus", "--sync", QString::number(view->winId())}));
    }

    // A refused key file leaves a way on: the user can drop it and Continue comes back, or try
    // again with another file.
    void refusedKeyfileIsNoDeadEnd()
    {
        // Starts from the focused button on the first page, and must leave the window in that same
        // state for the test that follows.
        QTRY_VERIFY(find("createNewButton") && find("createNewButton")->hasActiveFocus());
        QVERIFY(key("Return"));
        QTRY_COMPARE(currentSetupPage()->objectName(), QString("NewVaultPage"));
        QObject* page = currentSetupPage();
        QObject* creator = page->property("creator").value<QObject*>();
        QTRY_VERIFY(page->property("passwordField").value<QQuickItem*>()->hasActiveFocus());
        QVERIFY(type("correct horse battery"));
        QTRY_VERIFY(creator->property("continueEnabled").toBool());

        // The save dialog stands in: it answers a file in a folder that does not exist.
        QQmlComponent pickerComponent(view->engine());
        pickerComponent.setData("import QtQuick 2.9\n"
                                "QtObject { property string answer\n"
                                "  function setTitle(t) {} function setFilters(f) {}\n"
                                "  function saveFile(b) { return answer } function selectFile(b) { return answer } }",
                                QUrl());
        std::unique_ptr<QObject> picker(pickerComponent.create());
        QVERIFY2(picker, qPrintable(pickerComponent.errorString()));
        // The folder "missing" is never created, so the core cannot write the key file there.
        picker->setProperty("answer", QUrl::fromLocalFile(root.path() + "/missing/key.kelvrakey").toString());
        page->setProperty("filePicker", QVariant::fromValue(picker.get()));

        QVERIFY(chooseFromMenu(page, "generateKeyfileItem"));
        QTRY_COMPARE(creator->property("error").toString(), QString("The Keyfile could not be created."));
        QVERIFY(creator->property("keyfilePath").toString().isEmpty());
        // Continue only shows the error again, and typing does not lift it.
        QVERIFY(click(find("continueButton")));
        // Nothing is expected to happen, so there is no change to wait for. The pause gives an
        // unwanted page change time to show before page 0 is checked.
        QTest::qWait(200);
        QCOMPARE(creator->property("pageNumber").toInt(), 0);
        QVERIFY(find("passwordError")->isVisible());
        picture("new-vault-keyfile-refused.png");

        // The entry must be clickable even though keyfilePath is empty, since it is also the way
        // to drop a refused attempt and its error.
        QVERIFY(chooseFromMenu(page, "removeKeyfileItem"));
        QTRY_VERIFY(creator->property("error").toString().isEmpty());
        QTRY_VERIFY(creator->property("continueEnabled").toBool());
        QVERIFY(!find("passwordError")->isVisible());

        // Refused again, then tried once more with a folder that exists.
        QVERIFY(chooseFromMenu(page, "generateKeyfileItem"));
        QTRY_VERIFY(!creator->property("error").toString().isEmpty());
        const QString keyfile = root.path() + "/key.kelvrakey";
        // The page keeps the same picker object, so changing its answer is enough for the next
        // attempt.
        picker->setProperty("answer", QUrl::fromLocalFile(keyfile).toString());
        QVERIFY(chooseFromMenu(page, "generateKeyfileItem"));
        QTRY_COMPARE(creator->property("keyfilePath").toString(), keyfile);
        QVERIFY(creator->property("error").toString().isEmpty());
        QVERIFY(creator->property("continueEnabled").toBool());
        QVERIFY(QFile::exists(keyfile));
        picture("new-vault-keyfile-added.png");

        QVERIFY(chooseFromMenu(page, "removeKeyfileItem"));
        QTRY_VERIFY(creator->property("keyfilePath").toString().isEmpty());
        // The picker is owned by this function, so the page lets go of it before it is destroyed
        // on return.
        page->setProperty("filePicker", QVariant());
        QVERIFY(click(page->findChild<QQuickItem*>("backButton")));
        QTRY_COMPARE(currentSetupPage()->objectName(), QString("AddVault"));
        // The keyboard test begins by waiting for this focus and then presses Return on the
        // button.
        find("createNewButton")->forceActiveFocus();
    }

    void newVaultThroughTheKeyboard()
    {
        QTRY_VERIFY(find("createNewButton") && find("createNewButton")->hasActiveFocus());
        picture("first-run.png");
        QVERIFY(key("Return"));
        QTRY_COMPARE(currentSetupPage()->objectName(), QString("NewVaultPage"));
        QObject* page = currentSetupPage();
        QObject* creator = page->property("creator").value<QObject*>();
        QTRY_VERIFY(page->property("passwordField").value<QQuickItem*>()->hasActiveFocus());

        QVERIFY(type("correct horse battery"));
        QTRY_VERIFY(creator->property("continueEnabled").toBool());
        // The strength is -1 until the core has answered, so a value of 0 or more shows that the
        // estimate arrived.
        QTRY_VERIFY(creator->property("passwordStrength").toInt() >= 0);
        picture("new-vault-password.png");
        QVERIFY(key("Return"));
        QTRY_COMPARE(creator->property("pageNumber").toInt(), 1);

        // The extra "!" causes the mismatch. The single BackSpace further down removes just that
        // character, which makes both entries equal.
        QVERIFY(type("correct horse battery!"));
        QVERIFY(key("Return"));
        QTRY_COMPARE(creator->property("error").toString(),
                     QString("Your password and confirmation password do not match."));
        QCOMPARE(creator->property("pageNumber").toInt(), 1);
        picture("new-vault-mismatch.png");

        QVERIFY(key("BackSpace"));
        QTRY_VERIFY(creator->property("error").toString().isEmpty());
        // Connected before the Return that starts creation, so the signal cannot be missed. The
        // signal is named as text because the page is known here only as a QObject.
        QSignalSpy done(firstSetupPage(), SIGNAL(setupDone(bool, bool)));
        QVERIFY(key("Return"));
        // The real core creates the vault here, so the wait may take up to a minute instead of the
        // macro's usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 60000);
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(QFile::exists(root.path() + "/Vaults/primary/vault.kelvradb"));
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);
        picture("new-vault-created.png");
    }

    // The window goes while the core and the objects published to its engine still exist.
    void cleanupTestCase() { view.reset(); }
};

// The order matters. XDG_CONFIG_HOME is set before the application exists, so settings go to a
// temporary folder, and the style and QML types are registered before the test object is built.
// The preferences are declared before the test and therefore outlive it.
int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Preferences preferences(dir.path());
    KelvraStyle::registerKelvraStyle(&preferences);
    registerSetupQmlTypes();
    NewVaultWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NewVaultWindow.moc"
