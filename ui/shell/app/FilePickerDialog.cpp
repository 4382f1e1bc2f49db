/*
 * Shows modal file dialogs for the screens and returns the chosen paths. Title, filters, default
 * name and the sensitive flag are set beforehand; the single-result calls then go through run(),
 * while selectMultipleFiles() follows a similar course on its own. Both build a fresh dialog,
 * block in its loop and afterwards check through guarded pointers what still exists. A
 * handleLock() arriving during that loop rejects the dialog and clears dialog_, which is how the
 * waiting call learns of it.
 */
#include "shell/app/FilePickerDialog.h"

#include "shell/app/Application.h"
#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The patterns between the parentheses of a name filter: "*.csv" of "CSV (*.csv)".
QString filterPatterns(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(([^\\)]+)\\)"));
    return pattern.match(filter).captured(1);
}

// The extension a save with this filter gets: ".csv" for "*.csv"; none for
// several patterns or "*".
QString filterExtension(const QString& filter)
{
    // "*.csv" splits into "*" and "csv", giving ".csv"; "*" makes one part and "*.csv *.txt"
    // three, so both yield no extension.
    const QStringList parts = filterPatterns(filter).split('.');
    return parts.size() == 2 ? "." + parts.at(1) : QString();
}

// Remembered folders may be stored as file URLs.
QString localFolder(const QString& folder)
{
    const QUrl url(folder);
    return url.isLocalFile() ? url.toLocalFile() : folder;
}

// One source shared by all pickers; the function-local static is built on first use, whatever the
// start-up order.
FilePickerDialog::VaultStateSource& vaultStateSource()
{
    static FilePickerDialog::VaultStateSource source;
    return source;
}

} // namespace

void FilePickerDialog::setVaultStateSource(VaultStateSource source) { vaultStateSource() = std::move(source); }

FilePickerDialog::FilePickerDialog(QQuickItem* parent) : QQuickItem(parent), preferences_(Application::preferences())
{
    // Consulted only here, so a source set later does not reach pickers that already exist.
    if (vaultStateSource())
        vaultStateSource()(this);
}

FilePickerDialog::~FilePickerDialog()
{
    // The dialog has no parent to delete it, and deletion is deferred because its exec() may still
    // be on the stack.
    if (dialog_)
        dialog_->deleteLater();
}

void FilePickerDialog::handleLock(KelvraEnum::VaultState state)
{
    if (state != KelvraEnum::VaultState_Locked || !dialog_)
        return;
    // reject() ends exec() without Accepted, so the blocked call returns an empty result. dialog_
    // is cleared at once because the object itself lives on until the deferred deletion.
    dialog_->reject();
    dialog_->deleteLater();
    dialog_ = nullptr;
}

void FilePickerDialog::close()
{
    if (dialog_)
        dialog_->close();
}

QString FilePickerDialog::startFolder(const QString& remembered) const
{
    const QString folder = localFolder(remembered);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QStringList FilePickerDialog::nameFilters() const
{
    if (filters_.isEmpty())
        return {tr("Kelvra Key (*.kelvrakey)"), tr("All files (*)")};
    return filters_;
}

void FilePickerDialog::newDialog(const QString& startFolder)
{
    if (dialog_)
        dialog_->deleteLater();
    dialog_ = new QFileDialog(nullptr, title_, startFolder);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setOption(QFileDialog::DontUseCustomDirectoryIcons);
}

void FilePickerDialog::proposeDefaultName()
{
    if (defaultName_.isEmpty())
        return;
    QString name = defaultName_;
    if (!filters_.isEmpty()) {
        // Dropping the "*" of "*.csv" leaves ".csv": "report" is proposed as "report.csv", while
        // "report.csv" stays as it is.
        const QString suffix = filterPatterns(filters_.first()).mid(1);
        if (!name.endsWith(suffix))
            name += suffix;
    }
    dialog_->selectFile(name);
    // The name serves one save; the next proposes nothing unless it is set again.
    defaultName_.clear();
}

QString FilePickerDialog::run(Kind kind, bool savePath)
{
    Preferences* preferences = preferences_;
    QString remembered;
    if (preferences)
        remembered = kind == Kind::SaveFile ? preferences->lastSavePath() : preferences->lastOpenPath();
    newDialog(startFolder(remembered));
    if (kind != Kind::Folder)
        dialog_->setNameFilters(nameFilters());
    if (kind == Kind::Folder) {
        dialog_->setFileMode(QFileDialog::Directory);
        dialog_->setOption(QFileDialog::ShowDirsOnly);
    } else if (kind == Kind::SaveFile) {
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        proposeDefaultName();
    }

    // The dialog runs its own loop, in which this item may be destroyed or the
    // dialog closed by a lock: both are checked before anything is touched.
    const QPointer<FilePickerDialog> alive(this);
    const QPointer<QFileDialog> dialog(dialog_);
    QString result;
    // The guarded pointer is tested after exec() returns, since the dialog may have been deleted
    // inside the loop.
    if (dialog->exec() == QDialog::Accepted && dialog)
        result = dialog->selectedFiles().value(0);
    if (!alive)
        return result;
    // A lock forgets the dialog: it no longer counts as existing.
    const bool kept = dialog && dialog == dialog_;
    if (savePath && !sensitive_ && kept && preferences) {
        // The preference keeps the folder that contains the path it is given, so the folder
        // goes in with its trailing slash.
        const QString folder = dialog->directory().absolutePath() + QLatin1Char('/');
        if (kind == Kind::SaveFile)
            preferences->setLastSavePath(folder);
        else
            preferences->setLastOpenPath(folder);
    }
    sensitive_ = false;
    if (kind == Kind::SaveFile && !result.isEmpty() && kept) {
        // The filter picked in the dialog decides: "report" saved under "CSV (*.csv)" becomes
        // "report.csv". An empty extension adds nothing, because every string ends with the empty
        // string.
        const QString extension = filterExtension(dialog->selectedNameFilter());
        if (!result.endsWith(extension))
            result += extension;
    }
    return result;
}

QString FilePickerDialog::selectFile(bool savePath)
{
    if (title_.isEmpty())
        title_ = tr("Select File");
    return run(Kind::OpenFile, savePath);
}

QString FilePickerDialog::saveFile(bool savePath)
{
    if (title_.isEmpty())
        title_ = tr("Select File");
    return run(Kind::SaveFile, savePath);
}

QString FilePickerDialog::selectFolder(bool savePath)
{
    title_ = tr("Select Folder");
    return run(Kind::Folder, savePath);
}

QStringList FilePickerDialog::selectMultipleFiles(bool savePath)
{
    Preferences* preferences = preferences_;
    newDialog(startFolder(preferences ? preferences->lastAttachmentPath() : QString()));
    dialog_->setFileMode(QFileDialog::ExistingFiles);
    dialog_->setNameFilters(nameFilters());

    const QPointer<FilePickerDialog> alive(this);
    const QPointer<QFileDialog> dialog(dialog_);
    QStringList result;
    if (dialog->exec() == QDialog::Accepted && dialog)
        result = dialog->selectedFiles();
    // The order matters: `alive` comes first because sensitive_ and dialog_ are members and must
    // not be read once this item is gone.
    if (alive && savePath && !sensitive_ && dialog && dialog == dialog_ && preferences)
        preferences->setLastAttachmentPath(dialog->directory().absolutePath());
    return result;
}
