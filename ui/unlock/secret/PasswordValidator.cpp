#include "unlock/secret/PasswordValidator.h"

#include "unlock/secret/SecureInput.h"

PasswordValidator::PasswordValidator(QObject* parent) : QValidator(parent), input_(new SecureInput) {}

PasswordValidator::~PasswordValidator()
{
    if (input_)
        input_->deleteLater();
}

QValidator::State PasswordValidator::validate(QString& input, int& pos) const
{
    if (byPass_ || !input_)
        return Acceptable;
    if (input_->visible()) {
        // Shown in clear: the whole text is the secret.
        input_->setFromField(input);
        return Acceptable;
    }
    const bool applied = input_->applyEdit(input, pos, selectedAll_, selectionStart_, selectionEnd_);
    selectionStart_ = selectionEnd_ = -1;
    emit const_cast<PasswordValidator*>(this)->resetSelectedAll();
    return applied ? Acceptable : Invalid;
}

bool PasswordValidator::passwordVisible() const { return input_ && input_->visible(); }

void PasswordValidator::setByPass(bool byPass)
{
    if (byPass_ == byPass)
        return;
    byPass_ = byPass;
    emit byPassChanged(byPass_);
}

QString PasswordValidator::getEncPassword() const { return input_ ? input_->protectedText() : QString(); }

void PasswordValidator::setData(const QString& data)
{
    if (input_)
        input_->setData(data);
}

QString PasswordValidator::getTextInString() const { return input_ ? input_->plainText() : QString(); }

void PasswordValidator::setSecureInput(SecureInput* input)
{
    if (input == input_)
        return;
    if (input_)
        input_->deleteLater();
    input_ = input;
    emit secureInputChanged(input_);
}

void PasswordValidator::setPasswordVisible(bool visible)
{
    if (!input_ || input_->visible() == visible)
        return;
    input_->setVisible(visible);
    emit passwordVisibleChanged(visible);
}

void PasswordValidator::setSelectedAll(bool selectedAll)
{
    if (selectedAll_ == selectedAll)
        return;
    selectedAll_ = selectedAll;
    emit selectedAllChanged(selectedAll_);
}
