#include "FakeBridge.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QtQuickTest>

#include <cstdio>

namespace {

QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
    }
};

} // namespace

// The secret-holding items in a real text field: typing, cursor moves and
// selections as the field does them.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FakeBridge fake;
    ProtectedText::setBridge(&fake.bridge);
    UnlockComponents::registerQmlTypes();
    Setup setup;
    const int failed = quick_test_main_with_setup(argc, argv, "ui_unlock_qml_tests", UNLOCK_QML_TEST_DIR, &setup);
    ProtectedText::setBridge(nullptr);
    if (!qmlWarnings().isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(qmlWarnings().size()),
                     qPrintable(qmlWarnings().join('\n')));
        return failed ? failed : 1;
    }
    return failed;
}

#include "tst_SecureFieldQml.moc"
