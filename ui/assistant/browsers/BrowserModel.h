#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QVariantList>

class CommandProcessorUI;

// The browsers that asked to connect to the extension channel: the paired ones
// first, then those the user refused; entries are removed through the core.
class BrowserModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Numbered from 0, as the list page reads them.
    enum Role { NameRole = 0, StatusRole, PathRole, UsernameRole };

    explicit BrowserModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void loadBrowsersLists();
    Q_INVOKABLE bool removeRejectedBrowser(const QString& path);
    Q_INVOKABLE bool removePairedBrowser(const QString& path, const QString& username);
    Q_INVOKABLE int browserCount() const { return rows_.size(); }
    Q_INVOKABLE void refreshModel();

signals:
    void browserModelChanged();

private:
    QVariantList query(const char* action, const char* list) const;
    bool send(const char* action, const QJsonObject& data) const;

    CommandProcessorUI* bridge_;
    QVariantList paired_;
    QVariantList rejected_;
    QVariantList rows_;
};
