#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QSslSocket;

// The SHA-256 fingerprint of the certificate that the TLS server of an address shows, for the
// screens that let the user trust a server without the chain check: the user sees which
// certificate that is. The address is read a moment after it stops changing; an address that
// is not https has no certificate.
class CertificateFingerprint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    // Colon-separated upper-case hexadecimal pairs; empty while unknown.
    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY fingerprintChanged)
    // The pin of the certificate's public key ("sha256//" and base64), what the sign-in holds
    // the server to; empty while unknown. Changes together with the fingerprint.
    Q_PROPERTY(QString keyPin READ keyPin NOTIFY fingerprintChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // No certificate could be read from the address.
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    explicit CertificateFingerprint(QObject* parent = nullptr);
    ~CertificateFingerprint() override;

    QString address() const { return address_; }
    void setAddress(const QString& address);
    QString fingerprint() const { return fingerprint_; }
    QString keyPin() const { return keyPin_; }
    bool busy() const { return busy_; }
    bool failed() const { return failed_; }

    // How long the address must stay unchanged, and how long a server may take to answer.
    static constexpr int kSettleMs = 400;
    static constexpr int kTimeoutMs = 5000;

signals:
    void addressChanged(const QString& address);
    void fingerprintChanged(const QString& fingerprint);
    void busyChanged(bool busy);
    void failedChanged(bool failed);

private:
    void probe();
    void finish(const QString& fingerprint, const QString& keyPin);
    void setBusy(bool busy);
    void setFailed(bool failed);
    void dropSocket();

    QString address_;
    QString fingerprint_;
    QString keyPin_;
    bool busy_ = false;
    bool failed_ = false;
    QTimer settle_;
    QTimer timeout_;
    QPointer<QSslSocket> socket_;
};
