#pragma once

#include <QObject>
#include <QString>

// The sentences shown for the cloud layer's error codes. The class is only the
// translation context of these texts.
class Cloudutils : public QObject {
    Q_OBJECT
public:
    // `code` is a vault's sync error code (remote type, operation and detail in one number).
    static QString syncErrorText(int code, int remoteType, const QString& vaultUuid);
    static QString webDavConnectionErrorText(int code);
    static QString nextCloudConnectionErrorText(int code);
    // The "already in use" sentence followed by a blank line and "Connected Vault: " with the
    // other vault's name, for any named uuid; `onlyWithName` leaves the line out while the vault
    // list gives no name.
    static QString withConnectedVault(const QString& text, const QString& vaultUuid, bool onlyWithName = false);
};
