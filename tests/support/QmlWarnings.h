#pragma once

class QQmlEngine;
class QString;

// Makes a Qt Quick Test run fail on any QML warning: what the engines report is
// gathered over the whole run, and the run's exit status is decided on it.
class QmlWarnings {
public:
    // Gathers the warnings this engine reports.
    static void collect(QQmlEngine* engine);
    // Counts a warning of the test's own, such as a component's error text.
    static void add(const QString& warning);
    // The tests' own status when they failed; otherwise 1 when any warning
    // came, each printed to stderr, and 0 when none did.
    static int verdict(int failed);
};
