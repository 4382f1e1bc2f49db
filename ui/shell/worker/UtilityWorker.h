#pragma once

#include "shell/bridge/CommandProcessorUI.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class QWindow;
class SecureInput;
class SecureText;

// Small services of the QML screens that belong to no model ("gUtilityWorker"). All run on
// the GUI thread. The secret-holding input types and the vault list belong to subsystems
// built on top of this one; they reach the worker through the readers it is given.
class UtilityWorker : public QObject {
    Q_OBJECT
public:
    using TextSecretReader = std::function<CommandProcessorUI::Secret(SecureText*)>;
    using InputSecretReader = std::function<CommandProcessorUI::Secret(SecureInput*)>;
    // Rows with "vault_uuid" and "vault_items_count"; fresh on every call.
    using VaultRows = std::function<QVariantList()>;
    using Flag = std::function<bool()>;
    using Clock = std::function<QDateTime()>;
    using WindowProvider = std::function<QWindow*()>;

    explicit UtilityWorker(CommandProcessorUI* bridge, QObject* parent = nullptr);

    void setSecretReaders(TextSecretReader text, InputSecretReader input);
    // Default: the core's list of open vaults.
    void setVaultRows(VaultRows rows) { vaultRows_ = std::move(rows); }
    // Default: the primary vault's secure setting of host-name matching.
    void setMatchHostnameOnAutofill(Flag flag) { matchHostname_ = std::move(flag); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setMainWindowProvider(WindowProvider provider) { mainWindow_ = std::move(provider); }
    // The installed desktop edition's settings file (its QSettings INI file).
    void setDesktopEditionSettingsPath(const QString& path) { desktopSettingsPath_ = path; }

    // The strength score of a secret, or -1 when the core refuses.
    int estimateStrength(const CommandProcessorUI::Secret& secret, bool isVaultPassword) const;

    Q_INVOKABLE QString makeTotpofValue(const QString& totpfieldvalue);
    Q_INVOKABLE void reportAnIssue(const QString& type);
    Q_INVOKABLE int estimatePasswordStrength(SecureText* secureText, bool isVaultPassword = false);
    Q_INVOKABLE int estimatePasswordStrength(SecureInput* secureinput, bool isVaultPassword = false);
    Q_INVOKABLE void showUpdateDialog(const QString& updatePackageUrl, const QString& checksum);
    Q_INVOKABLE QString humanreableDateFromTimestamp(int timestamp);
    Q_INVOKABLE QString shortHumanReadableDateTimeFromTimestamp(unsigned int timestamp);
    Q_INVOKABLE bool openUrl(const QString& aUrl);
    Q_INVOKABLE void openFileLocation(const QString& aPath);
    Q_INVOKABLE bool fileExists(const QString& path);
    Q_INVOKABLE bool previousVersionDataExists();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void restartApp();
    Q_INVOKABLE QString findPIFfile(const QString& path);
    Q_INVOKABLE QString stringToDomain(const QString& urlString);
    Q_INVOKABLE bool debuggingMode();
    Q_INVOKABLE void bugReportAction();
    Q_INVOKABLE void contactUsAction();
    Q_INVOKABLE bool isSyncEnabledInPrevious();
    Q_INVOKABLE QString getDomain(const QString& urlString);
    Q_INVOKABLE QString getLatestLogInfo();
    Q_INVOKABLE QString covertFilePathToFileUrl(const QString& path);
    Q_INVOKABLE QString decodePercentEncodedPath(const QString& filePath);
    Q_INVOKABLE bool openSafariShortcutSetupPage();
    Q_INVOKABLE QString getBackupFileNameForVault(const QString& vaultUUID = QString());
    Q_INVOKABLE void mailToSupport(const QString& email);

private:
    QVariantList coreVaultRows() const;
    bool coreMatchHostname() const;

    CommandProcessorUI* bridge_;
    TextSecretReader textSecret_;
    InputSecretReader inputSecret_;
    VaultRows vaultRows_;
    Flag matchHostname_;
    Clock clock_;
    WindowProvider mainWindow_;
    QString desktopSettingsPath_;
};
