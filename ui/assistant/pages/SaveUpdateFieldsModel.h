#pragma once

#include <QAbstractListModel>
#include <QVariantList>

#include <functional>

// The title and the fields of a login captured in the browser, as the save and
// update pages show them; row 0 is the title, the rows after it the fields.
class SaveUpdateFieldsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, TypeRole, FieldUidRole };

    // Protected text out of and into the title row.
    struct Protector {
        std::function<QString(const QString& plain)> protect;
        std::function<QString(const QString& protectedText)> reveal;
    };

    explicit SaveUpdateFieldsModel(Protector protector, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFields(const QVariantList& fields, const QString& title);
    QString title() const { return title_; }

    // Positions in the field list, not rows.
    Q_INVOKABLE QVariant get(int index) const;
    Q_INVOKABLE QVariant getWithUUID(const QString& uuid) const;
    // Row positions: 0 is the title.
    Q_INVOKABLE void setValue(int index, const QString& value);
    // -1 is the title.
    Q_INVOKABLE void setValueForId(int uid, const QString& value);
    Q_INVOKABLE QVariantList items() const { return fields_; }
    Q_INVOKABLE int indexOfUuid(const QString& uuid) const;
    // What the user typed on the page: the title as it is, a field's value
    // stored as protected text like the captured ones.
    Q_INVOKABLE void setTypedValue(int uid, const QString& plain);

signals:
    void titleChanged(QString title);

private:
    static int uidOf(const QVariant& field);

    Protector protector_;
    QString title_;
    QVariantList fields_;
};
