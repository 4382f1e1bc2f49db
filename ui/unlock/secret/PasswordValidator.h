#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QValidator>

class SecureInput;

// The validator of a password field: every edit moves what was typed into its
// SecureInput and, while the password is hidden, leaves only stand-in characters
// in the field's text. An edit it cannot replay on the secret is refused.
//
// It follows the field's cursor and selection, so that each edit is known from
// where it was made, and while the password is hidden it takes the field's undo
// and redo keys: the field's own history would put stand-ins back as if typed.
class PasswordValidator : public QValidator {
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(SecureInput* secureInput READ secureInput WRITE setSecureInput NOTIFY secureInputChanged)
    Q_PROPERTY(bool byPass READ byPass WRITE setByPass NOTIFY byPassChanged)
    Q_PROPERTY(bool selectedAll READ selectedAll WRITE setSelectedAll NOTIFY selectedAllChanged)
    // The text field it guards.
    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
public:
    explicit PasswordValidator(QObject* parent = nullptr);
    ~PasswordValidator() override;

    State validate(QString& input, int& pos) const override;

    bool passwordVisible() const;
    SecureInput* secureInput() const { return input_; }
    bool byPass() const { return byPass_; }
    bool selectedAll() const { return selectedAll_; }
    QQuickItem* field() const { return field_; }
    void setByPass(bool byPass);
    void setField(QQuickItem* field);

    Q_INVOKABLE QString getEncPassword() const;
    Q_INVOKABLE void setData(const QString& data);
    Q_INVOKABLE QString getTextInString() const;
    // Stand-ins for the whole secret, for the field to show once it hides it.
    Q_INVOKABLE QString standIns();
    // The field is about to paste, or to remove its selection (cut).
    Q_INVOKABLE void expectPaste();
    Q_INVOKABLE void expectRemoval();
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setSecureInput(SecureInput* input);
    void setPasswordVisible(bool visible);
    void setSelectedAll(bool selectedAll);

signals:
    void passwordVisibleChanged(bool passwordVisible);
    void secureInputChanged(SecureInput* secureInput);
    void byPassChanged(bool byPass);
    void selectedAllChanged(bool selectedAll);
    void resetSelectedAll();
    void fieldChanged();

private slots:
    void readCaret();

private:
    bool hidden() const;
    bool fieldShowsSelection() const;
    void showEditedSecret();

    SecureInput* input_ = nullptr;
    QPointer<QQuickItem> field_;
    bool byPass_ = false;
    bool selectedAll_ = false;
    // The field is being set to what an undo or redo left.
    bool restoring_ = false;
};
