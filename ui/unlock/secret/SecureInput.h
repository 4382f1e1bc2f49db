#pragma once

#include "utils/SecureString.h"

#include <QQuickItem>
#include <QString>

#include <memory>

// A secret the user types, as UTF-16 units in a secure buffer. The field's own
// text holds only stand-in characters while the secret is hidden; every edit of
// the field is replayed on the buffer, wherever in the field it happens.
class SecureInput : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
public:
    explicit SecureInput(QQuickItem* parent = nullptr);
    ~SecureInput() override;

    // `input` is the field's whole text after an edit and `position` its cursor.
    // Returns the new length; an edit that cannot be replayed leaves the buffer as
    // it was and returns -1.
    Q_INVOKABLE int append(QString& input, int position, bool selectedAll);
    // As append, with the replaced range [selectionStart, selectionEnd) of the
    // text before the edit when the field reported one (an empty range otherwise).
    bool applyEdit(QString& input, int position, bool selectedAll, int selectionStart, int selectionEnd);
    Q_INVOKABLE int length() const { return static_cast<int>(buffer_->size()); }

    std::unique_ptr<Kelvra::SecureString> utf8Text() const;
    QString protectedText() const;
    QString plainText() const;
    QString sha1Hex() const;
    void setData(const QString& protectedText);
    bool equals(const SecureInput& other) const;

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    // The field shows the secret in clear: its whole text is the secret.
    void setFromField(const QString& text);

signals:
    void lengthChanged(int m_length);
    void textChanged(QString text);

private:
    void replaceUnits(int from, int count, QString& input, int insertFrom, int insertCount);

    std::unique_ptr<Kelvra::SecureWString> buffer_;
    bool visible_ = false;
    // The field text that matches the buffer (its stand-ins while hidden), unless
    // the field shows the secret itself.
    QString fieldText_;
    bool fieldIsSecret_ = false;
};
