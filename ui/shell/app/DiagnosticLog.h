#pragma once

#include <QString>

// The core's diagnostic log: on = Info level into a truncated file; off = the
// file is closed first and then deleted, so no diagnostic lines stay behind.
void switchDiagnosticLogging(bool enabled, const QString& logPath);
