#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QString>

#include <memory>

class BasePasswordAuthenticator;

// Converts the previous generation's database into the new primary vault with
// its old master password, then tidies the old files away.
class UpgradePreviousAuthenticator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(BasePasswordAuthenticator* base READ base NOTIFY baseChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
public:
    explicit UpgradePreviousAuthenticator(QQuickItem* parent = nullptr);
    ~UpgradePreviousAuthenticator() override;

    Q_INVOKABLE void authenticate();

signals:
    void baseChanged();
    void authenticatedChanged(bool authenticated);
    void upgradeProcessFinished(bool success);

public slots:
    BasePasswordAuthenticator* base() const { return base_.get(); }
    bool authenticated() const { return authenticated_; }
    void handleUpgradeResult(const QJsonObject& resultObject);

private:
    bool primaryVaultExists() const;

    std::unique_ptr<BasePasswordAuthenticator> base_;
    bool authenticated_ = false;
    QString databasePath_;
    QString pendingRequest_;
};
