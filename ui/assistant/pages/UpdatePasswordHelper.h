#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QPoint>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class MessagingHelper;

// A password change seen in the browser: the user picks which of the matching
// stored logins gets the new password. An empty new password is refused.
class UpdatePasswordHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList matchingItems READ matchingItems WRITE setMatchingItems NOTIFY matchingItemsChanged)
    Q_PROPERTY(int defaultSelectedIndex READ defaultSelectedIndex WRITE setDefaultSelectedIndex NOTIFY
                   defaultSelectedIndexChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    UpdatePasswordHelper(MessagingHelper* messaging, std::function<QPoint()> cursorPosition, QObject* parent = nullptr);

    QVariantList matchingItems() const { return matchingItems_; }
    int defaultSelectedIndex() const { return defaultSelectedIndex_; }
    QVariantMap selectedItem() const { return selected_; }
    QString errorText() const { return errorText_; }

    Q_INVOKABLE void handleUpdatePasswordAction();
    Q_INVOKABLE void handleUpdateCancelled();
    Q_INVOKABLE void handleMatchedItemSelected(int index);

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void matchingItemsChanged(QVariantList matchingItems);
    void defaultSelectedIndexChanged(int defaultSelectedIndex);
    void errorTextChanged(QString errorText);

public slots:
    void handleShowUpdatePassword(SecureJson dataObject, QString clientUUID);
    void setMatchingItems(QVariantList matchingItems);
    void setDefaultSelectedIndex(int defaultSelectedIndex);

private:
    void setErrorText(const QString& text);

    MessagingHelper* messaging_;
    std::function<QPoint()> cursorPosition_;
    SecureJson request_;
    // The connection whose request the page shows: its answers go there only.
    QString client_;
    QVariantMap selected_;
    QVariantList matchingItems_;
    int defaultSelectedIndex_ = 0;
    QString errorText_;
};
