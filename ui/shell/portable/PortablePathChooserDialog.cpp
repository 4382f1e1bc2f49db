/*
 * Asks where the portable data lives, offering recent folders or one browsed for. Both ways end in
 * setSelectedPath, which stores the path and enables OK once it is an existing folder; OK then
 * hands the path to the settings. The private Widgets struct builds the form and links the button
 * box to accept and reject, while the constructor fits the form to the settings and connects the
 * rest. Removing a recent path can take back the selection, and Cancel quits the program when no
 * data path is set yet.
 */
#include "shell/portable/PortablePathChooserDialog.h"

#include "shell/device/Branding.h"
#include "shell/device/BuildSettings.h"
#include "shell/device/DriveType.h"
#include "shell/portable/PortableListView.h"
#include "shell/portable/PortableSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Only marked for translation here; the lookup happens in Widgets, and its context string must
// stay the same as this one.
const char* const kWelcomeText = QT_TRANSLATE_NOOP(
    "PortablePathChooserDialog",
    "<html><head/><body><p>The Kelvra portable version is all similar to the Kelvra Desktop version, except you "
    "don't need to install it on the system you want to use. Just carry the portable Kelvra in your USB device, "
    "plug-in, and go.\n<br/><br/>In case you're already having the Kelvra data to start with, you need to choose the "
    "new location and restore the data there only.<br/><br/><span style=\" font-weight:600;\">Choose Kelvra data "
    "location</span></p></body></html>");

// Gives an empty string when the user cancels, which the Browse handler takes as no choice.
QString systemFolderPicker(QWidget* parent)
{
    return QFileDialog::getExistingDirectory(
        parent, QCoreApplication::translate("PortablePathChooserDialog", "Choose data location"), QDir::homePath(),
        QFileDialog::ShowDirsOnly);
}

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Plain pointers to the form's parts. Their Qt parents, up to the dialog, own them; destroying
// this struct deletes none of them.
struct PortablePathChooserDialog::Widgets {
    QLabel* titleLabel;
    QRadioButton* recentRadioButton;
    QLabel* welcomeLabel;
    QWidget* recentListWidget;
    PortableListView* recentListView;
    QRadioButton* browserRadioButton;
    QWidget* browserWidget;
    QGridLayout* browserLayout;
    QLineEdit* browseLineEdit;
    QPushButton* browsePushButton;
    QLabel* statusLabel;
    QCheckBox* saveRecentCheckBox;
    QLabel* warningLabel;
    QDialogButtonBox* buttonBox;
    QButtonGroup* buttonGroup;

    explicit Widgets(QDialog* dialog)
    {
        // The struct is no QObject and has no tr of its own, so the dialog's context is given by
        // hand.
        auto tr = [](const char* text) { return QCoreApplication::translate("PortablePathChooserDialog", text); };
        auto* outer = named(new QVBoxLayout(dialog), "verticalLayout_2");
        auto* widget = named(new QWidget(dialog), "widget");
        auto* stack = named(new QVBoxLayout(widget), "verticalLayout");
        stack->setSpacing(6);
        titleLabel = named(new QLabel(tr("Choose Kelvra data location"), widget), "TitleLabel");
        QFont titleFont = titleLabel->font();
        titleFont.setPointSize(13);
        titleFont.setBold(true);
        titleLabel->setFont(titleFont);
        recentRadioButton = named(new QRadioButton(tr("Recent"), widget), "recentRadioButton");
        recentRadioButton->setChecked(true);
        welcomeLabel = named(new QLabel(tr(kWelcomeText), widget), "WelcomeLabel");
        welcomeLabel->setTextFormat(Qt::RichText);
        welcomeLabel->setWordWrap(true);
        welcomeLabel->setOpenExternalLinks(true);
        recentListWidget = named(new QWidget(widget), "recentListWidget");
        auto* listLayout = named(new QHBoxLayout(recentListWidget), "horizontalLayout_3");
        listLayout->setSpacing(0);
        listLayout->setContentsMargins(20, 0, 0, 0);
        recentListView = named(new PortableListView(recentListWidget), "recentListView");
        listLayout->addWidget(recentListView);
        browserRadioButton = named(new QRadioButton(tr("Other"), widget), "browserRadioButton");
        browserWidget = named(new QWidget(widget), "browserWidget");
        browserWidget->setMinimumHeight(80);
        browserLayout = named(new QGridLayout(browserWidget), "gridLayout_2");
        browseLineEdit = named(new QLineEdit(browserWidget), "browseLineEdit");
        // Disabled by itself, not through its parent, so it stays read-only when
        // handleButtonClicked enables browserWidget; its text comes from acceptBrowsedFolder.
        browseLineEdit->setEnabled(false);
        browsePushButton = named(new QPushButton(tr("Browse"), browserWidget), "browsePushButton");
        statusLabel = named(new QLabel(browserWidget), "statusLabel");
        statusLabel->setStyleSheet("color:red;");
        statusLabel->setWordWrap(true);
        saveRecentCheckBox = named(new QCheckBox(tr("Remember location"), browserWidget), "saveRecentCheckBox");
        browserLayout->addWidget(browseLineEdit, 0, 0);
        browserLayout->addWidget(browsePushButton, 0, 2);
        browserLayout->addWidget(saveRecentCheckBox, 1, 0, 1, 3);
        browserLayout->addWidget(statusLabel, 3, 0, 1, 3);
        warningLabel = named(
            new QLabel(tr("We recommend to not copy and paste the Kelvra data files of desktop version manually into "
                          "the portable version, or vice versa. Instead, you must take a backup of the data using "
                          "Kelvra and restore it."),
                       widget),
            "WarningLabel");
        warningLabel->setStyleSheet("color:red;");
        warningLabel->setWordWrap(true);
        for (QWidget* w : std::initializer_list<QWidget*>{titleLabel, recentRadioButton, welcomeLabel, recentListWidget,
                                                          browserRadioButton, browserWidget, warningLabel})
            stack->addWidget(w);
        buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                               Qt::Horizontal, dialog),
                          "buttonBox");
        outer->addWidget(widget);
        outer->addWidget(buttonBox);
        buttonGroup = named(new QButtonGroup(dialog), "buttonGroup");
        buttonGroup->addButton(recentRadioButton);
        buttonGroup->addButton(browserRadioButton);
        buttonGroup->setExclusive(true);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};

