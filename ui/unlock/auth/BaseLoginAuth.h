/*
 * Gives unlock methods a common set of bindable properties and overridable actions. A subclass or
 * the screen writes the state through the slots, and the change signals refresh what is bound to
 * it. The outcome of an attempt travels back as one of three signals: unlocked, cancelled or
 * fallback. The default actions do nothing or just emit one of these, so a subclass overrides
 * those it needs.
 */
#pragma once

#include <QObject>
#include <QString>

class Clock;
class SecureInput;

// One way of unlocking the primary vault, as the unlock screen shows it: which
// screen, what the prompt and button say, whether the button may be pressed,
// and how it locks and unlocks.
class BaseLoginAuth : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString qmlUiPath READ qmlUiPath WRITE setQmlUiPath NOTIFY qmlUiPathChanged)
    Q_PROPERTY(QString qmlStandbyPath READ qmlStandbyPath WRITE setQmlStandbyPath NOTIFY qmlStandbyPathChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString action READ action WRITE setAction NOTIFY actionChanged)
    Q_PROPERTY(bool actionEnabled READ actionEnabled WRITE setActionEnabled NOTIFY actionEnabledChanged)
    Q_PROPERTY(bool secure READ secure WRITE setSecure NOTIFY secureChanged)
    Q_PROPERTY(bool delayed READ delayed WRITE setDelayed NOTIFY delayedChanged)
    Q_PROPERTY(bool external READ external WRITE setExternal NOTIFY externalChanged)
    Q_PROPERTY(SecureInput* primarySecureInput READ primarySecureInput WRITE setPrimarySecureInput NOTIFY
                   primarySecureInputChanged)
    Q_PROPERTY(SecureInput* secondarySecureInput READ secondarySecureInput WRITE setSecondarySecureInput)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
public:
    explicit BaseLoginAuth(QObject* parent = nullptr);

    QString qmlUiPath() const { return qmlUiPath_; }
    QString qmlStandbyPath() const { return qmlStandbyPath_; }
    QString prompt() const { return prompt_; }
    QString errorMessage() const { return errorMessage_; }
    QString icon() const { return icon_; }
    QString action() const { return action_; }
    bool actionEnabled() const { return actionEnabled_; }
    bool secure() const { return secure_; }
    bool delayed() const { return delayed_; }
    bool external() const { return external_; }
    SecureInput* primarySecureInput() const { return primarySecureInput_; }
    SecureInput* secondarySecureInput() const { return secondarySecureInput_; }
    bool running() const { return running_; }

    // Empty defaults, so a method without a step of its own, such as one where the prompt does the
    // unlocking, need not supply one. Being invokable, they can be called from QML through a base
    // pointer.
    Q_INVOKABLE virtual void lock() {}
    Q_INVOKABLE virtual void unlock() {}
    Q_INVOKABLE virtual void activate() {}
    // No longer the current authenticator: whatever it started is dropped.
    virtual void deactivate() {}
    // For subclasses whose button depends on input; the default leaves actionEnabled as it was
    // last set.
    Q_INVOKABLE virtual void checkActionEnabled() {}
    // error(), cancel() and ok() report an outcome and change no state here. An override that
    // still wants listeners to hear of it must emit the signal itself or call the base version.
    Q_INVOKABLE virtual void error() { emit fallback(); }
    Q_INVOKABLE virtual void cancel() { emit cancelled(); }
    Q_INVOKABLE virtual void ok() { emit unlocked(); }

signals:
    // The change signals carry the new value and are emitted by the setters after the member has
    // been stored.
    void externalChanged(bool external);
    void delayedChanged(bool delayed);
    void secureChanged(bool secure);
    void runningChanged(bool running);
    void actionChanged(QString action);
    void actionEnabledChanged(bool enabled);
    void iconChanged(QString icon);
    void errorMessageChanged(QString errorMessage);
    void promptChanged(QString prompt);
    void qmlUiPathChanged(QString qmlUiPath);
    void qmlStandbyPathChanged(QString qmlStandbyPath);
    void primarySecureInputChanged(SecureInput* primarySecureText);
    // An attempt ends in one of the next three signals. fallback means that this method failed and
    // another should take over, while cancelled means that the attempt was given up.
    void unlocked();
    void cancelled();
    void fallback();
    void showCapsLockWarning();

public slots:
    void setExternal(bool external);
    void setDelayed(bool delayed);
    void setSecure(bool secure);
    void setAction(const QString& action);
    void setIcon(const QString& icon);
    void setErrorMessage(const QString& errorMessage);
    void setPrompt(const QString& prompt);
    void setQmlUiPath(const QString& qmlUiPath);
    void setQmlStandbyPath(const QString& qmlStandbyPath);
    void setPrimarySecureInput(SecureInput* input);
    // Stores the pointer without a signal, matching the property, which has no NOTIFY. A QML
    // binding to it is not evaluated again after a change, so set it before it is read.
    void setSecondarySecureInput(SecureInput* input) { secondarySecureInput_ = input; }
    void setRunning(bool running);
    void setActionEnabled(bool enabled);

protected:
    // Shows a failure message for one second; a newer message is not cut short
    // by the timer of an older one.
    void showMessageBriefly(Clock& clock, const QString& message);

private:
    // Counts the brief messages shown; a timer compares it with the number it captured to see
    // whether its message is still the latest.
    quint64 messageGeneration_ = 0;
    QString qmlUiPath_;
    QString qmlStandbyPath_;
    QString prompt_;
    QString errorMessage_;
    QString icon_;
    QString action_;
    // The button starts disabled until a subclass or the screen enables it.
    bool actionEnabled_ = false;
    bool secure_ = false;
    bool delayed_ = false;
    bool external_ = false;
    // Both inputs are borrowed: this class does not delete them, so whoever sets one must keep it
    // alive or set null before it goes.
    SecureInput* primarySecureInput_ = nullptr;
    SecureInput* secondarySecureInput_ = nullptr;
    bool running_ = false;
};
