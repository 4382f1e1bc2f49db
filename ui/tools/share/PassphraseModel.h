#pragma once

#include <QAbstractListModel>
#include <QVariantList>

class CommandProcessorUI;

// The saved pre-shared keys of the primary vault, sorted by title. Keys are
// held and handed over only in protected form.
class PassphraseModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int indx READ indx WRITE setIndx NOTIFY indxChanged)
public:
    enum Roles { TitleRole = Qt::UserRole + 2, PasswordRole, UuidRole };

    explicit PassphraseModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int indx() const { return indx_; }

    Q_INVOKABLE QVariant get(int index) const;
    Q_INVOKABLE void retrievePreviousPasswords();
    // `passphrase` is the key's protected form.
    Q_INVOKABLE bool addNewPassphrase(const QString& passphrase, const QString& title);
    Q_INVOKABLE bool removePassphrase(const QString& UUID);

public slots:
    void setIndx(int indx);

signals:
    void indxChanged(int indx);

private:
    CommandProcessorUI* bridge_;
    QVariantList rows_;
    int indx_ = -1;
};
