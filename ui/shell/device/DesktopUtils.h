#pragma once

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
bool verifySetupSignature(const QString& path);
