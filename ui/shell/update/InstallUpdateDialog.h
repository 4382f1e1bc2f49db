#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SetupDownloadWorker;

// Downloads the set-up program of a newer version into the temporary folder, checks its
// SHA-256 digest against the update reply's checksum and its signature against the key built
// into the program, and only then starts it and quits.
class InstallUpdateDialog : public QDialog {
    Q_OBJECT
public:
    struct Installer {
        std::function<bool(const QString& setupPath)> verifySignature;
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        std::function<void()> quit;
    };

    InstallUpdateDialog(const QString& downloadUrl, const QString& checksum, QWidget* parent = nullptr);
    ~InstallUpdateDialog() override;

    // Set while a dialog exists: no second one is opened.
    static bool isOpen();
    static QString setupPath();

    // Replaces the signature check, the start of the set-up program and the quit (tests).
    void setInstaller(Installer installer) { installer_ = std::move(installer); }

    // The button box's accept role never closes the dialog by itself.
    void accept() override {}

public slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void handleError(const QString& error);
    void handleDownloaded();
    void handleProgress(int value);

private:
    void buildForm();
    void startDownload();
    void install();
    QPushButton* okButton() const;

    QString downloadUrl_;
    QString setupPath_;
    QString checksum_;
    Installer installer_;
    QLabel* msglabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* errorMsgLabel_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
    QPointer<SetupDownloadWorker> worker_;
};
