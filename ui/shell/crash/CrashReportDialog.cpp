/*
 * Shows the crash report form and drives a single upload from it. The constructor builds the form,
 * hides what is not needed yet and writes the log file. Pressing OK makes the button box emit
 * clicked first and accepted second: on_buttonBox_clicked writes the description and disables OK,
 * then accept sees the disabled button and starts the worker. The worker's signals come back to
 * showResult, which makes msgLabel_ visible. From then on that label marks the dialog as finished,
 * and OK closes it.
 */
#include "shell/crash/CrashReportDialog.h"

#include "shell/crash/CrashReportUploadWorker.h"
#include "shell/crash/CrashWriter.h"
#include "shell/device/DesktopUtils.h"
#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"
#include "shell/version/VersionInfo.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Replaces the file's contents. A file that cannot be opened is skipped silently, so a report can
// still be sent without it.
void writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // Declared after `file`, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    out << text;
}

} // namespace

// The order matters: buildForm creates the widgets that the later steps hide, and fitToContents
// measures only after the hiding, because hidden widgets take no room in the layout.
CrashReportDialog::CrashReportDialog(const QString& dumpPath, QWidget* parent, const QString& uploadUrl)
    : QDialog(parent), dumpPath_(dumpPath), uploadUrl_(uploadUrl.isEmpty() ? VersionInfo::crashReportUrl() : uploadUrl),
      closeTimer_(std::make_unique<QTimer>())
{
    buildForm();
    hideCrashReportDetails();
    okButton()->setText(tr("Send Report"));
    progressBar_->hide();
    msgLabel_->hide();
    setWindowFlags(Qt::WindowTitleHint);
    for (QWidget* widget : proxyRow_)
        widget->hide();
    fitToContents();

    // The name is appended directly, so the folder path has to end in a separator.
    logFilePath_ = crashDumpFolder() + "log.txt";
    descriptionFilePath_ = crashDumpFolder() + "description.txt";
    writeTextFile(logFilePath_, logText(dumpPath_));
    closeTimer_->setSingleShot(true);
    // Calls done() because accept() is overridden to start an upload and would not close the
    // dialog.
    connect(closeTimer_.get(), &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
}

CrashReportDialog::~CrashReportDialog()
{
    // A send the user cancelled ends here, before the crash folder it reads is emptied and
    // long before the process exits with a transfer still running.
    if (worker_) {
        // Without the cancel, wait() could block until the transfer ended or timed out. For a
        // worker that has already finished, wait() returns at once.
        worker_->cancel();
        worker_->wait();
    }
}

QString CrashReportDialog::logText(const QString& dumpPath)
{
    // The dump's modification time serves as the date of the crash; the other values describe the
    // system and program as they are now.
    const QDateTime modified = QFileInfo(dumpPath).lastModified();
    QString text;
    text += QString("Package: %1\n").arg(VersionInfo::applicationIdentifier(false));
    text += QString("Version: %1\n").arg(VersionInfo::buildNumber());
    text += QString("OS: %1\n").arg(QSysInfo::prettyProductName());
    text += QString("OS Version: %1\n").arg(QSysInfo::productVersion());
    text += QString("System Language: %1\n").arg(QLocale::system().name());
    text += QString("Manufacturer: %1\n").arg(computerManufacturer());
    text += QString("Model: %1\n").arg(computerModel());
    text += QString("Date: %1\n").arg(QLocale::system().toString(modified, QLocale::LongFormat));
    text += "\nMinidumpContainer";
    return text;
}

// Creates every widget the other methods use without a null check, so it has to run before any of
// them.
void CrashReportDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName("CrashReportDialog");
    resize(534, 628);
    setMinimumSize(380, 325);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Kelvra Crash Reporter"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");

    label_ = new QLabel(this);
    label_->setObjectName("label");
    label_->setWordWrap(true);
    // The label shows this text as rich text, so the inserted plain text is escaped; a "<" in it
    // would otherwise be read as markup.
    label_->setText(tr("<b>We're sorry!</b> <br><br>\nThe previous session of Kelvra closed unexpectedly. We have "
                       "created a crash report.") +
                    " " + crashReportContentsText().toHtmlEscaped() +
                    tr("<br><br>\nWe will appreciate if you can share this report to help fix the problem and "
                       "improve Kelvra."));
    verticalLayout->addWidget(label_);

    auto* formLayout = new QFormLayout();
    formLayout->setObjectName("formLayout");
    const auto addRow = [&](const char* labelName, const QString& text, const char* editName) {
        auto* rowLabel = new QLabel(text, this);
        rowLabel->setObjectName(labelName);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(editName);
        rowLabel->setBuddy(edit);
        formLayout->addRow(rowLabel, edit);
        // Label and field both go into the list, so the constructor can hide a whole row.
        proxyRow_ << rowLabel << edit;
        return edit;
    };
    proxyAddressEdit_ = addRow("proxy_address_label", tr("Proxy address"), "proxy_address_edit");
    proxyUsernameEdit_ = addRow("proxy_username_label", tr("Username"), "proxy_username_edit");
    proxyPasswordEdit_ = addRow("proxy_password_label", tr("Password"), "proxy_password_edit");
    proxyPasswordEdit_->setEchoMode(QLineEdit::Password);
    verticalLayout->addLayout(formLayout);

    auto* label4 =
        new QLabel(tr("Please describe in few words what you were doing when the crash occurred (Optional):"), this);
    label4->setObjectName("label_4");
    label4->setWordWrap(true);
    verticalLayout->addWidget(label4);
    descriptionTextEdit_ = new QPlainTextEdit(this);
    descriptionTextEdit_->setObjectName("descriptionTextEdit");
    descriptionTextEdit_->setMaximumHeight(100);
    descriptionTextEdit_->setPlaceholderText(tr("Please add a comment."));
    verticalLayout->addWidget(descriptionTextEdit_);

    auto* moreinfoLabel = new QLabel(this);
    moreinfoLabel->setObjectName("moreinfoLabel");
    moreinfoLabel->setTextFormat(Qt::RichText);
    moreinfoLabel->setText(
        QString("<a href=\"%1\" style=\"color:#2a82f8; text-decoration:underline;\">%2</a>")
            .arg(VersionInfo::crashReportHelpUrl().toHtmlEscaped(), tr("Click here to know what we send")));
    moreinfoLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this set to true the label would open the link itself and never emit linkActivated, and
    // openExternalUrl would not be called.
    moreinfoLabel->setOpenExternalLinks(false);
    connect(moreinfoLabel, &QLabel::linkActivated, this, [](const QString& link) { openExternalUrl(link); });
    verticalLayout->addWidget(moreinfoLabel);

    crashDetailLabel_ = new QLabel(tr("Crash Details :"), this);
    crashDetailLabel_->setObjectName("crashDetailLabel");
    QFont bold = crashDetailLabel_->font();
    bold.setWeight(75);
    crashDetailLabel_->setFont(bold);
    verticalLayout->addWidget(crashDetailLabel_);
    crashDetailEdit_ = new QPlainTextEdit(this);
    crashDetailEdit_->setObjectName("crashDetailEdit");
    crashDetailEdit_->setMinimumHeight(150);
    crashDetailEdit_->setReadOnly(true);
    verticalLayout->addWidget(crashDetailEdit_);

    msgLabel_ = new QLabel(this);
    msgLabel_->setObjectName("msgLabel");
    verticalLayout->addWidget(msgLabel_);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("progressBar");
    // An empty range makes the bar a busy indicator, as the worker reports no progress figures.
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);
    verticalLayout->addWidget(progressBar_);
    // Takes up spare height, so the widgets above are not pulled apart when the dialog is taller
    // than they need.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox_->setObjectName("buttonBox");
    verticalLayout->addWidget(buttonBox_);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &CrashReportDialog::accept);
    // Cancel also emits the dialog's rejected signal, which accept() connects to the worker's
    // cancel.
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(proxyAddressEdit_, proxyUsernameEdit_);
    setTabOrder(proxyUsernameEdit_, proxyPasswordEdit_);
    setTabOrder(proxyPasswordEdit_, descriptionTextEdit_);
    setTabOrder(descriptionTextEdit_, crashDetailEdit_);
    // Connects on_buttonBox_clicked by the object name "buttonBox", so it must come after the
    // names are set. Renaming the button box without the slot would break sending: OK would stay
    // enabled and accept() would return early.
    QMetaObject::connectSlotsByName(this);
}

