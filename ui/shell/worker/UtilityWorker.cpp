/*
 * Answers small requests from the QML screens by passing them to the core, the desktop or shared
 * helpers. Core requests go through bridge_ as JSON commands, and a null bridge turns into an
 * empty, false or -1 result. The vault rows, the clock, the host-name setting, the secrets and the
 * main window come from replaceable function objects, which are tested before they are called. The
 * constructor fills in three of them; the secret readers and the window provider stay empty until
 * they are set.
 */
#include "shell/worker/UtilityWorker.h"

#include "shell/device/DesktopUtils.h"
#include "shell/portable/PortableSettings.h"
#include "shell/update/InstallUpdateDialog.h"
#include "shell/util/UIUtils.h"
#include "shell/version/VersionInfo.h"
#include "updatechecker/UpdateChecker.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>
#include <QUrl>
#include <QWindow>

namespace {

constexpr const char* kHostnameMatchKey = "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL";

QString desktopEditionSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Kelvra/Kelvra.conf";
}

} // namespace

UtilityWorker::UtilityWorker(CommandProcessorUI* bridge, QObject* parent)
    : QObject(parent), bridge_(bridge), desktopSettingsPath_(desktopEditionSettingsFile())
{
    // The default readers ask the core on each call, so later changes to vaults or settings are
    // seen. They capture this, which works because they are stored in the worker's own fields and
    // end with it.
    vaultRows_ = [this] { return coreVaultRows(); };
    matchHostname_ = [this] { return coreMatchHostname(); };
    clock_ = [] { return QDateTime::currentDateTime(); };
}

void UtilityWorker::setSecretReaders(TextSecretReader text, InputSecretReader input)
{
    textSecret_ = std::move(text);
    inputSecret_ = std::move(input);
}

QVariantList UtilityWorker::coreVaultRows() const
{
    if (!bridge_)
        return {};
    const QJsonObject reply =
        bridge_->sendCommand({{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}});
    return reply.value("vaults").toArray().toVariantList();
}

bool UtilityWorker::coreMatchHostname() const
{
    if (!bridge_)
        return false;
    const QJsonObject reply = bridge_->sendCommand({{"type", "settings"},
                                                    {"action", "int_for_key"},
                                                    {"vault_uuid", "primary"},
                                                    {"data", QJsonObject{{"key", kHostnameMatchKey}}}});
    // Both conditions must hold. A missing or non-numeric value reads as 0, so matching stays off
    // unless the core reports a nonzero number.
    return reply.value("success").toBool(false) && reply.value("value").toInt() != 0;
}

int UtilityWorker::estimateStrength(const CommandProcessorUI::Secret& secret, bool isVaultPassword) const
{
    if (!bridge_ || !secret)
        return -1;
    // The secret is handed to the bridge as an argument of its own and is not written into the
    // JSON command.
    const QJsonObject reply = bridge_->sendCommandWithSecret(
        {{"action", "estimate"}, {"type", "master"}, {"data", QJsonObject{{"isVaultPassword", isVaultPassword}}}},
        secret);
    if (!reply.value("success").toBool(false))
        return -1;
    // A successful reply without a score gives 0, which callers can tell from -1, the mark for no
    // estimate.
    return reply.value("strength").toObject().value("score").toInt(0);
}

QString UtilityWorker::makeTotpofValue(const QString& totpfieldvalue)
{
    if (!bridge_)
        return {};
    const QJsonObject reply = bridge_->sendCommand(
        {{"type", "utils"}, {"action", "generate_totp"}, {"data", QJsonObject{{"key", totpfieldvalue}}}});
    return reply.value("value").toString();
}

void UtilityWorker::reportAnIssue(const QString&) {}

int UtilityWorker::estimatePasswordStrength(SecureText* secureText, bool isVaultPassword)
{
    return textSecret_ && secureText ? estimateStrength(textSecret_(secureText), isVaultPassword) : -1;
}

int UtilityWorker::estimatePasswordStrength(SecureInput* secureinput, bool isVaultPassword)
{
    return inputSecret_ && secureinput ? estimateStrength(inputSecret_(secureinput), isVaultPassword) : -1;
}

