#pragma once

#include <QAbstractListModel>

#include <memory>

namespace qrcodegen {
class QrCode;
}

// One QR symbol as a flat list of modules, row by row from the top left, so
// that a grid view draws it cell by cell. "filled" and every other role answer
// whether the module is dark (the colour roles as black or white).
class QRCodeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { FilledRole = Qt::UserRole + 1 };

    explicit QRCodeModel(QObject* parent = nullptr);
    ~QRCodeModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int getQrCodeSize() const;
    // Encodes the UTF-8 text at the highest error correction. A text too long
    // for any symbol leaves the previous symbol and answers false.
    bool setText(const QString& text);
    // The same for UTF-8 bytes, which a secret is handed in as without a copy.
    bool setUtf8Text(const char* utf8);

private:
    std::unique_ptr<qrcodegen::QrCode> symbol_;
};
