/*
 * Declares the object that holds the latest antivirus report for the warning page and offers QML
 * the program's name, a fixed help link and a way to close.
 */
#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QString>

class MessagingHelper;

// The warning page shown when a security product blocks the extension's connection.
class AntivirusHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString antivirusExecName READ antivirusExecName WRITE setAntivirusExecName NOTIFY antivirusExecNameChanged)
    Q_PROPERTY(QString helpUrl READ helpUrl CONSTANT)
public:
    explicit AntivirusHandler(MessagingHelper* messaging, QObject* parent = nullptr);

    QString antivirusExecName() const { return antivirusExecName_; }
    void setAntivirusExecName(const QString& name);
    // Static and CONSTANT: the link depends on no report, so QML reads it without a change signal.
    static QString helpUrl();

    // Closes the page; the channel hears nothing.
    Q_INVOKABLE void authorize(bool allow);

signals:
    void antivirusExecNameChanged(QString antivirusExecName);
    void hideWindow();

public slots:
    // A later report replaces the name, client id and details of the one before.
    void antivirusDetected(SecureJson info, QString clientUUID, QString antivirusName);

private:
    MessagingHelper* messaging_;
    QString antivirusExecName_;
    QString clientUuid_;
    SecureJson info_;
};
