#include "RealCoreFixture.h"
#include "SetupQmlTypes.h"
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
    DeviceInfo deviceInfo{KelvraStyle::styleName()};
    std::unique_ptr<QQuickView> view;

    static bool xdotool(const QStringList& args)
    {
        QProcess tool;
        tool.start("/usr/bin/xdotool", args);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }
    bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}); }
    bool key(const QString& name) { return xdotool({"key", name}); }

    QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }
    QObject* currentSetupPage() const
    {
        QObject* stack = view->rootObject()->property("setupStack").value<QObject*>();
        return stack ? stack->property("currentItem").value<QObject*>() : nullptr;
    }
    // After the page transitions have ended.
    void picture(const QString& name)
    {
        QObject* stack = view->rootObject()->property("setupStack").value<QObject*>();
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
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb" || !QFile::exists("/usr/bin/xdotool"))
            QSKIP("needs an X display and xdotool");
        QVERIFY(core.start(root.path() + "/"));
        view = std::make_unique<QQuickView>();
        prepareSetupEngine(view->engine(), &deviceInfo);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 620);
        view->setSource(QUrl("qrc:/qml/components/setup/FirstSetupPage.qml"));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->requestActivate();
        QVERIFY(xdotool({"windowfocus", "--sync", QString::number(view->winId())}));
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
        QTRY_VERIFY(creator->property("passwordStrength").toInt() >= 0);
        picture("new-vault-password.png");
        QVERIFY(key("Return"));
        QTRY_COMPARE(creator->property("pageNumber").toInt(), 1);

        QVERIFY(type("correct horse battery!"));
        QVERIFY(key("Return"));
        QTRY_COMPARE(creator->property("error").toString(),
                     QString("Your password and confirmation password do not match."));
        QCOMPARE(creator->property("pageNumber").toInt(), 1);
        picture("new-vault-mismatch.png");

        QVERIFY(key("BackSpace"));
        QTRY_VERIFY(creator->property("error").toString().isEmpty());
        QSignalSpy done(view->rootObject(), SIGNAL(setupDone(bool, bool)));
        QVERIFY(key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 60000);
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(QFile::exists(root.path() + "/Vaults/primary/vault.kelvradb"));
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);
        picture("new-vault-created.png");
    }

    void cleanupTestCase() { view.reset(); }
};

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
