#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QPoint>

#include <functional>

class MessagingHelper;

// A login chosen for a page whose site the item does not list: add the site to
// the item, fill once, or fill in a new tab.
class AddUrlHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentDomain READ currentDomain WRITE setCurrentDomain NOTIFY currentDomainChanged)
    Q_PROPERTY(
        QString addingUrlItemTitle READ addingUrlItemTitle WRITE setAddingUrlItemTitle NOTIFY addingUrlItemTitleChanged)
    Q_PROPERTY(bool autofillNewTabAvailable READ autofillNewTabAvailable WRITE setAutofillNewTabAvailable NOTIFY
                   autofillNewTabAvailableChanged)
public:
    struct Services {
        std::function<bool()> matchHostname;
        std::function<QPoint()> cursorPosition;
    };

    AddUrlHelper(MessagingHelper* messaging, Services services, QObject* parent = nullptr);

    QString currentDomain() const { return currentDomain_; }
    QString addingUrlItemTitle() const { return addingUrlItemTitle_; }
    bool autofillNewTabAvailable() const { return autofillNewTabAvailable_; }

    Q_INVOKABLE void handleAddUrl(bool yes);
    Q_INVOKABLE void handleAddURLAutofillOnly();
    Q_INVOKABLE void handleAutofillInNewTab();

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void currentDomainChanged(QString currentDomain);
    void addingUrlItemTitleChanged(QString addingUrlItemTitle);
    void autofillNewTabAvailableChanged(bool autofillNewTabAvailable);

public slots:
    void handleAskToAddUrlInExistingItem(SecureJson dataObject, QString clientUUID);
    void setCurrentDomain(QString currentDomain);
    void setAddingUrlItemTitle(QString addingUrlItemTitle);
    void setAutofillNewTabAvailable(bool autofillNewTabAvailable);

private:
    void fill(bool newTab);

    MessagingHelper* messaging_;
    Services services_;
    SecureJson request_;
    // The connection whose request the page shows: its answers go there only.
    QString client_;
    QString currentDomain_;
    QString addingUrlItemTitle_;
    bool autofillNewTabAvailable_ = true;
};
