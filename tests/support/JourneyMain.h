#pragma once
// What every journey of the built program does around its steps: a main that either fills the
// data folder in a child process or runs the test object, and the program's output kept at the end.
#include "ProgramUnderX.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>

namespace JourneyMain {

// Stops the program and leaves what it wrote to stderr in the test's log.
inline void stopAndReport(ProgramUnderX& program)
{
    program.stop();
    std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program.errorOutput().constData());
}

// Run as `--seed <data folder>` it fills the folder through `seed`, in a process of its own so
// that every file of the core is closed before the program opens the folder; else it runs the
// journey's test object. Words after the folder are the seed's to read from the arguments.
template <class Journey>
int run(int argc, char** argv, const std::function<int(const QString&)>& seed)
{
    if (argc >= 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seed(QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    Journey test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace JourneyMain
