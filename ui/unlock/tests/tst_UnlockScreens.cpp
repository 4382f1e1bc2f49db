// The unlock screens as Qt Quick tests over the real authenticators and the
// scripted core; any QML warning fails the run.
#include "QmlWarnings.h"
#include "ScreenHarness.h"
#include "SecretFieldDriver.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QtQml/qqml.h>
#include <QtQuickTest>

namespace {

class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(ScreenHarness* harness) : harness_(harness) {}

public slots:
    // The test runner finds this slot by its name and signature; renaming it would leave the pages
    // without their context properties, with no compile error.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Collecting starts before anything is created on the engine, so warnings from UIState.qml
        // count too.
        QmlWarnings::collect(engine);
        new QQmlFileSelector(engine, engine);
        engine->addImageProvider("fonticon", new SquareIcons);
        harness_->publish(engine->rootContext());
        engine->rootContext()->setContextProperty("secretFieldDriver", &driver_);
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        // A UIState.qml that doesn't load is recorded as a warning rather than ending the run
        // here; gUIState stays unset for that engine.
        if (!uiState) {
            QmlWarnings::add(state.errorString());
            return;
        }
        uiState->setParent(engine);
        engine->rootContext()->setContextProperty("gUIState", uiState);
    }

private:
    ScreenHarness* harness_;
    SecretFieldDriver driver_;
};

} // namespace

int main(int argc, char** argv)
{
    // Declared first so it is destroyed last: the directory outlives the preferences built on its
    // path.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<ScriptedFilePicker>("Kelvra", 1, 0, "FilePickerDialog");
    UnlockComponents::registerQmlTypes();
    ScreenHarness harness;
    // Set before the run, because the screens under test are created inside
    // quick_test_main_with_setup, and cleared after it while harness still exists.
    ProtectedText::setBridge(&harness.workerBridge.bridge);
    Setup setup(&harness);
    const int failed = quick_test_main_with_setup(argc, argv, "ui_unlock_screens_tests", UNLOCK_SCREENS_DIR, &setup);
    ProtectedText::setBridge(nullptr);
    return QmlWarnings::verdict(failed);
}

#include "tst_UnlockScreens.moc"
