/*
 * Sits between a text field and the SecureInput that holds its secret. Key presses pass
 * eventFilter() first, which notes the kind of edit to expect, and readCaret() keeps the input's
 * caret in step with the field; validate() then has the input replay the edit on the secret. Undo
 * and redo run the other way: the input changes first and showEditedSecret() writes the result
 * into the field, with restoring_ set so that this is not taken for typing.
 */
#include "unlock/secret/PasswordValidator.h"

#include "unlock/secret/SecureInput.h"

#include <QKeyEvent>
#include <QKeySequence>

PasswordValidator::PasswordValidator(QObject* parent) : QValidator(parent), input_(new SecureInput) {}

PasswordValidator::~PasswordValidator()
{
    // The validator owns its input, be it the first one or one handed over later; the deletion is
    // left to the event loop.
    if (input_)
        input_->deleteLater();
}

QValidator::State PasswordValidator::validate(QString& input, int& pos) const
{
    // With byPass on, the text is accepted without reaching the secret.
    if (byPass_ || !input_)
        return Acceptable;
    if (input_->visible()) {
        // Shown in clear: the whole text is the secret.
        input_->setFromField(input);
        return Acceptable;
    }
    // The text being set comes from the input itself; replaying it would edit the secret again.
    if (restoring_)
        return Acceptable;
    const bool applied = input_->applyEdit(input, pos, fieldShowsSelection());
    emit const_cast<PasswordValidator*>(this)->resetSelectedAll();
    // Invalid makes the field refuse the edit and keep its former text.
    return applied ? Acceptable : Invalid;
}

bool PasswordValidator::hidden() const { return input_ && !input_->visible() && !byPass_; }

// Qt checks the text without an edit too (on losing the focus, say); an edit
// always takes the selection away first.
bool PasswordValidator::fieldShowsSelection() const
{
    return field_ && !field_->property("selectedText").toString().isEmpty();
}

void PasswordValidator::setField(QQuickItem* field)
{
    if (field_ == field)
        return;
    // Without this the former field's keys and caret signals would still arrive here.
    if (field_) {
        field_->removeEventFilter(this);
        disconnect(field_, nullptr, this, nullptr);
    }
    field_ = field;
    if (field_) {
        field_->installEventFilter(this);
        // QQuickItem does not declare these signals, so they are looked up by name at run time.
        connect(field_, SIGNAL(cursorPositionChanged()), this, SLOT(readCaret()));
        connect(field_, SIGNAL(selectionStartChanged()), this, SLOT(readCaret()));
        connect(field_, SIGNAL(selectionEndChanged()), this, SLOT(readCaret()));
        readCaret();
    }
    emit fieldChanged();
}

// The selection properties lag the cursor while an edit reports itself; the
// selected text does not.
void PasswordValidator::readCaret()
{
    // While an undo or redo is being shown, text and cursor are set one after the other, and the
    // caret in between must not be stored.
    if (!field_ || !input_ || restoring_)
        return;
    const int cursor = field_->property("cursorPosition").toInt();
    if (!fieldShowsSelection()) {
        input_->setCaret({cursor, cursor, cursor});
        return;
    }
    input_->setCaret({cursor, field_->property("selectionStart").toInt(), field_->property("selectionEnd").toInt()});
}

bool PasswordValidator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_ || event->type() != QEvent::KeyPress || !input_)
        return QValidator::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Each key press starts from typing, so a paste or removal announced earlier does not carry
    // over to it.
    input_->expect(SecureInput::EditKind::Typing);
    if (!hidden() || field_->property("readOnly").toBool())
        return false;
    if (key->matches(QKeySequence::Undo)) {
        undo();
        // The key is taken even with nothing to undo, or the field would run its own history.
        return true;
    }
    if (key->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    if (key->matches(QKeySequence::Paste))
        input_->expect(SecureInput::EditKind::Paste);
    return false;
}

// To be called right before the paste, since the next key press sets the expectation back to
// typing.
void PasswordValidator::expectPaste()
{
    if (input_)
        input_->expect(SecureInput::EditKind::Paste);
}

void PasswordValidator::expectRemoval()
{
    if (input_)
        input_->expect(SecureInput::EditKind::RemoveRange);
}

bool PasswordValidator::undo()
{
    if (!hidden() || !input_->undo())
        return false;
    showEditedSecret();
    return true;
}

bool PasswordValidator::redo()
{
    if (!hidden() || !input_->redo())
        return false;
    showEditedSecret();
    return true;
}

// Puts the stand-ins and the caret an undo or redo left into the field. Setting
// the text also drops the field's own history, which holds only stand-ins.
void PasswordValidator::showEditedSecret()
{
    if (!field_)
        return;
    const Caret caret = input_->caret();
    restoring_ = true;
    field_->setProperty("text", input_->fieldText());
    if (caret.hasSelection())
        QMetaObject::invokeMethod(field_, "select", Q_ARG(int, caret.selectionStart), Q_ARG(int, caret.selectionEnd));
    else
        field_->setProperty("cursorPosition", caret.cursor);
    // Must come before readCaret(), which returns at once while this is set.
    restoring_ = false;
    // The field may move the cursor on (a hidden field keeps it at the end).
    readCaret();
}

QString PasswordValidator::standIns() { return input_ ? input_->freshStandIns() : QString(); }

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
    // The field's text is not touched here; standIns() supplies what it shows once hidden.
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
