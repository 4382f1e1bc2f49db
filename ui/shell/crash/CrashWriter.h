#pragma once

#include <QString>

// The process's handler of fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), run on
// an alternate stack. It writes one report, "<uuid>.dmp" in `folder`: the signal, its code,
// the fault address, the backtrace and the program's file-backed mappings from
// /proc/self/maps. It never copies heap or stack contents. Then the signal's default action
// ends the process.
//
// Installed once per process; later calls change nothing and return false.
bool installCrashWriter(const QString& folder, const QString& programVersion);

// What the report holds, in words the crash dialog can show.
QString crashReportContentsText();
