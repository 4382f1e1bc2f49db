/*
 * Runs one update attempt after another inside a dialog: startDownload puts a fresh worker on a
 * fresh thread, and the worker's queued signals come back to the handlers, which set the texts and
 * enable the OK button. A click on OK then either starts a new download or goes on to install, and
 * the visibility of the error label decides which. The threads are not owned by the dialog:
 * closing it merely cancels the transfer, and a process-wide list lets the application's shutdown
 * wait for threads still running.
 */
#include "shell/update/InstallUpdateDialog.h"

#include "shell/device/DesktopUtils.h"
#include "shell/update/SetupDownloadWorker.h"
#include "shell/util/UIUtils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Raised by the constructor and lowered by the destructor, so it follows the object's lifetime and
// not whether the window is visible.
bool& dialogOpen()
{
    static bool open = false;
    return open;
}

// The pointer turns null by itself once the finished thread object is deleted, and the shared
// switch stays valid after the worker that made it is gone.
struct RunningDownload {
    QPointer<QThread> thread;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// There is no lock: the dialog's code and the application's post routine, which use the list, both
// run on the GUI thread.
std::vector<RunningDownload>& runningDownloads()
{
    static std::vector<RunningDownload> running;
    return running;
}

// Runs as the application object goes: a transfer still running then would use the TLS library
// while the process tears it down, so each is cancelled and its thread joined first.
void joinRunningDownloads()
{
    for (RunningDownload& download : runningDownloads()) {
        // The switch is set before the wait below, which would otherwise last as long as the rest
        // of the transfer.
        download.cancelled->store(true);
        if (download.thread) {
            // Its transfer ends at the next progress report; the quit it queued then is never delivered.
            download.thread->quit();
            download.thread->wait();
        }
    }
    runningDownloads().clear();
}

void trackDownload(QThread* thread, std::shared_ptr<std::atomic<bool>> cancelled)
{
    // The static initialiser runs once, so the post routine is registered a single time however
    // many downloads follow; the comma expression merely gives the constant a value.
    static const bool joinAtExit = (qAddPostRoutine(joinRunningDownloads), true);
    Q_UNUSED(joinAtExit);
    auto& running = runningDownloads();
    // Entries whose thread object has been deleted are dropped here, so repeated retries do not
    // make the list grow.
    running.erase(std::remove_if(running.begin(), running.end(), [](const RunningDownload& d) { return !d.thread; }),
                  running.end());
    running.push_back({thread, std::move(cancelled)});
}

} // namespace

InstallUpdateDialog::InstallUpdateDialog(const QString& downloadUrl, const QString& checksum, QWidget* parent)
    : QDialog(parent), downloadUrl_(downloadUrl), setupPath_(setupPath()), checksum_(checksum)
{
    dialogOpen() = true;
    // These are the working defaults; setInstaller can replace them after construction, because
    // they are not called before the user clicks Install.
    installer_.verifySignature = [](const QString& path) { return verifySetupSignature(path); };
    installer_.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    installer_.quit = [] { QCoreApplication::exit(0); };
    // The form must exist before startDownload, which writes to its label at once.
    buildForm();
    // OK stays disabled until the worker reports either success or an error.
    okButton()->setEnabled(false);
    errorMsgLabel_->hide();
    startDownload();
    setWindowTitle(tr("Update"));
}

InstallUpdateDialog::~InstallUpdateDialog()
{
    // This also covers a dialog destroyed without emitting finished. The worker may already be
    // deleted, in which case the pointer is null.
    if (worker_)
        worker_->cancel();
    dialogOpen() = false;
}

bool InstallUpdateDialog::isOpen() { return dialogOpen(); }

QString InstallUpdateDialog::setupPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/kelvra_setup.exe";
}

void InstallUpdateDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName("InstallUpdateDialog");
    resize(397, 146);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    auto* widget = new QWidget(this);
    widget->setObjectName("widget");
    auto* verticalLayout2 = new QVBoxLayout(widget);
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setContentsMargins(0, 0, 0, 0);
    msglabel_ = new QLabel(tr("Downloading..."), widget);
    msglabel_->setObjectName("msglabel");
    msglabel_->setWordWrap(true);
    verticalLayout2->addWidget(msglabel_);
    progressBar_ = new QProgressBar(widget);
    progressBar_->setObjectName("progressBar");
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    verticalLayout2->addWidget(progressBar_);
    verticalLayout->addWidget(widget);
    errorMsgLabel_ = new QLabel(this);
    errorMsgLabel_->setObjectName("errorMsgLabel");
    errorMsgLabel_->setStyleSheet("color:red;");
    verticalLayout->addWidget(errorMsgLabel_);
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    // The name is part of the wiring: connectSlotsByName below matches "buttonBox" and its clicked
    // signal to on_buttonBox_clicked. Renaming either one leaves the OK button without effect.
    buttonBox_->setObjectName("buttonBox");
    verticalLayout->addWidget(buttonBox_);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &InstallUpdateDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