void CrashReportDialog::fitToContents()
{
    // The wrapped texts need their height at the dialog's width; the size hints alone
    // give them one line's worth at the narrowest width, which cut the opening text off.
    const int width = std::max(minimumWidth(), sizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // Never goes below the minimum size: a content height of 300 still gives 325, the minimum set
    // in buildForm.
    resize(width, std::max(height, minimumHeight()));
}

QPushButton* CrashReportDialog::okButton() const { return buttonBox_->button(QDialogButtonBox::Ok); }

void CrashReportDialog::hideCrashReportDetails()
{
    crashDetailEdit_->hide();
    crashDetailLabel_->hide();
}

// Runs before accept() for the same press and prepares what accept() relies on: the description
// file and the disabled OK button.
void CrashReportDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    // The button box reports Cancel here too; that press is handled by reject().
    if (button != okButton())
        return;
    // isHidden() tells whether the label itself was hidden, whatever the visibility of the dialog
    // around it.
    if (!msgLabel_->isHidden()) {
        // A result is shown: OK closes; no second upload starts.
        closeTimer_->stop();
        // The accepted signal of this press still reaches accept() afterwards, which returns
        // because the result label is shown.
        done(QDialog::Accepted);
        return;
    }
    const QString description = descriptionTextEdit_->toPlainText();
    // An empty description still truncates the file, so text left from an earlier report is not
    // sent with this one.
    writeTextFile(descriptionFilePath_,
                  description.isEmpty() ? QString() : QString("Description: %1\n").arg(description));
    progressBar_->show();
    // Blocks a second press during the upload and is also the sign accept() waits for.
    okButton()->setEnabled(false);
    descriptionTextEdit_->setReadOnly(true);
    // The short delay lets the layout take in the progress bar before the size is measured. With
    // `this` as context the call is dropped if the dialog has gone by then.
    QTimer::singleShot(10, this, [this] { fitToContents(); });
}

