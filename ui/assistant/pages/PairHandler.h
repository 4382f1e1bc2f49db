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
    Q_PROPERTY(QString browserPath READ browserPath NOTIFY browserPathChanged)
    // As many digits as the channel's pairing PIN has.
    Q_PROPERTY(int pinDigits READ pinDigits CONSTANT)
public:
    explicit PairHandler(MessagingHelper* messaging, QObject* parent = nullptr);

    QString browserName() const { return browserName_; }
    QString browserPath() const { return browserPath_; }
    QString clientUuid() const { return clientUuid_; }
    static int pinDigits();

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void browserNameChanged(QString browserName);
    void browserPathChanged(QString browserPath);

public slots:
    // `clientPath` is the browser's executable, shown with its name.
    void handlePairingRequest(QString clientName, QString clientUuid, QString clientPath = QString());
    void handlePairCode(QString code);
    void handlePairUserCancelled();
    void setBrowserName(QString browserName);

private:
    MessagingHelper* messaging_;
    QString browserName_;
    QString browserPath_;
    QString clientUuid_;
};
