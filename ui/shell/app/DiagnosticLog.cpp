/*
 * Switches logging between info level written to the given file and error level, deleting that
 * file when logging is turned off.
 */
#include "shell/app/DiagnosticLog.h"

#include "utils/Log.h"

#include <QFile>

namespace {

void dropLine(const char*) {}

} // namespace

void switchDiagnosticLogging(bool enabled, const QString& logPath)
{
    if (enabled) {
        Kelvra::setLogLevel(Kelvra::LogInfo);
        Kelvra::setLogFile(logPath.toStdString(), true);
        Kelvra::setLogCallback(dropLine);
        return;
    }
    Kelvra::setLogLevel(Kelvra::LogError);
    Kelvra::setLogFile(std::string(), false);
    QFile::remove(logPath);
}