void CrashReportDialog::accept()
{
    if (!msgLabel_->isHidden() || okButton()->isEnabled())
        return; // only the first "Send Report" press starts an upload
    Preferences preferences(PortableSettings::instance()->dataPath());
    QJsonObject proxy{{"proxy_type", preferences.proxyType()}};
    // Empty fields are left out; the worker reads a missing key as an empty string.
    const auto addIfSet = [&proxy](const char* key, const QLineEdit* edit) {
        if (!edit->text().isEmpty())
            proxy.insert(key, edit->text());
    };
    addIfSet("proxy_address", proxyAddressEdit_);
    addIfSet("proxy_username", proxyUsernameEdit_);
    addIfSet("proxy_password", proxyPasswordEdit_);

    worker_ =
        std::make_unique<CrashReportUploadWorker>(dumpPath_, logFilePath_, descriptionFilePath_, proxy, uploadUrl_);
    // The worker emits from its own thread while the dialog lives in the GUI thread, so Qt queues
    // these calls and the widgets are touched only there. The error code and text are not shown to
    // the user.
    connect(worker_.get(), &CrashReportUploadWorker::errorOccured, this,
            [this](int, const QString&) { showResult(tr("Failed to Send."), true); });
    connect(worker_.get(), &CrashReportUploadWorker::uploaded, this, &CrashReportDialog::handleUploaded);
    // Direct, so cancel is called while the dialog is being rejected and does not wait for an
    // event loop pass.
    connect(this, &QDialog::rejected, worker_.get(), &CrashReportUploadWorker::cancel, Qt::DirectConnection);
    worker_->start(QThread::InheritPriority);
}

// Used for both outcomes. Showing msgLabel_ is what turns the next OK press into a close, so OK is
// enabled again only here.
void CrashReportDialog::showResult(const QString& text, bool failed)
{
    progressBar_->hide();
    msgLabel_->show();
    msgLabel_->setStyleSheet(failed ? "color:#dd2c2c;" : "color:#9CCC65;");
    msgLabel_->setText(text);
    okButton()->setEnabled(true);
}

void CrashReportDialog::handleUploaded()
{
    showResult(tr("Report Sent Successfully."), false);
    okButton()->setText(tr("Launch Kelvra"));
    // The dialog closes by itself after 3 seconds unless OK is pressed first, which stops the
    // timer.
    closeTimer_->start(3000);
}
