#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QString>

#include <functional>

class AutoBackupManager;
class CommandProcessorUI;
class Preferences;

// Behind the import screens: turns another product's export file into the
// import document through the import helper (a child process started with an
// argument list), or reads the product's own export directly, and then hands
// the document to the core's import into the chosen vault. The helper's
// output holds the imported secrets: it is never logged and is wiped once the
// import into the vault succeeded (a refused import can be tried again).
class PasswordImport : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString shortName READ shortName WRITE setShortName NOTIFY shortNameChanged)
    Q_PROPERTY(QString fileurl READ fileurl WRITE setFileurl NOTIFY fileurlChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString selectedPwdManagerName READ selectedPwdManagerName WRITE setSelectedPwdManagerName NOTIFY
                   selectedPwdManagerNameChanged)
    // The maker's help page on the pre-formatted CSV files (a setting of the build).
    Q_PROPERTY(QString csvFormatsUrl READ csvFormatsUrl CONSTANT)
public:
    // Codes of the helper's failures, shown in "Something went wrong. Error %1".
    enum HelperError {
        FailedToStart = -9999,
        Crashed = -9998,
        TimedOut = -9997,
        ReadError = -9996,
        WriteError = -9995,
        UnknownError = -9994,
        WroteToStandardError = -9992,
    };

    // What every instance uses; the screens create the instances themselves.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        Preferences* preferences = nullptr;
        // An import waits until a backup in flight has been written.
        AutoBackupManager* backups = nullptr;
        QString helperProgram;
        std::function<QString()> systemLanguage;
        // Announces that an import into a vault starts (which asks for the import backup).
        std::function<void()> announceImportStart;
        // How long an import waits for its backup before it gives up.
        int backupWaitMs = 10 * 60 * 1000;
    };
    static void setServices(Services services);

    explicit PasswordImport(QQuickItem* parent = nullptr);
    ~PasswordImport() override;

    QString shortName() const { return shortName_; }
    QString fileurl() const { return fileurl_; }
    QString error() const { return error_; }
    bool running() const { return running_; }
    QString selectedPwdManagerName() const { return selectedPwdManagerName_; }
    static QString csvFormatsUrl();

    Q_INVOKABLE void startExternalImport();
    Q_INVOKABLE void startInternalImport(const QString& vaultUUID);
    // Stops a running helper; reported as its failure.
    Q_INVOKABLE void cancelExternalImport();

signals:
    void fileurlChanged(QString filepath);
    void shortNameChanged(QString shortName);
    void errorChanged(QString error);
    void externalImportCompleted(QJsonObject resultObject, int itemsCount);
    // `success` is the core's answer; on failure `error` tells why.
    void internalImportCompleted(bool success);
    void runningChanged(bool running);
    void selectedPwdManagerNameChanged(QString selectedPwdManagerName);

public slots:
    void handleReadyReadStandardOutput();
    void handleErrorOccurred();
    void handleFinished();
    void handleReadyReadStandardError();
    void setFileurl(const QString& fileurl);
    void setShortName(const QString& shortName);
    void setError(const QString& error);
    void setRunning(bool running);
    void setSelectedPwdManagerName(const QString& selectedPwdManagerName);

private:
    void reportDocument();
    void reportFailure(int code);
    void startWorker(const QString& vaultUUID);
    void stopImport(const QString& reason);
    void handleWorkerCompleted(const QJsonObject& reply);
    void wipeOutput();

    QProcess* process_;
    QString filePath_;
    QString shortName_;
    QByteArray output_;
    QString fileurl_;
    QString error_;
    bool running_ = false;
    QString selectedPwdManagerName_;
};
