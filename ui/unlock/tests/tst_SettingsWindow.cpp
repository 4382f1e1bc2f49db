// The settings panel in a real window under Xvfb, typed into with xdotool over
// the scripted core: the PIN is set up from the security page and quick
// unlock turns on. Screenshots of the steps are kept beside the test.
#include "SettingsHarness.h"
#include "WindowDriver.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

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

namespace {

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

class SettingsWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SettingsHarness> harness;
    std::unique_ptr<QQuickView> view;

    QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }

    void screenshot(const QString& name) { QVERIFY(WindowDriver(view.get()).keep(SETTINGS_SCREENSHOT_DIR, name, 300)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        harness = std::make_unique<SettingsHarness>();
        KelvraStyle::registerKelvraStyle(harness->f->preferences.get());
        qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
        qmlRegisterType<SettingsFilePicker>("Kelvra", 1, 0, "FilePickerDialog");
        UnlockComponents::registerQmlTypes();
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
        engine->rootContext()->setContextProperty("gUIState", uiState);
        view->setSource(QUrl("qrc:/settingswindow/SettingsWindow.qml"));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(find("securitySettings"));
    }
    void cleanupTestCase()
    {
        view.reset();
        ProtectedText::setBridge(nullptr);
        harness.reset();
    }

    void pinIsSetUpFromTheSecurityPage()
    {
        screenshot("settings-security");
        QQuickItem* pinBox = find("pinBox");
        QVERIFY(pinBox);
        auto* box = pinBox->property("checkBox").value<QQuickItem*>();
        QVERIFY(box);
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        QVERIFY(WindowDriver::xdotool({"key", "space"}));
        QTRY_VERIFY(find("pinSetupPage") && find("firstPin") && find("firstPin")->hasActiveFocus());
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "50", "123"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "50", "123"}));
        QTRY_VERIFY(find("lengthHint")->isVisible());
        screenshot("pin-setup-too-short");
        QVERIFY(WindowDriver::xdotool({"type", "4"}));
        QVERIFY(WindowDriver::xdotool({"key", "shift+Tab"}));
        QVERIFY(WindowDriver::xdotool({"key", "End"}));
        QVERIFY(WindowDriver::xdotool({"type", "4"}));
        QTRY_VERIFY(find("pinDone")->isEnabled());
        QVERIFY(WindowDriver::xdotool({"key", "Tab"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_VERIFY(harness->sent("master/enable_pin") == 1);
        QCOMPARE(harness->lastData("master/enable_pin").value("pin").toString(),
                 QString("7110eda4d09e062aa5e4a390b0a572ac0d2c0220"));
        QTRY_VERIFY(!find("pinSetupPage"));
        QVERIFY(harness->f->secure->quickPinEnable());
        QTRY_VERIFY(find("pinBox")->property("checked").toBool());
        screenshot("settings-pin-enabled");
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
