/*
 * Serves a QR symbol to views as a list model. setText and setUtf8Text encode a new symbol and
 * swap it in under a model reset, and data maps a row number back to a module of the current one.
 */
#include "tools/qr/QRCodeModel.h"

#include <QColor>

#include <qrcodegen/qrcodegen.hpp>

using qrcodegen::QrCode;

// A placeholder symbol keeps symbol_ from being null, so the other methods need no check before
// the first setText.
QRCodeModel::QRCodeModel(QObject* parent)
    : QAbstractListModel(parent), symbol_(std::make_unique<QrCode>(QrCode::encodeText("a", QrCode::Ecc::LOW)))
{
}

// Defined here because unique_ptr needs the complete QrCode type to delete it, and the header only
// declares it.
QRCodeModel::~QRCodeModel() = default;

int QRCodeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return symbol_->getSize() * symbol_->getSize();
}

// Every role reads the module. The colour roles give it as the cell's colour;
// a font or a size has no module form, and views take nothing there as unset.
QVariant QRCodeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int size = symbol_->getSize();
    // Column is the remainder, line the quotient: with size 21, row 25 is x 4, y 1.
    const bool dark = symbol_->getModule(index.row() % size, index.row() / size);
    switch (role) {
    case Qt::FontRole:
    case Qt::SizeHintRole:
        return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return QColor(dark ? Qt::black : Qt::white);
    default:
        return dark;
    }
}

QHash<int, QByteArray> QRCodeModel::roleNames() const { return {{FilledRole, "filled"}}; }

int QRCodeModel::getQrCodeSize() const { return symbol_->getSize(); }

bool QRCodeModel::setText(const QString& text) { return setUtf8Text(text.toUtf8().constData()); }

bool QRCodeModel::setUtf8Text(const char* utf8)
{
    std::unique_ptr<QrCode> next;
    try {
        // Encoded before the reset begins, so a failure leaves views undisturbed.
        next = std::make_unique<QrCode>(QrCode::encodeText(utf8, QrCode::Ecc::HIGH));
    } catch (const qrcodegen::data_too_long&) {
        return false;
    }
    beginResetModel();
    symbol_ = std::move(next);
    endResetModel();
    return true;
}
