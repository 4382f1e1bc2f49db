#pragma once
// How a journey of the built program gets to its first step: the program copied, its data folder
// filled by the journey's own --seed child, started and past its lock page as a person does it.
#include <QString>
#include <QStringList>

#include <functional>

class ProgramUnderX;

namespace JourneyStart {

// Where the program starts and what it finds there.
struct Start {
    // Words the journey's --seed child reads after the data folder.
    QStringList seedWords;
    // Opened from the data-location chooser's recent folder; else started on the folder used
    // last, which start-up opens without asking.
    bool fromChooser = true;
    // The window's close button ends the program, with no tray icon to return through.
    bool noTrayIcon = false;
};

// A start on the folder used last, with or without the tray icon.
Start onLastFolder(bool noTrayIcon = false);

// How the lock page is met.
struct LockPage {
    // The page is still drawing when the window first shows.
    int settleMs = 2000;
    // The password field's height in the window: the middle, higher up with a PIN or a key
    // file's field below it.
    int fieldHeightPercent = 45;
    int typeDelayMs = 30;
    // Ctrl+A first, so that what the field holds is typed over.
    bool typeOver = false;
    // Chooses a key file before the password goes in; true when it did.
    std::function<bool()> keyFile;
    // The list and its models are still loading as the main page appears.
    int settleAfterMs = 1500;
};

// xdotool types a character that has no key by lending it a spare key code, and the program may
// read that key after the code is given back, so such a character goes in as a person with no key
// for it enters it: copied, then pasted with Ctrl+V.
bool typeText(const ProgramUnderX& program, const QString& text, int delayMs = 30);

// Clicks the lock page's field, types the secret and Return.
bool enterSecret(const ProgramUnderX& program, const QString& secret, const LockPage& page = {});

// The program copied, its data folder filled by the journey's --seed child and prepared as
// `start` says. Empty when done, else the step that failed.
QString prepare(ProgramUnderX& program, const Start& start = {});

// Starts the prepared program up to its lock page's window. Empty once it shows, else the step
// that failed.
QString open(ProgramUnderX& program, bool fromChooser = true);

// Both: empty once the lock page's window shows, else the step that failed.
QString startLocked(ProgramUnderX& program, const Start& start = {});

// Passes the shown lock page with the password. Empty once the main page shows, else the step
// that failed.
QString unlock(ProgramUnderX& program, const char* password, const LockPage& page = {});

// Starts the prepared program and passes its lock page; empty once the main page shows, else the
// step that failed. A journey that quits the program starts it again so.
QString openUnlocked(ProgramUnderX& program, const char* password, bool fromChooser = true, const LockPage& page = {});

// Prepares, starts and unlocks: empty once the main page shows, else the step that failed.
QString startUnlocked(ProgramUnderX& program, const char* password, const Start& start = {}, const LockPage& page = {});

} // namespace JourneyStart
