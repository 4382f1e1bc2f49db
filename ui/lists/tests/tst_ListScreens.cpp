// The main window's list screens as Qt Quick tests over the real list, sidebar,
// vault, item page and editor models and the scripted core; any QML warning fails the run.
#include "ListScreenHarness.h"

#include "lists/app/ListComponents.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <cstdio>

namespace {

QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

} // namespace

class Setup : public QObject {
    Q_OBJECT
public:
    Setup(ListScreenHarness* harness, Preferences* stylePreferences)
        : harness_(harness), stylePreferences_(stylePreferences)
    {
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
        harness_->publish(engine->rootContext());
        // The preferences the theme is read from, so a test can switch it as the settings do.
        engine->rootContext()->setContextProperty("stylePreferences", stylePreferences_);
        engine->rootContext()->setContextProperty("cVersionInfo", &versionInfo_);
        // The vault pages, which their tests open alone, read the window's state.
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        if (!uiState) {
            qmlWarnings() << state.errorString();
            return;
        }
        uiState->setParent(engine);
        engine->rootContext()->setContextProperty("gUIState", uiState);
    }

private:
    ListScreenHarness* harness_;
    Preferences* stylePreferences_;
    VersionInfo versionInfo_;
};

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    // The main page keeps its pane widths in the settings of the run's own folder.
    QCoreApplication::setOrganizationName("KelvraTests");
    QCoreApplication::setOrganizationDomain("tests.kelvra.io");
    QCoreApplication::setApplicationName("ui_lists_screens_tests");
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    ListScreenHarness::registerQmlTypes();
    int failed = 0;
    {
        ListScreenHarness harness;
        Setup setup(&harness, &stylePreferences);
        failed = quick_test_main_with_setup(argc, argv, "ui_lists_screens_tests", LISTS_SCREENS_DIR, &setup);
    }
    if (!qmlWarnings().isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(qmlWarnings().size()),
                     qPrintable(qmlWarnings().join('\n')));
        return failed ? failed : 1;
    }
    return failed;
}

#include "tst_ListScreens.moc"
