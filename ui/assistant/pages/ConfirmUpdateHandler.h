#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QPoint>

class MessagingHelper;

// A yes-or-cancel confirmation that a stored item is to be updated.
class ConfirmUpdateHandler : public QObject {
    Q_OBJECT
public:
    ConfirmUpdateHandler(MessagingHelper* messaging, QObject* parent = nullptr);

    Q_INVOKABLE void handleUpdate();
    Q_INVOKABLE void handleCancel();

signals:
    void showWindow(QPoint where);
    void hideWindow();

public slots:
    void handleConfirmUpdate(SecureJson dataObject, QString clientUUID);

private:
    MessagingHelper* messaging_;
    SecureJson request_;
    // The connection whose request the page shows: its answers go there only.
    QString client_;
};