PortablePathChooserDialog::PortablePathChooserDialog(QWidget* parent, PortableSettings* settings)
    : QDialog(parent), ui_(std::make_unique<Widgets>(this)),
      settings_(settings ? settings : PortableSettings::instance()), folderPicker_(systemFolderPicker)
{
    resize(706, 434);
    setMinimumSize(500, 400);
    setMaximumSize(800, 534);
    setWindowIcon(QIcon(Branding::resourcePath("windows/App_Portable.ico")));
    ui_->statusLabel->hide();
    ui_->saveRecentCheckBox->setEnabled(false);
    setWindowTitle("KelvraPortable");

    // With recent folders the form offers both choices and starts on the list, with the browse
    // part disabled. Without them the radio buttons and the list are hidden and only browsing is
    // left, so browserWidget stays enabled.
    const QStringList recent = settings_->recentPaths();
    if (!recent.isEmpty()) {
        ui_->recentRadioButton->setChecked(true);
        ui_->recentRadioButton->setFocus();
        ui_->browserWidget->setEnabled(false);
        ui_->welcomeLabel->hide();
        model_ = new QStringListModel(recent, this);
        ui_->recentListView->setModel(model_);
        ui_->recentListView->setItemDelegate(new PathListviewDelegate(ui_->recentListView));
    } else {
        ui_->titleLabel->setText(tr("Welcome to Portable version of Kelvra"));
        ui_->titleLabel->setAlignment(Qt::AlignCenter);
        ui_->recentListWidget->hide();
        ui_->browserRadioButton->hide();
        ui_->recentRadioButton->hide();
        ui_->browserLayout->setContentsMargins(0, 6, 0, 6);
    }
    const QString local = settings_->localDataPath();
    // An empty path or one that is no folder blocks browsing, but recent folders can still be
    // picked.
    if (local.isEmpty() || !QFileInfo(local).isDir()) {
        ui_->statusLabel->setText(
            tr("Unable to run app from current location. Please change portable executable location."));
        ui_->statusLabel->show();
        ui_->browsePushButton->setEnabled(false);
        ui_->warningLabel->hide();
    }
    QPushButton* ok = ui_->buttonBox->button(QDialogButtonBox::Ok);
    // Off until a path is chosen; setSelectedPath turns it on, and onCellToDeleted sets it anew
    // after a removal.
    ok->setEnabled(false);

    connect(ui_->buttonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &PortablePathChooserDialog::handleButtonClicked);
    connect(this, &PortablePathChooserDialog::buttonBoxEnableChanged, ok, &QPushButton::setEnabled);
    connect(ui_->recentListView, &QListView::clicked, this, &PortablePathChooserDialog::handleListviewClicked);
    connect(ui_->browseLineEdit, &QLineEdit::textChanged, this,
            &PortablePathChooserDialog::handleBrowserLineEditTextChanged);
    connect(ui_->recentListView, &QListView::doubleClicked, this, &PortablePathChooserDialog::onDoubleClicked);
    connect(ui_->recentListView, &PortableListView::deleteActionTriggered, this,
            &PortablePathChooserDialog::onCellToDeleted);
    // The on_ names connect nothing by themselves. Calling connectSlotsByName as well could make
    // one click run the handler twice.
    connect(ui_->browsePushButton, &QPushButton::clicked, this,
            &PortablePathChooserDialog::on_browsePushButton_clicked);
    connect(ui_->buttonBox, &QDialogButtonBox::clicked, this, &PortablePathChooserDialog::on_buttonBox_clicked);
    // Accepting or rejecting also deletes the dialog, so it should be created with new and not be
    // used after it has finished.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

// Defined here because unique_ptr needs the complete Widgets to delete it.
PortablePathChooserDialog::~PortablePathChooserDialog() = default;

void PortablePathChooserDialog::handleButtonClicked(QAbstractButton* aRadioButton)
{
    const bool recent = aRadioButton == ui_->recentRadioButton;
    // Only the chosen side can be used. OK goes off with either choice, until setSelectedPath gets
    // an existing folder.
    ui_->recentListWidget->setEnabled(recent);
    ui_->browserWidget->setEnabled(!recent);
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

void PortablePathChooserDialog::handleListviewClicked(const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    setSelectedPath(text);
    ui_->recentListView->scrollTo(index);
}

void PortablePathChooserDialog::onDoubleClicked(const QModelIndex& index)
{
    // The first click of the pair has already selected the path through handleListviewClicked;
    // this only presses OK, with the button shown down for 100 ms.
    if (!index.data(Qt::DisplayRole).toString().isEmpty())
        ui_->buttonBox->button(QDialogButtonBox::Ok)->animateClick(100);
}

void PortablePathChooserDialog::setSelectedPath(const QString& aPath)
{
    // onCellToDeleted compares a removed path with this one, so both must use native separators.
    selectedPath_ = QDir::toNativeSeparators(aPath);
    if (QFileInfo(selectedPath_).isDir())
        emit buttonBoxEnableChanged(true);
}

void PortablePathChooserDialog::handleBrowserLineEditTextChanged(const QString& aText)
{
    // A folder from the list is recent already, so remembering is offered only once a browsed one
    // is shown.
    ui_->saveRecentCheckBox->setEnabled(!aText.isEmpty());
}

void PortablePathChooserDialog::on_browsePushButton_clicked()
{
    // A cancelled picker or a missing one gives an empty string, and the earlier choice stays as
    // it was.
    const QString folder = QDir::toNativeSeparators(folderPicker_ ? folderPicker_(this) : QString());
    if (!folder.isEmpty())
        acceptBrowsedFolder(folder);
}

// The write test comes first, so the drive type is asked only when it fails. The type is compared
// as text: a change of wording in driveTypeText must be made here too, or network folders that
// fail the write test would be refused.
void PortablePathChooserDialog::acceptBrowsedFolder(const QString& folder)
{
    // Network folders are taken on trust: their permissions are the server's.
    const bool acceptable = isWritableFolder(folder) || driveTypeText(folder) == "Remote (network) drive";
    if (!acceptable) {
        ui_->statusLabel->setText(tr("Kelvra does not have permission to save files at \"%1\".").arg(folder));
        ui_->statusLabel->show();
        ui_->warningLabel->hide();
        return;
    }
    ui_->statusLabel->hide();
    // Setting the text fires textChanged, which enables "Remember location"; setSelectedPath then
    // enables OK.
    ui_->browseLineEdit->setText(folder);
    setSelectedPath(folder);
}

void PortablePathChooserDialog::onCellToDeleted()
{
    // The list has no selection model until a model is set, which the constructor skips when there
    // are no recent folders.
    const QModelIndexList selected = ui_->recentListView->selectionModel()
                                         ? ui_->recentListView->selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    if (selected.isEmpty() || !model_)
        return;
    const auto answer = QMessageBox::warning(this, tr("Warning"), tr("Are you sure you want to remove this path?"),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Text and row are read from the index before the row goes, since removing it makes the index
    // stale.
    const QString removed = selected.first().data(Qt::DisplayRole).toString();
    settings_->removeRecentPath(removed);
    model_->removeRow(selected.first().row());
    // The removed folder must not stay the selection that OK would open.
    if (QDir::toNativeSeparators(removed) == selectedPath_)
        selectedPath_.clear();
    // With A as selectedPath_, removing B leaves OK on; removing A clears the selection and turns
    // OK off, though B is still listed.
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(model_->rowCount() > 0 && !selectedPath_.isEmpty());
}

void PortablePathChooserDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    switch (ui_->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        hide();
        // The box can be ticked only once a browsed folder was accepted. Without a tick the path
        // is still stored as the last accessed one, just not added to the recent ones.
        if (ui_->saveRecentCheckBox->isChecked())
            settings_->addRecentPath(selectedPath_);
        settings_->setLastAccessedPath(selectedPath_);
        break;
    case QDialogButtonBox::RejectRole:
        // With a data path already set, Cancel just closes the dialog. Otherwise the program ends,
        // and the 100 ms let this handler return to the event loop first.
        if (settings_->dataPath().isEmpty())
            QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        break;
    case QDialogButtonBox::HelpRole:
        QDesktopServices::openUrl(
            QUrl(QStringLiteral(KELVRA_DOCS_HOST "/docs/portable/use.html#using-kelvra-portable")));
        break;
    default:
        break;
    }
}

void PortablePathChooserDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is Cancel: it closes the dialog and never quits a running program.
    if (event->key() == Qt::Key_Escape) {
        // Clicking the button instead of calling reject() also runs on_buttonBox_clicked, with its
        // test for a data path.
        ui_->buttonBox->button(QDialogButtonBox::Cancel)->click();
        return;
    }
    // QDialog's own handler is not called, so its treatment of Enter, which presses the default
    // button, does not run.
    event->ignore();
}
