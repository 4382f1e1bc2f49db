/*
 * Tests a base address against one anchored pattern and passes an environment variable's value on
 * only if it matches.
 */
#include "shell/util/LoopbackBase.h"

#include <QRegularExpression>

namespace LoopbackBase {

bool isLoopbackBase(const QString& base)
{
    // A path may not end in a slash or a dot: "/api" matches, "/api/" and a lone "/" do not.
    static const QRegularExpression loopback(
        QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]{1,5}(/[A-Za-z0-9_./-]*[A-Za-z0-9_-])?$"));
    return loopback.match(base).hasMatch();
}

QString fromEnvironment(const char* variable)
{
    const QString base = qEnvironmentVariable(variable);
    return isLoopbackBase(base) ? base : QString();
}

} // namespace LoopbackBase
