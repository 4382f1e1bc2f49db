#pragma once

#include "unlock/secret/EditHistory.h"

#include "utils/SecureString.h"

#include <QQuickItem>
#include <QString>

#include <memory>

// A secret the user types, as UTF-16 units in a secure buffer. The field's own
// text holds only stand-in characters while the secret is hidden; every edit of
// the field is replayed on the buffer, wherever in the field it happens.
//
// What an edit replaced is worked out from the field's cursor and selection just
// before it (`setCaret`) and its text and cursor after it, never by comparing
// stand-ins with typed characters: a typed character may equal the stand-in it
// replaces.
class SecureInput : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
public:
    // How the field makes the next edit; pasting and removing a range record
    // their undo steps differently from typing.
    enum class EditKind { Typing, Paste, RemoveRange };

    explicit SecureInput(QQuickItem* parent = nullptr);
    ~SecureInput() override;

    // `input` is the field's whole text and `position` its cursor. With
    // `selectedAll` the text replaces the secret outright. Returns the new
    // length, or -1 for an edit that cannot be replayed (the buffer is kept).
    Q_INVOKABLE int append(QString& input, int position, bool selectedAll);
    // One edit of the hidden field: `input` is its text after the edit and
    // `position` its cursor. `selectionKept` says that the field still shows a
    // selection, so an unchanged text is a check of the text, not an edit.
    // Typed units are replaced by stand-ins in `input`. Returns false, keeping the
    // buffer, when the text cannot come from the caret by one edit.
    bool applyEdit(QString& input, int position, bool selectionKept);
    Q_INVOKABLE int length() const { return static_cast<int>(buffer_->size()); }

    // The field moved its cursor or selection other than by an edit.
    void setCaret(const Caret& caret);
    Caret caret() const { return caret_; }
    void expect(EditKind kind) { kind_ = kind; }
    // Undo and redo on the secret; the field then shows fieldText() and caret().
    bool undo();
    bool redo();
    // The stand-ins the hidden field shows for the secret.
    QString fieldText() const { return fieldText_; }
    // New stand-ins for the whole secret, and a fresh undo history: the field is
    // about to show them in place of whatever it showed.
    QString freshStandIns();

    std::unique_ptr<Kelvra::SecureString> utf8Text() const;
    QString protectedText() const;
    QString plainText() const;
    QString sha1Hex() const;
    void setData(const QString& protectedText);
    bool equals(const SecureInput& other) const;

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // The field shows the secret in clear: its whole text is the secret.
    void setFromField(const QString& text);

signals:
    void lengthChanged(int m_length);
    void textChanged(QString text);

private:
    void replaceUnits(int from, int count, QString& input, int insertFrom, int insertCount);
    void record(int from, int to, int position, const QString& input);
    void resetEditing();

    std::unique_ptr<Kelvra::SecureWString> buffer_;
    bool visible_ = false;
    // The stand-ins the hidden field shows, one per unit of the buffer.
    QString fieldText_;
    Caret caret_;
    EditKind kind_ = EditKind::Typing;
    EditHistory history_;
};
