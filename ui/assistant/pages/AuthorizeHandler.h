#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QPoint>
#include <QString>

class MessagingHelper;

// The page on which the user allows or refuses a browser the channel does not trust yet.
class AuthorizeHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString browserName READ browserName WRITE setBrowserName NOTIFY browserNameChanged)
    Q_PROPERTY(QString browserPath READ browserPath NOTIFY requestChanged)
    Q_PROPERTY(bool codeSignatureKnown READ codeSignatureKnown NOTIFY requestChanged)
public:
    explicit AuthorizeHandler(MessagingHelper* messaging, QObject* parent = nullptr);

    QString browserName() const { return browserName_; }
    QString browserPath() const;
    // Whether the channel recognised the browser's signature; picks the page's text.
    bool codeSignatureKnown() const;

    Q_INVOKABLE void handleAuthResponse(bool allowed);

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void browserNameChanged(QString browserName);
    void requestChanged();

public slots:
    void handleAuthRequest(SecureJson info, QString clientUUID, QString clientName);
    void setBrowserName(QString browserName);

private:
    MessagingHelper* messaging_;
    QString clientUuid_;
    SecureJson info_;
    QString browserName_;
};
