#pragma once
// The checks a journey's steps share. EXPECT_TEXT and EXPECT_FLASH ask the test object's own
// readers: shows(text, seen) waits until the window shows the text, flashes(text, seen) watches
// for a message that shows for a second; seen is what they read.
#include <QString>
#include <QTest>

// A step's failure ends the journey's function there: what follows would act on the wrong screen.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Fails the test function with what the window showed instead.
#define EXPECT_TEXT(text)                                                                                              \
    do {                                                                                                               \
        QString seen;                                                                                                  \
        QVERIFY2(shows(text, seen), qPrintable(QString(text) + " not in: " + seen));                                   \
    } while (false)

// The same for a message that shows for a second only, such as an error of the lock page.
#define EXPECT_FLASH(text)                                                                                             \
    do {                                                                                                               \
        QString seen;                                                                                                  \
        QVERIFY2(flashes(text, seen), qPrintable(QString(text) + " not in: " + seen));                                 \
    } while (false)
