/*
 * Answers questions about the computer, the build and the desktop session, and carries out small
 * desktop services: autostart, mail, clipboard and the check of a set-up program's signature.
 * Hardware facts come from text files below a sysfs root that the caller can replace, and drive
 * questions are passed on to the mount-table functions. Autostart ties two functions together: the
 * entry written by setAutostart carries the switch that isStartedMinimized looks for. For
 * signatures, setupSigningKey supplies the default key of verifySetupSignature.
 */
#include "shell/device/DesktopUtils.h"

#include "shell/device/BuildSettings.h"
#include "shell/device/DriveType.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <X11/XKBlib.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <memory>

#include <cstdint>

namespace {

// A file that can't be opened and an empty one both give an empty text. Trimming removes the
// newline that ends sysfs values, so "Battery\n" compares equal to "Battery".
QString readSysText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A missing, unreadable or blank entry becomes "Not set", so callers do not get an empty text.
QString dmiValue(const QString& sysRoot, const char* name)
{
    const QString value = readSysText(sysRoot + "/class/dmi/id/" + name);
    return value.isEmpty() ? QStringLiteral("Not set") : value;
}

QString autostartFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/kelvra.desktop";
}

} // namespace

QString currentAppVersion() { return QStringLiteral("6.6.1"); }

QString currentBuildNumber() { return QString::number(789); }

QString osName() { return QStringLiteral("linux"); }

QString osNameVersion() { return osName() + "|" + QSysInfo::productVersion(); }

QString deviceName() { return QSysInfo::machineHostName(); }

// One battery that supplies the system is enough. Many such batteries have no "scope" file; it
// then reads as empty, which differs from "Device", and the battery counts.
QString deviceType(const QString& sysRoot)
{
    const QDir supplies(sysRoot + "/class/power_supply");
    for (const QString& entry : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = supplies.filePath(entry);
        // A peripheral's battery (a mouse) has scope "Device"; it does not power the system.
        if (readSysText(base + "/type") == "Battery" && readSysText(base + "/scope") != "Device")
            return QStringLiteral("laptop");
    }
    return QStringLiteral("desktop");
}

QString caCertificatePath() { return {}; }

QString systemUiLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QString() : languages.first();
}

QString importerPath() { return QCoreApplication::applicationDirPath() + "/importer_kelvra"; }

QString computerManufacturer(const QString& sysRoot) { return dmiValue(sysRoot, "sys_vendor"); }

QString computerModel(const QString& sysRoot) { return dmiValue(sysRoot, "product_name"); }

// Element 0 is the program itself. The switch is recognised only as the first argument, where
// autostartEntryText puts it.
bool isStartedMinimized(const QStringList& arguments) { return arguments.size() > 1 && arguments.at(1) == "-minimize"; }

// The two passes must stay in this order, as the second also has to escape the backslashes added
// by the first. For /opt/a$b the first pass gives /opt/a\$b and the second /opt/a\\$b; a single
// backslash in the path ends up as four.
QString autostartEntryText(const QString& program)
{
    // Inside a quoted Exec argument ", `, $ and \ take a backslash and % is doubled;
    // then the value's own escapes apply (\ and the control characters).
    QString quoted;
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    QString value;
    for (const QChar c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\r')
            value += "\\r";
        else if (c == '\t')
            value += "\\t";
        else
            value += c;
    }
    // The path sits inside the quotes and the switch outside, so a path with blanks remains one
    // argument. The switch must match the text tested in isStartedMinimized.
    return QString("[Desktop Entry]\nType=Application\nName=Kelvra\nExec=\"%1\" -minimize\n"
                   "X-GNOME-Autostart-enabled=true\n")
        .arg(value);
}

bool setAutostart(bool enable)
{
    const QString path = autostartFile();
    // Removing an entry that does not exist is no error here; autostart is off either way.
    if (!enable) {
        QFile::remove(path);
        return true;
    }
    // A new user account may not have an autostart folder yet, and opening the file does not
    // create it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(autostartEntryText(QCoreApplication::applicationFilePath()).toUtf8());
    return true;
}

