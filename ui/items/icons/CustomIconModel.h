#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class CommandProcessorUI;

// The screens' way to the core's custom icons: list them, store one from a
// file, delete one.
class CustomIconModel : public QObject {
    Q_OBJECT
public:
    // The number the core keeps with each custom icon.
    enum IconType { ItemIcon = 0, VaultIcon = 1 };

    explicit CustomIconModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    Q_INVOKABLE QVariantList getAllCustomIconsForVault();
    Q_INVOKABLE QVariantList getAllCustomIconsForItems();
    Q_INVOKABLE bool checkIfFavIconExistsForDomain(const QString& domain);
    // The core keeps no site icon given by address and file: nothing is stored.
    Q_INVOKABLE void saveFavIconForDomain(const QString& domain, const QString& url, const QString& path);
    Q_INVOKABLE void getCustomIconWithUUID(const QString& uuid, const QString& vaultUUID);
    Q_INVOKABLE bool saveCustomIcon(const QString& path, int iconType, const QString& vaultUUID);
    Q_INVOKABLE bool saveCustomIcon(const QString& path, int iconType);
    Q_INVOKABLE bool deleteCustomIcon(const QString& uuid);

private:
    QVariantList listIcons(int iconType);
    QJsonObject send(const char* action, const QJsonObject& data, const QString& vaultUuid);

    CommandProcessorUI* bridge_;
};

// Copies a custom icon into another vault; the core does it when both vaults
// are open and the source holds the icon.
void copyCustomIconToVault(CommandProcessorUI& bridge, const QString& iconUuid, const QString& sourceVaultUuid,
                           const QString& targetVaultUuid, const QString& commandVaultUuid);
