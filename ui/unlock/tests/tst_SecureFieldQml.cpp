#include "FakeBridge.h"
#include "QmlWarnings.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include <QApplication>
#include <QQmlEngine>
#include <QtQuickTest>

namespace {

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { QmlWarnings::collect(engine); }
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
    return QmlWarnings::verdict(failed);
}

#include "tst_SecureFieldQml.moc"
