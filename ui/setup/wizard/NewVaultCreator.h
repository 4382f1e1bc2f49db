/*
 * Holds the state of the new-vault screens as bindable properties and offers the calls that move
 * the user through them. The screens supply the two secure inputs and call step(), back() and
 * done(); changes come back through the notify signals. Strength, suggestions, warning and error
 * are normally written by the controller itself, although their setters are public slots. The
 * creation is reported by a started and a finished signal, with a separate signal for one path
 * error.
 */
#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class SecureInput;

// The controller of the new-vault screens: the password step with its live strength
// estimate and key file, the confirmation step, and the creation of the vault by the core.
class NewVaultCreator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(SecureInput* newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(SecureInput* confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(bool showPasswordLengthWarning READ showPasswordLengthWarning WRITE setShowPasswordLengthWarning NOTIFY
                   showPasswordLengthWarningChanged)
    Q_PROPERTY(int passwordStrength READ passwordStrength WRITE setPasswordStrength NOTIFY passwordStrengthChanged)
    Q_PROPERTY(QString suggestions READ suggestions WRITE setSuggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QString warning READ warning WRITE setWarning NOTIFY warningChanged)
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool continueEnabled READ continueEnabled WRITE setContinueEnabled NOTIFY continueEnabledChanged)
    Q_PROPERTY(QString vaultName READ vaultName WRITE setVaultName NOTIFY vaultNameChanged)
    Q_PROPERTY(QString vaultIcon READ vaultIcon WRITE setVaultIcon NOTIFY vaultIconChanged)
public:
    explicit NewVaultCreator(QQuickItem* parent = nullptr);
    ~NewVaultCreator() override;

    int pageNumber() const { return pageNumber_; }
    QString title() const { return title_; }
    SecureInput* newPassword() const;
    SecureInput* confirmPassword() const;
    bool showPasswordLengthWarning() const { return showPasswordLengthWarning_; }
    int passwordStrength() const { return passwordStrength_; }
    QString suggestions() const { return suggestions_; }
    QString warning() const { return warning_; }
    QString keyfilePath() const { return keyfilePath_; }
    QString error() const { return error_; }
    bool continueEnabled() const { return continueEnabled_; }
    QString vaultName() const { return vaultName_; }
    QString vaultIcon() const { return vaultIcon_; }

    // Derives the flag from the current page and the length of its input, so it can be called
    // repeatedly without side effects beyond the flag.
    Q_INVOKABLE void checkContinueEnabled();
    Q_INVOKABLE void generateKeyfile(QString path);
    // Takes an existing file, which the core must accept before keyfilePath changes;
    // generateKeyfile has the core create the file first.
    Q_INVOKABLE void pickedKeyfile(QString path);
    Q_INVOKABLE void step();
    Q_INVOKABLE void back();
    // Works on page 1 only. saveMp is passed on to the core as save_mp_as_item.
    Q_INVOKABLE void done(bool saveMp);

signals:
    void createProcessStarted();
    // Carries false for every failure, including the one reported through
    // errorWhileAccessingPathOccured.
    void createProcessFinished(bool success);
    void pageNumberChanged(int pageNumber);
    void titleChanged(QString title);
    void newPasswordChanged(SecureInput* newPassword);
    void confirmPasswordChanged(SecureInput* confirmPassword);
    void showPasswordLengthWarningChanged(bool showPasswordLengthWarning);
    void passwordStrengthChanged(int passwordStrength);
    void suggestionsChanged(QString suggestions);
    void warningChanged(QString warning);
    void keyfilePathChanged(QString keyfilePath);
    void errorChanged(QString error);
    void continueEnabledChanged(bool continueEnabled);
    void vaultNameChanged(QString vaultName);
    void vaultIconChanged(QString vaultIcon);
    void vaultCreated(QJsonObject result);
    void errorWhileAccessingPathOccured(QJsonObject errorObject);

public slots:
    void setPageNumber(int pageNumber);
    void setTitle(QString title);
    void setNewPassword(SecureInput* newPassword);
    void setConfirmPassword(SecureInput* confirmPassword);
    void setShowPasswordLengthWarning(bool show);
    void setPasswordStrength(int passwordStrength);
    void setSuggestions(QString suggestions);
    void setWarning(QString warning);
    void setKeyfilePath(QString keyfilePath);
    void setError(QString error);
    void setContinueEnabled(bool continueEnabled);
    void setVaultName(QString vaultName);
    void setVaultIcon(QString vaultIcon);
    // Expects the core's reply, with success and either primary_vault or error_code. It also ends
    // the creating state.
    void handleVaultCreatedResult(QJsonObject resultObject);

private:
    void updatePasswordFeedback();
    void estimateStrength();
    // The refusal text is shown only if the core's reply has no error text.
    bool runKeyfileCommand(const char* action, const QString& path, const QString& refusal);
    void create(bool saveMp);

    // 0 is the password page, 1 the confirmation, 2 the creation.
    int pageNumber_ = 0;
    QString title_;
    // The inputs belong to others; QPointer turns null when one is destroyed, so each use checks
    // for null.
    QPointer<SecureInput> newPassword_;
    QPointer<SecureInput> confirmPassword_;
    // Kept so that replacing an input removes exactly the connection made for the old one.
    QMetaObject::Connection newPasswordLink_;
    QMetaObject::Connection confirmPasswordLink_;
    // Starts as true to match the initial state, with neither a password nor a key file.
    bool showPasswordLengthWarning_ = true;
    // -1 means that there is no estimate, as opposed to a score of 0.
    int passwordStrength_ = -1;
    QString suggestions_;
    QString warning_;
    // Normalised path, or empty when the vault uses no key file.
    QString keyfilePath_;
    QString error_;
    bool continueEnabled_ = false;
    // Left empty, it makes create() set up the primary vault.
    QString vaultName_;
    QString vaultIcon_;
    // True from the hand-over of the create command until its result arrives.
    bool creating_ = false;
};