QPushButton* InstallUpdateDialog::okButton() const { return buttonBox_->button(QDialogButtonBox::Ok); }

// Thread and worker have no parent and clean up after themselves: the worker's finished signal
// quits the thread, and the thread's finished signal then schedules both for deletion. Each retry
// repeats this with a new pair, and worker_ points to the latest.
void InstallUpdateDialog::startDownload()
{
    msglabel_->setText(tr("Downloading Kelvra…"));
    auto* thread = new QThread();
    auto* worker = new SetupDownloadWorker(downloadUrl_, setupPath_);
    worker_ = worker;
    connect(thread, &QThread::started, worker, &SetupDownloadWorker::process);
    connect(worker, &SetupDownloadWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(qApp, &QCoreApplication::aboutToQuit, thread, &QThread::quit);
    // The connection has to be direct: the worker's thread is busy inside process() and would not
    // handle a queued call until the transfer had ended. Setting the atomic switch from the
    // dialog's thread takes effect during the transfer.
    connect(
        this, &QDialog::finished, worker, [worker] { worker->cancel(); }, Qt::DirectConnection);
    // The worker emits from its own thread, while the handlers touch widgets, which belong to the
    // GUI thread; hence the queued connections.
    connect(worker, &SetupDownloadWorker::progress, this, &InstallUpdateDialog::handleProgress, Qt::QueuedConnection);
    connect(worker, &SetupDownloadWorker::downloaded, this, &InstallUpdateDialog::handleDownloaded,
            Qt::QueuedConnection);
    connect(worker, &SetupDownloadWorker::errorOccured, this, &InstallUpdateDialog::handleError, Qt::QueuedConnection);
    worker->moveToThread(thread);
    // Registered before the start, so shutdown finds the thread from its first moment.
    trackDownload(thread, worker->cancelSwitch());
    thread->start(QThread::InheritPriority);
}

void InstallUpdateDialog::handleProgress(int value) { progressBar_->setValue(value); }

// The error label stays hidden here, which is what makes the next click on OK install.
void InstallUpdateDialog::handleDownloaded()
{
    msglabel_->setText(tr("Download Complete."));
    okButton()->setEnabled(true);
    okButton()->setText("Install");
}

void InstallUpdateDialog::handleError(const QString& error)
{
    // isHidden tells whether the label itself was hidden, so it gives the right answer even while
    // the dialog is not on screen yet; isVisible would not.
    if (errorMsgLabel_->isHidden())
        errorMsgLabel_->show();
    errorMsgLabel_->setText(error);
    okButton()->setEnabled(true);
    okButton()->setText("Retry");
}

void InstallUpdateDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    // Cancel has the reject role and closes the dialog through its own connection.
    if (buttonBox_->buttonRole(button) != QDialogButtonBox::AcceptRole)
        return;
    // A shown error label means that the last download or check failed. The click hides it, resets
    // the bar to 0 and downloads again; the following click, if no new error came, installs.
    if (!errorMsgLabel_->isHidden()) {
        errorMsgLabel_->hide();
        okButton()->setText("Retry");
        okButton()->setEnabled(false);
        progressBar_->setValue(0);
        startDownload();
        return;
    }
    install();
}

// Checks the file as it now lies on disk, so a file changed or removed since the download ended is
// caught as well.
void InstallUpdateDialog::install()
{
    const QString digest = fileDigestHex(setupPath_, QCryptographicHash::Sha256);
    // An unreadable file gives an empty digest. Without the isEmpty test it would equal an empty
    // checksum and count as a match. The case is ignored because the digest is in lower-case hex
    // and the checksum may not be.
    const bool digestMatches = !digest.isEmpty() && digest.compare(checksum_, Qt::CaseInsensitive) == 0;
    // The signature is looked at only after the digest has matched.
    if (digestMatches && installer_.verifySignature(setupPath_)) {
        // The owner needs the execute permission to start the file where the system asks for one;
        // group and others get no access.
        QFile::setPermissions(setupPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        installer_.startDetached(setupPath_, {"/i", "/passive", "AUTOSTART=1"});
        // The default quit asks the event loop to end and returns, so done still runs and emits
        // finished.
        installer_.quit();
        done(QDialog::Accepted);
        return;
    }
    // Showing the label puts the dialog back in its retry state: the next click on OK fetches the
    // file again.
    errorMsgLabel_->setText(tr("Setup file is corrupted. Please obtain a new copy of the program."));
    errorMsgLabel_->show();
    okButton()->setText("Retry");
    okButton()->setEnabled(true);
}
