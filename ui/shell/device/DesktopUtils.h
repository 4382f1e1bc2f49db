#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Facts about this computer and the desktop's services. They keep no state:
// each call asks the system again.
QString currentAppVersion();
QString currentBuildNumber();
QString osName();
// "linux|" and the distribution's version, the platform text of the update configuration.
QString osNameVersion();
QString deviceName();
// "laptop" when a battery supplies the system, else "desktop".
QString deviceType(const QString& sysRoot = "/sys");
QString caCertificatePath();
QString systemUiLanguage();
QString importerPath();
QString computerManufacturer(const QString& sysRoot = "/sys");
QString computerModel(const QString& sysRoot = "/sys");
bool isStartedMinimized(const QStringList& arguments);
// The autostart entry of the desktop session; always true, as the write is not checked.
bool setAutostart(bool enable);
// The autostart desktop entry that starts `program` minimised.
QString autostartEntryText(const QString& program);
bool sendMail(const QString& subject, const QString& body, const QStringList& attachments);
void clearClipboard();
QString clipboardText();
void setClipboardText(const QString& text);
bool isCapsLockOn();
// A hard disk that is not attached by USB.
bool isInternalFixedDrive(const QString& path, const QString& mountInfoFile = "/proc/self/mountinfo",
                          const QString& sysRoot = "/sys");
int secureRandomInt();
// The set-up program's signing key of this build (32 raw Ed25519 bytes); empty when the
// build names none, and then no set-up program is accepted.
QByteArray setupSigningKey();
// True when "<path>.sig" holds the base64 text of an Ed25519 signature, made with `publicKey`'s
// private half, over the SHA-256 digest of the file at `path`.
bool verifySetupSignature(const QString& path, const QByteArray& publicKey = setupSigningKey());
