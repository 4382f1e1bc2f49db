#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QAbstractButton;
class QModelIndex;
class QStringListModel;
class PortableSettings;

// The modal dialog in which the user picks the portable data folder: a recent
// one or another through the folder picker. On OK it records the choice in
// PortableSettings. Deletes itself after it has finished.
class PortablePathChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortablePathChooserDialog(QWidget* parent = nullptr, PortableSettings* settings = nullptr);
    ~PortablePathChooserDialog() override;

    QString selectedPath() const { return selectedPath_; }
    // The folder picker behind Browse (the system's by default); empty = cancelled.
    void setFolderPicker(std::function<QString(QWidget*)> picker) { folderPicker_ = std::move(picker); }

signals:
    void buttonBoxEnableChanged(bool enabled);

public slots:
    void on_browsePushButton_clicked();
    void on_buttonBox_clicked(QAbstractButton* button);
    void handleListviewClicked(const QModelIndex& index);
    void setSelectedPath(const QString& aPath);
    void handleButtonClicked(QAbstractButton* aRadioButton);
    void handleBrowserLineEditTextChanged(const QString& aText);
    void onCellToDeleted();
    void onDoubleClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Widgets;
    void acceptBrowsedFolder(const QString& folder);
    void cancel();

    std::unique_ptr<Widgets> ui_;
    PortableSettings* settings_;
    QString selectedPath_;
    QStringListModel* model_ = nullptr;
    std::function<QString(QWidget*)> folderPicker_;
};
