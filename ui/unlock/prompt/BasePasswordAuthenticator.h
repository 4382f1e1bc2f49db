/*
 * Holds what a password screen shows and reacts to, as bindable properties with change signals.
 * The setters serve QML as well as an authenticator that owns such an object and reports errors
 * and progress through it. continueEnabled is also recomputed from inside when the password length
 * or the key-file path changes, so a value set from outside lasts only until then.
 */
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

class SecureInput;

// The state every password prompt shares: its texts, the password input, the
// key-file choice, an error text and the flags of the continue button and the
// progress indicator.
class BasePasswordAuthenticator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(SecureInput* password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool hasKeyfile READ hasKeyfile WRITE setHasKeyfile NOTIFY hasKeyfileChanged)
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool continueEnabled READ continueEnabled WRITE setContinueEnabled NOTIFY continueEnabledChanged)
    Q_PROPERTY(bool progressing READ progressing WRITE setProgressing NOTIFY progressingChanged)
public:
    explicit BasePasswordAuthenticator(QQuickItem* parent = nullptr);

signals:
    void titleChanged(QString title);
    void descriptionChanged(QString description);
    void passwordChanged(SecureInput* password);
    void hasKeyfileChanged(bool hasKeyfile);
    void keyfilePathChanged(QString keyfilePath);
    void errorChanged(QString error);
    void continueEnabledChanged(bool continueEnabled);
    void progressingChanged(bool progressing);

public slots:
    QString title() const { return title_; }
    QString description() const { return description_; }
    // Defined out of line because turning the QPointer into a raw pointer needs the complete
    // SecureInput type, which is only declared here.
    SecureInput* password() const;
    bool hasKeyfile() const { return hasKeyfile_; }
    QString keyfilePath() const { return keyfilePath_; }
    QString error() const { return error_; }
    bool continueEnabled() const { return continueEnabled_; }
    bool progressing() const { return progressing_; }

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    // Does not take ownership; null detaches the current input.
    void setPassword(SecureInput* password);
    void setHasKeyfile(bool hasKeyfile);
    // A file URL from a dialog becomes a local path.
    void setKeyfilePath(const QString& keyfilePath);
    void setError(const QString& error);
    void setContinueEnabled(bool continueEnabled);
    void setProgressing(bool progressing);

private:
    void handlePasswordTyped();
    void updateContinueEnabled();
    int passwordLength() const;

    // Turns null by itself when the input is destroyed elsewhere, after which the password counts
    // as having length 0.
    QPointer<SecureInput> password_;
    QString title_;
    QString description_;
    // While true, a typed password is not enough to continue: keyfilePath_ must be set too.
    bool hasKeyfile_ = false;
    // Kept in the form localKeyfilePath() returns, which is also what keyfilePathChanged carries.
    QString keyfilePath_;
    QString error_;
    bool continueEnabled_ = false;
    bool progressing_ = false;
};
