#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;
class PrimaryVault;
class SecurePreferences;

// Hands on the sign-in redirects that reach the running program (the second start's
// address); the set-up controllers listen to it while a sign-in of theirs is in flight.
class RedirectSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void messageReceived(const QString& message);
};

// What the set-up and sync controllers use of the rest of the program. The program fills it
// from the application's components; tests fill it with their own.
struct SetupServices {
    CommandProcessorUI* bridge = nullptr;
    NotificationManagerUI* notifications = nullptr;
    Preferences* preferences = nullptr;
    SecurePreferences* securePreferences = nullptr;
    PrimaryVault* primaryVault = nullptr;
    RedirectSource* redirects = nullptr;
    // Opens a sign-in address in the system browser.
    std::function<bool(const QString& url)> openUrl;
    // The local data folder's temporary folder, with a trailing separator.
    QString tempFolder;
};

SetupServices& setupServices();