void UtilityWorker::showUpdateDialog(const QString& updatePackageUrl, const QString& checksum)
{
    // A request made while a dialog is open is dropped, together with its package address and
    // checksum.
    if (InstallUpdateDialog::isOpen())
        return;
    auto* dialog = new InstallUpdateDialog(updatePackageUrl, checksum);
    // The dialog has no parent and no pointer to it is kept, so it must delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
    // This has to follow show(), because windowHandle() is null until the native window exists.
    // Without a main window the dialog simply stays independent.
    QWindow* main = mainWindow_ ? mainWindow_() : nullptr;
    if (main && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(main);
}

QString UtilityWorker::humanreableDateFromTimestamp(int timestamp)
{
    return timeAgoText(static_cast<quint32>(timestamp));
}

QString UtilityWorker::shortHumanReadableDateTimeFromTimestamp(unsigned int timestamp)
{
    return shortTimeAgoText(timestamp);
}

bool UtilityWorker::openUrl(const QString& aUrl) { return openExternalUrl(aUrl); }

void UtilityWorker::openFileLocation(const QString& aPath)
{
    // Both file URLs and plain paths are accepted. A path such as "C:/a" parses as a URL with the
    // scheme "c", which is not a local file, so the original text is used.
    const QUrl parsed(aPath, QUrl::TolerantMode);
    const QString path = parsed.isLocalFile() ? parsed.toLocalFile() : aPath;
    // A folder opens in the file manager; for a file its folder does, so that no file is
    // ever run by its default handler.
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (QFileInfo(folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool UtilityWorker::fileExists(const QString& path) { return isExistingFile(path); }

bool UtilityWorker::previousVersionDataExists()
{
    // VersionInfo::previousVersionDatabasePath() builds the same path, so the two must change
    // together.
    return isExistingFile(PortableSettings::instance()->dataPath() + QDir::separator() + "tarnova.db");
}

void UtilityWorker::checkForUpdates() { Kelvra::UpdateChecker::getInstance().checkForUpdate(true); }

void UtilityWorker::restartApp() {}

QString UtilityWorker::findPIFfile(const QString& path) { return firstFileInFolder(path); }

QString UtilityWorker::stringToDomain(const QString& urlString)
{
    return hostFromUrlText(urlString, matchHostname_ && matchHostname_());
}

bool UtilityWorker::debuggingMode() { return false; }

void UtilityWorker::bugReportAction() { openExternalUrl(VersionInfo::contactUrl()); }

void UtilityWorker::contactUsAction() { openExternalUrl(VersionInfo::contactUrl()); }

bool UtilityWorker::isSyncEnabledInPrevious()
{
    if (!QFileInfo(desktopSettingsPath_).isFile())
        return false;
    const QSettings settings(desktopSettingsPath_, QSettings::IniFormat);
    return settings.value("isSyncActive", false).toBool();
}

QString UtilityWorker::getDomain(const QString& urlString)
{
    return hostFromUrlText(urlString.contains("://") ? urlString : "https://" + urlString, true);
}

QString UtilityWorker::getLatestLogInfo()
{
    QFile file(QDir(PortableSettings::instance()->localDataPath()).filePath("diagnostics.log"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QTextStream(&file).readAll();
}

QString UtilityWorker::covertFilePathToFileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

QString UtilityWorker::decodePercentEncodedPath(const QString& filePath)
{
    if (filePath.isEmpty())
        return {};
    // Encoding first brings mixed input to one form: "a b" and "a%20b" both become "a%20b" and
    // then decode to "a b".
    return QUrl::fromPercentEncoding(QUrl(filePath, QUrl::TolerantMode).toString(QUrl::FullyEncoded).toUtf8());
}

bool UtilityWorker::openSafariShortcutSetupPage() { return false; }

QString UtilityWorker::getBackupFileNameForVault(const QString& vaultUUID)
{
    const QVariantList rows = vaultRows_ ? vaultRows_() : QVariantList();
    qint64 vaults = 0;
    qint64 items = 0;
    for (const QVariant& row : rows) {
        const QVariantMap vault = row.toMap();
        // An empty vaultUUID counts all rows. Otherwise only the matching vault counts, and the
        // loop stops there, so a repeated row cannot be added twice.
        if (!vaultUUID.isEmpty() && vault.value("vault_uuid").toString() != vaultUUID)
            continue;
        ++vaults;
        items += vault.value("vault_items_count").toLongLong();
        if (!vaultUUID.isEmpty())
            break;
    }
    if (vaults == 0)
        return {};
    // One clock reading serves both the date and the seconds, so the two cannot disagree around
    // midnight.
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    // Two vaults with 1 and 4 items end the name in "2_vaults-5_items"; one vault with a single
    // item ends it in "1_vault-1_item", and an empty vault in "1_vault-0_items".
    return QString("%1-%2-%3_%4-%5_%6")
        .arg(now.toString("yyyy-MM-dd"))
        .arg(now.toSecsSinceEpoch())
        .arg(vaults)
        .arg(QString(vaults <= 1 ? "vault" : "vaults"))
        .arg(items)
        .arg(QString(items == 1 ? "item" : "items"));
}

void UtilityWorker::mailToSupport(const QString& email)
{
    const QString app = VersionInfo::applicationName();
    const QString version = VersionInfo::applicationVersion();
    const QString build = VersionInfo::buildNumber();
    const QString subject = QString("%1 %2.%3 Feedback").arg(app, version, build);
    QString body;
    body += QString("Product: %1\n").arg(app);
    body += QString("Version: %1.%2\n").arg(version, build);
    body += QString("System: %1\n").arg(QSysInfo::prettyProductName());
    body += QString("Device Name: %1\n").arg(QSysInfo::machineHostName());
    body += QString("Locale: %1\n").arg(QLocale::system().name());
    body += "----------\n\n";
    openExternalUrl(QString("mailto:%1?subject=%2&body=%3").arg(email, subject, body));
}
