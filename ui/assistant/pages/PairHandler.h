#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class MessagingHelper;

// The PIN page of a new browser's pairing; the PIN goes to the connection whose
// request the page shows.
class PairHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString browserName READ browserName WRITE setBrowserName NOTIFY browserNameChanged)
public:
    explicit PairHandler(MessagingHelper* messaging, QObject* parent = nullptr);

    QString browserName() const { return browserName_; }
    QString clientUuid() const { return clientUuid_; }

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void browserNameChanged(QString browserName);

public slots:
    void handlePairingRequest(QString clientName, QString clientUuid);
    void handlePairCode(QString code);
    void handlePairUserCancelled();
    void setBrowserName(QString browserName);

private:
    MessagingHelper* messaging_;
    QString browserName_;
    QString clientUuid_;
};
