/*
 * Lets QML fill the prompt state in base, call authenticate() and read the outcome from
 * authenticatedChanged, which is emitted on each call, even when the value stays the same.
 */
#pragma once

#include <QQuickItem>

class BasePasswordAuthenticator;

// Checks the open primary vault's master password (and key file) before a
// sensitive action.
class MasterPasswordAuthenticator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(BasePasswordAuthenticator* base READ base NOTIFY baseChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
public:
    explicit MasterPasswordAuthenticator(QQuickItem* parent = nullptr);
    ~MasterPasswordAuthenticator() override;

    Q_INVOKABLE void authenticate(bool ignoreKeyfile);

signals:
    void baseChanged();
    void authenticatedChanged(bool authenticated);

public slots:
    BasePasswordAuthenticator* base() const { return base_.get(); }
    bool authenticated() const { return authenticated_; }

private:
    // Created in the constructor without a QObject parent, so this pointer is its only owner.
    std::unique_ptr<BasePasswordAuthenticator> base_;
    bool authenticated_ = false;
};
