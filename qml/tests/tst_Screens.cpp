#include "shell/app/QmlRegistration.h"
#include "shell/device/DeviceInfo.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstdio>

namespace {

// Stand-ins for the back end objects the screens bind to.
class StubMainWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool maximized MEMBER maximized NOTIFY maximizedChanged)
public:
    bool maximized = false;
    int hideAllCalls = 0;
    Q_INVOKABLE void hideAllPopupsBeforeClosing() { ++hideAllCalls; }
    Q_INVOKABLE int hideAllPopupsCalls() const { return hideAllCalls; }
signals:
    void maximizedChanged();
};

class StubVaultModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString activeVaultUUID MEMBER activeVaultUUID NOTIFY activeVaultUUIDChanged)
    Q_PROPERTY(int vaultCount MEMBER vaultCount NOTIFY vaultCountChanged)
public:
    QString activeVaultUUID = QStringLiteral("primary");
    int vaultCount = 1;
signals:
    void activeVaultUUIDChanged();
    void vaultCountChanged();
};

QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(Preferences* preferences) : preferences_(preferences) {}

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->setOutputWarningsToStandardError(true);
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
        QQmlContext* context = engine->rootContext();
        context->setContextProperty("cPreferences", preferences_);
        context->setContextProperty("cDeviceInfo", &deviceInfo_);
        context->setContextProperty("cMainWindow", &mainWindow_);
        context->setContextProperty("gVaultModel", &vaultModel_);
    }

private:
    Preferences* preferences_;
    DeviceInfo deviceInfo_{KelvraStyle::styleName()};
    StubMainWindow mainWindow_;
    StubVaultModel vaultModel_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Preferences preferences(dir.path());
    KelvraStyle::registerKelvraStyle(&preferences);
    registerQmlTypes();
    Setup setup(&preferences);
    const int failed = quick_test_main_with_setup(argc, argv, "ui_qml_tests", QUICK_TEST_SOURCE_DIR, &setup);
    if (!qmlWarnings().isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(qmlWarnings().size()),
                     qPrintable(qmlWarnings().join('\n')));
        return failed ? failed : 1;
    }
    return failed;
}

#include "tst_Screens.moc"
