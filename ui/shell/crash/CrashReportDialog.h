#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class CrashReportUploadWorker;
class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// Offers the previous session's crash report: the user may describe what happened and send
// it, or cancel. Sending uploads the report, "log.txt" and "description.txt" of the crash
// folder on a worker thread.
class CrashReportDialog : public QDialog {
    Q_OBJECT
public:
    // `uploadUrl` empty: the crash-report service of this build.
    explicit CrashReportDialog(const QString& dumpPath, QWidget* parent = nullptr, const QString& uploadUrl = {});
    ~CrashReportDialog() override;

    // Starts the upload instead of closing.
    void accept() override;

    // The text of "log.txt" for a report, as the dialog writes it.
    static QString logText(const QString& dumpPath);

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void hideCrashReportDetails();

private:
    void buildForm();
    void showResult(const QString& text, bool failed);
    void fitToContents();
    void handleUploaded();
    QPushButton* okButton() const;

    QString dumpPath_;
    QString logFilePath_;
    QString descriptionFilePath_;
    QString uploadUrl_;
    std::unique_ptr<QTimer> closeTimer_;
    // The one upload the dialog starts; it never outlives the dialog.
    std::unique_ptr<CrashReportUploadWorker> worker_;
    QLabel* label_ = nullptr;
    QLineEdit* proxyAddressEdit_ = nullptr;
    QLineEdit* proxyUsernameEdit_ = nullptr;
    QLineEdit* proxyPasswordEdit_ = nullptr;
    QList<QWidget*> proxyRow_;
    QPlainTextEdit* descriptionTextEdit_ = nullptr;
    QLabel* crashDetailLabel_ = nullptr;
    QPlainTextEdit* crashDetailEdit_ = nullptr;
    QLabel* msgLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
};
