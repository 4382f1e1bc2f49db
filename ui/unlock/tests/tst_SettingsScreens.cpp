// The settings, security, PIN, change-password, authorisation and upgrade
// screens as Qt Quick tests over the scripted core; any QML warning fails the run.
#include "QmlWarnings.h"
#include "SecretFieldDriver.h"
#include "SettingsHarness.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

// The types of the tools' screens that the settings open.
#include "tools/app/ToolsComponents.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickImageProvider>
#include <QtQml/qqml.h>
#include <QtQuickTest>

namespace {

// Answers any image id with a blank white pixmap, so pages that ask for an icon get an image and
// log no load warning.
class PlainIcons : public QQuickImageProvider {
public:
    PlainIcons() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString&, QSize* size, const QSize& requested) override
    {
        // Width and height fall back to 16 separately: a request for 24 by 0 gives 24 by 16, and
        // an unset size (-1 by -1) gives 16 by 16.
        const QSize extent(requested.width() > 0 ? requested.width() : 16,
                           requested.height() > 0 ? requested.height() : 16);
        QPixmap pixmap(extent);
        pixmap.fill(Qt::white);
        if (size)
            *size = extent;
        return pixmap;
    }
};

class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(SettingsHarness* harness) : harness_(harness) {}

public slots:
    // Qt Quick Test calls this slot by name, with a new engine for each QML test file, before the
    // file loads. Context and providers are therefore set up afresh, while the harness and driver_
    // carry their state from file to file.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QmlWarnings::collect(engine);
        new QQmlFileSelector(engine, engine);
        engine->addImageProvider("fonticon", new PlainIcons);
        harness_->publish(engine->rootContext());
        engine->rootContext()->setContextProperty("secretFieldDriver", &driver_);
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        if (!uiState) {
            QmlWarnings::add(state.errorString());
            return;
        }
        // create() leaves the caller owning the object; the engine as parent keeps it alive for
        // the test file and deletes it afterwards.
        uiState->setParent(engine);
        engine->rootContext()->setContextProperty("gUIState", uiState);
    }

private:
    SettingsHarness* harness_;
    SecretFieldDriver driver_;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    // Has to come before the application and the preferences exist, so that a config path looked
    // up by either lies in the temporary directory.
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<SettingsFilePicker>("Kelvra", 1, 0, "FilePickerDialog");
    UnlockComponents::registerQmlTypes();
    ToolsComponents::registerQmlTypes();
    SettingsHarness harness;
    ProtectedText::setBridge(&harness.workerBridge.bridge);
    Setup setup(&harness);
    const int failed =
        quick_test_main_with_setup(argc, argv, "ui_unlock_settings_screens_tests", SETTINGS_SCREENS_DIR, &setup);
    // The bridge is a member of harness, which dies when main returns, so the pointer is taken
    // back first.
    ProtectedText::setBridge(nullptr);
    return QmlWarnings::verdict(failed);
}

#include "tst_SettingsScreens.moc"