// True means that a mail program or URL handler was started, not that a message was sent.
bool sendMail(const QString& subject, const QString& body, const QStringList& attachments)
{
    // xdg-email hands the message to the user's mail program with its attachments.
    const QString xdgEmail = QStandardPaths::findExecutable("xdg-email");
    if (!xdgEmail.isEmpty()) {
        QStringList arguments{"--subject", subject, "--body", body};
        // Each file gets its own --attach option, and arguments are passed as a list, so no shell
        // quoting is needed for blanks in paths.
        for (const QString& file : attachments)
            arguments << "--attach" << file;
        if (QProcess::startDetached(xdgEmail, arguments))
            return true;
    }
    const QString encodedBody = QString::fromLatin1(QUrl::toPercentEncoding(body));
    return QDesktopServices::openUrl(
        QUrl(QString("mailto:?subject=%1&body=%2").arg(subject, encodedBody), QUrl::TolerantMode));
}

void clearClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString(), QClipboard::Clipboard);
    clipboard->clear(QClipboard::Clipboard);
}

QString clipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); }

bool isCapsLockOn()
{
    // The X server's keyboard indicators; without an X display there is no answer.
    const QByteArray display = qgetenv("DISPLAY");
    // This is the case in a session without X, for example on a text console; the answer is then
    // "off".
    if (display.isEmpty())
        return false;
    // A connection of its own, independent of the one Qt may hold; the deleter closes it on every
    // return below.
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.constData()), XCloseDisplay);
    if (!connection)
        return false;
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(connection.get(), XkbUseCoreKbd, &indicators) != Success)
        return false;
    // Bit 0 is the Caps Lock indicator and the other bits are further lamps: a state of 3 gives
    // true, a state of 2 gives false.
    return (indicators & 1u) != 0;
}

// Both tests are needed: a USB disk that reports itself as not removable is still named "Hard
// disk" by driveTypeText.
bool isInternalFixedDrive(const QString& path, const QString& mountInfoFile, const QString& sysRoot)
{
    return driveTypeText(path, mountInfoFile, sysRoot) == QLatin1String("Hard disk") &&
           !isOnUsbBus(path, mountInfoFile, sysRoot);
}

int secureRandomInt()
{
    std::uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        return 1;
    // Masking keeps the result non-negative for every draw (abs(INT_MIN) would not).
    return static_cast<int>(value & 0x7fffffffu);
}

// 64 hex digits decode to the 32 bytes of an Ed25519 public key. Any other length yields an empty
// key, which verifySetupSignature refuses at its first test.
QByteArray setupSigningKey()
{
    const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(KELVRA_SETUP_SIGNING_KEY));
    return key.size() == 32 ? key : QByteArray();
}

// Every failure, from a missing file to an OpenSSL error, gives false, the same as a wrong
// signature.
bool verifySetupSignature(const QString& path, const QByteArray& publicKey)
{
    if (publicKey.size() != 32)
        return false;
    QFile signatureFile(path + ".sig");
    // The size is tested before reading, so a huge file is not loaded; the base64 text of 64 bytes
    // needs just 88 characters.
    if (!signatureFile.open(QIODevice::ReadOnly) || signatureFile.size() > 4096)
        return false;
    const QByteArray signature = QByteArray::fromBase64(signatureFile.readAll().trimmed());
    QFile file(path);
    // An Ed25519 signature is exactly 64 bytes long.
    if (signature.size() != 64 || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing from the device reads the file piece by piece, so a large set-up program need not
    // fit in memory.
    if (!hash.addData(&file))
        return false;
    // These 32 raw bytes are the signed message, so the signing side must sign the binary digest,
    // neither its hex text nor the file itself.
    const QByteArray digest = hash.result();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest type must be null for Ed25519, which does its own hashing inside the algorithm.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 for a match and 0 or a negative value otherwise, so testing for non-zero
    // would accept errors.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(digest.data()),
                            static_cast<size_t>(digest.size())) == 1;
}
