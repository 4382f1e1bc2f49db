/*
 * Reads the certificate that a TLS server presents and turns it into a fingerprint for display and
 * a public-key pin. A new address clears the old result and restarts the settle timer; when that
 * runs out, probe opens a socket, and the handshake, an error or the timeout ends in finish. One
 * socket at most is current, held in socket_, and signals from a replaced one are ignored.
 */
#include "setup/signin/CertificateFingerprint.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>

namespace {

QString colonHex(const QByteArray& digest)
{
    QStringList pairs;
    // The cast prevents sign extension of bytes above 0x7F: 0xA5 gives "A5", and 0x0A is padded to
    // "0A".
    for (char byte : digest)
        pairs << QString("%1").arg(quint8(byte), 2, 16, QChar('0')).toUpper();
    return pairs.join(':');
}

// The SHA-256 of the certificate's public key as curl pins it: "sha256//" and the base64 of
// the digest of the key's DER form.
QString keyPinOf(const QSslCertificate& certificate)
{
    const QByteArray key = certificate.publicKey().toDer();
    if (key.isEmpty())
        return QString();
    return "sha256//" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64());
}

} // namespace

CertificateFingerprint::CertificateFingerprint(QObject* parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &CertificateFingerprint::probe);
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, [this] { finish(QString(), QString()); });
}

CertificateFingerprint::~CertificateFingerprint() { dropSocket(); }

void CertificateFingerprint::setAddress(const QString& address)
{
    if (address == address_)
        return;
    address_ = address;
    emit addressChanged(address_);
    dropSocket();
    timeout_.stop();
    // Testing the fingerprint alone is enough, as finish is given both values filled or both
    // empty.
    if (!fingerprint_.isEmpty()) {
        fingerprint_.clear();
        keyPin_.clear();
        emit fingerprintChanged(fingerprint_);
    }
    setFailed(false);
    setBusy(!address_.trimmed().isEmpty());
    // Starting a running timer restarts it, so each further change puts the probe off by another
    // 400 ms.
    if (busy_)
        settle_.start();
    else
        settle_.stop();
}

void CertificateFingerprint::probe()
{
    const QString text = address_.trimmed();
    const QUrl url(text.contains("://") ? text : "https://" + text);
    if (!url.isValid() || url.scheme().compare("https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
        finish(QString(), QString());
        return;
    }
    auto* socket = new QSslSocket(this);
    socket_ = socket;
    // Only the certificate is read; whether to trust it is the user's decision.
    socket->setPeerVerifyMode(QSslSocket::QueryPeer);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        if (socket != socket_)
            return;
        const QSslCertificate certificate = socket->peerCertificate();
        const QString pin = certificate.isNull() ? QString() : keyPinOf(certificate);
        // Without a pin the fingerprint is withheld too, so both are known or unknown together.
        finish(pin.isEmpty() ? QString() : colonHex(certificate.digest(QCryptographicHash::Sha256)), pin);
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        if (socket == socket_)
            finish(QString(), QString());
    });
    timeout_.start();
    socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

void CertificateFingerprint::finish(const QString& fingerprint, const QString& keyPin)
{
    timeout_.stop();
    dropSocket();
    if (fingerprint != fingerprint_ || keyPin != keyPin_) {
        fingerprint_ = fingerprint;
        keyPin_ = keyPin;
        emit fingerprintChanged(fingerprint_);
    }
    setFailed(fingerprint.isEmpty());
    setBusy(false);
}

void CertificateFingerprint::dropSocket()
{
    if (!socket_)
        return;
    QSslSocket* socket = socket_;
    // Cleared and disconnected before the abort, so that signals the abort raises cannot lead back
    // into finish.
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    // finish can run inside this socket's own signal, where deleting it at once would destroy the
    // sender.
    socket->deleteLater();
}

void CertificateFingerprint::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    emit busyChanged(busy_);
}

void CertificateFingerprint::setFailed(bool failed)
{
    if (failed == failed_)
        return;
    failed_ = failed;
    emit failedChanged(failed_);
}
