#pragma once

#include <QObject>
#include <QString>

// What the password-field tables need beyond Qt Quick Test's own events: keys
// that type any character, the clipboard, and stand-ins fixed in advance.
// Published to QML as "secretFieldDriver".
class SecretFieldDriver : public QObject {
    Q_OBJECT
public:
    ~SecretFieldDriver() override;

    // Key presses typing `text` into the window with the focus, one per character
    // (a surrogate pair is one character), as a keyboard sends them.
    Q_INVOKABLE void typeText(const QString& text) const;
    Q_INVOKABLE void setClipboardText(const QString& text) const;
    // Every stand-in of a password field is `character` until freeStandIns().
    Q_INVOKABLE void fixStandIns(int character) const;
    Q_INVOKABLE void freeStandIns() const;
};
