#pragma once

#include <QString>

// Registers the program as the handler of its URL schemes and share-card files
// with a desktop entry and a MIME type of its own under `dataHome` (the user's
// XDG data folder). Only on the user's request: the portable program writes
// nothing outside its folder by itself. False when a file cannot be written.
bool registerDesktopHandlers(const QString& dataHome, const QString& programPath);

// Started as "KelvraPortable --register-desktop-handlers": the user's request to register.
bool isDesktopRegistrationRequest(int argc, char** argv);
bool registerDesktopHandlersForUser(const QString& programPath);

// The program path as one argument of an Exec key; empty when it cannot be one.
QString execArgument(const QString& path);
