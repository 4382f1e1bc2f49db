/*
 * Gathers QML warnings from engines and tests in one list for the whole process, and turns a
 * passing run into a failing one when the list is not empty.
 */
#include "QmlWarnings.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

#include <cstdio>

namespace {

QStringList& gathered()
{
    static QStringList warnings;
    return warnings;
}

} // namespace

void QmlWarnings::collect(QQmlEngine* engine)
{
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors)
            gathered() << error.toString();
    });
}

void QmlWarnings::add(const QString& warning) { gathered() << warning; }

int QmlWarnings::verdict(int failed)
{
    if (gathered().isEmpty())
        return failed;
    std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(gathered().size()), qPrintable(gathered().join('\n')));
    // A failed run keeps its status: 3 stays 3, while 0 becomes 1.
    return failed ? failed : 1;
}
