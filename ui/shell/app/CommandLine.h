#pragma once

#include <QString>
#include <QStringList>

// What the program's own command line asks for (program path first).
struct CommandLineRequest {
    bool hideOnNextActivation = false;
    bool crash = false;
    bool hasMessage = false;
    QString message;
};

CommandLineRequest interpretCommandLine(const QStringList& arguments);

// What a file-open event of the platform asks of the windows.
struct FileOpenRequest {
    bool hideMainWindow = false;
    bool showAssistant = false;
};

FileOpenRequest interpretFileOpen(const QString& text, bool browserExtensionEnabled);

// A cloud sign-in's redirect copied by the user: it begins with the redirect
// page's address or with the program's own sign-in scheme.
bool isSignInRedirect(const QString& text, const QString& redirectPage);
