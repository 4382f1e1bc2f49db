#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Clock;
class SecurePreferences;

// Every copy of a value to the system clipboard. When the user wants it, the
// clipboard is cleared again after the set number of seconds, but only while it
// still holds what the program put there. Copied text carries the
// password-manager hint, so that clipboard histories leave it out; the text is
// never kept here, only its hash.
class ClipboardManager : public QObject {
    Q_OBJECT
public:
    ClipboardManager(SecurePreferences* preferences, Clock* clock, QObject* parent = nullptr);

    // Whether the program is the active application (tests decide it themselves).
    void setActiveCheck(std::function<bool()> isActive) { isActive_ = std::move(isActive); }
    bool clearPending() const { return armed_; }

    Q_INVOKABLE void copyTextToClipboard(const QString& text, bool isHelper = false);
    Q_INVOKABLE QString getcurrentTextOnClipboard() const;

signals:
    void textCopiedToClipboard(bool ishelper);

public slots:
    void deleteTextFromClipboard();
    void clearTextFromClipbard();
    void handleTextChangedOnClipboard(bool ignoreAppInBackground = false);

private:
    void arm(int seconds);
    void disarm();

    SecurePreferences* preferences_;
    Clock* clock_;
    std::function<bool()> isActive_;
    quint32 copiedTextHash_ = 0;
    // A restart or stop makes the clear already scheduled do nothing.
    quint64 generation_ = 0;
    bool armed_ = false;
};
