#pragma once
// Collects the warnings of the screens (QML and Qt Quick layout messages) while a window test
// runs, so that the test can fail on them; every message still reaches the test's own log.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class WarningWatch {
public:
    // Call once the test runner has installed its own handler (in initTestCase).
    static void start() { previous() = qInstallMessageHandler(&WarningWatch::handle); }
    static QStringList take()
    {
        QMutexLocker lock(&mutex());
        QStringList taken;
        taken.swap(list());
        return taken;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg &&
            (message.contains("qrc:/") || message.contains("file:/") || message.startsWith("Qt Quick Layouts"))) {
            QMutexLocker lock(&mutex());
            list() << message;
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList& list()
    {
        static QStringList messages;
        return messages;
    }
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }
};
