#pragma once

#include "utils/SecureString.h"

#include <QQuickItem>
#include <QString>

#include <memory>

// One secret that came from the core or another object, handed in and out in
// its protected form; a screen shows it one character at a time through `at`.
// A read-only item never announces its plain text.
class SecureText : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY dataChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
public:
    explicit SecureText(QQuickItem* parent = nullptr);
    explicit SecureText(std::unique_ptr<Kelvra::SecureString> secret);
    ~SecureText() override;

    bool readOnly() const { return readOnly_; }
    Q_INVOKABLE QString at(int index) const;
    Q_INVOKABLE int length() const { return length_; }
    Q_INVOKABLE QString text() const;

    const Kelvra::SecureString& secret() const { return *secret_; }

public slots:
    void setData(const QString& data);
    void setText(const QString& text);
    QString data();
    void setReadOnly(bool readOnly);

signals:
    void dataChanged(QString data);
    void textChanged(QString text);
    void lengthChanged(int m_length);
    void readOnlyChanged(bool readOnly);

private:
    void rebuildCopy();

    QString protectedCache_;
    std::unique_ptr<Kelvra::SecureString> secret_;
    std::unique_ptr<Kelvra::SecureWString> wide_;
    int length_ = 0;
    bool readOnly_ = false;
};
