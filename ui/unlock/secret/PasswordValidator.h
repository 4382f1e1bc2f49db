#pragma once

#include <QValidator>

class SecureInput;

// The validator of a password field: every edit moves what was typed into its
// SecureInput and, while the password is hidden, leaves only stand-in characters
// in the field's text. An edit it cannot replay on the secret is refused.
class PasswordValidator : public QValidator {
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(SecureInput* secureInput READ secureInput WRITE setSecureInput NOTIFY secureInputChanged)
    Q_PROPERTY(bool byPass READ byPass WRITE setByPass NOTIFY byPassChanged)
    Q_PROPERTY(bool selectedAll READ selectedAll WRITE setSelectedAll NOTIFY selectedAllChanged)
    // The field's selection before an edit, so that typing over part of the text
    // replaces exactly that part of the secret.
    Q_PROPERTY(int selectionStart READ selectionStart WRITE setSelectionStart)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd)
public:
    explicit PasswordValidator(QObject* parent = nullptr);
    ~PasswordValidator() override;

    State validate(QString& input, int& pos) const override;

    bool passwordVisible() const;
    SecureInput* secureInput() const { return input_; }
    bool byPass() const { return byPass_; }
    bool selectedAll() const { return selectedAll_; }
    int selectionStart() const { return selectionStart_; }
    int selectionEnd() const { return selectionEnd_; }
    void setByPass(bool byPass);
    void setSelectionStart(int start) { selectionStart_ = start; }
    void setSelectionEnd(int end) { selectionEnd_ = end; }

    Q_INVOKABLE QString getEncPassword() const;
    Q_INVOKABLE void setData(const QString& data);
    Q_INVOKABLE QString getTextInString() const;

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

private:
    SecureInput* input_ = nullptr;
    bool byPass_ = false;
    bool selectedAll_ = false;
    mutable int selectionStart_ = -1;
    mutable int selectionEnd_ = -1;
};
