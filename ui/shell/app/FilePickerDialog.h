#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QFileDialog>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <functional>

class Preferences;

// The screens' way to ask for a file to open, a file name to save to, a folder
// or several files. Each call blocks in the dialog's own loop until the user
// closes it; a lock of the vault closes it with an empty result.
class FilePickerDialog : public QQuickItem {
    Q_OBJECT
public:
    explicit FilePickerDialog(QQuickItem* parent = nullptr);
    ~FilePickerDialog() override;

    // Connects a new picker to the primary vault's state changes; set by the
    // layer that owns the vault object, so that a lock closes an open dialog.
    using VaultStateSource = std::function<void(FilePickerDialog* picker)>;
    static void setVaultStateSource(VaultStateSource source);

    // The preferences that keep the last folders; the application's by default.
    void setPreferences(Preferences* preferences) { preferences_ = preferences; }
    // The dialog of the run in progress, if any.
    QFileDialog* dialog() const { return dialog_; }

    Q_INVOKABLE void handleLock(KelvraEnum::VaultState state);
    Q_INVOKABLE QString selectFile(bool savePath);
    Q_INVOKABLE QString saveFile(bool savePath);
    Q_INVOKABLE QString selectFolder(bool savePath);
    Q_INVOKABLE QStringList selectMultipleFiles(bool savePath);
    Q_INVOKABLE void close();
    Q_INVOKABLE void setTitle(const QString& title) { title_ = title; }
    Q_INVOKABLE void setFilters(const QStringList& filters) { filters_ = filters; }
    Q_INVOKABLE void setDefaultName(const QString& fileName) { defaultName_ = fileName; }
    Q_INVOKABLE void setSensitive(bool sensitive) { sensitive_ = sensitive; }

private:
    enum class Kind { OpenFile, SaveFile, Folder };

    QString run(Kind kind, bool savePath);
    void newDialog(const QString& startFolder);
    QStringList nameFilters() const;
    void proposeDefaultName();
    QString startFolder(const QString& remembered) const;

    Preferences* preferences_ = nullptr;
    QPointer<QFileDialog> dialog_;
    QString title_;
    QStringList filters_;
    QString defaultName_;
    bool sensitive_ = false;
};
