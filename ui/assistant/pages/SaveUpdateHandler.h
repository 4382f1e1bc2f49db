#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QPoint>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class CommandProcessorUI;
class EditTagsModel;
class MessagingHelper;
class SaveUpdateFieldsModel;

// A login captured in the browser: saved as a new item in a chosen vault, used
// to update one of the stored items that match it, or never offered again for
// its site. A save that the core refuses keeps the page and says so.
class SaveUpdateHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(SaveUpdateFieldsModel* fieldsModel READ fieldsModel NOTIFY fieldsModelChanged)
    Q_PROPERTY(EditTagsModel* tagsModel READ tagsModel NOTIFY tagsModelChanged)
    Q_PROPERTY(QVariantList matchingItems READ matchingItems WRITE setMatchingItems NOTIFY matchingItemsChanged)
    Q_PROPERTY(QString matchingDomain READ matchingDomain WRITE setMatchingDomain NOTIFY matchingDomainChanged)
    Q_PROPERTY(int defaultSelectedIndex READ defaultSelectedIndex WRITE setDefaultSelectedIndex NOTIFY
                   defaultSelectedIndexChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        // The site of a page address, as the exclusion list keeps it.
        std::function<QString(const QString& url)> siteOf;
        std::function<void(const QString& site)> excludeSite;
        std::function<QPoint()> cursorPosition;
    };

    SaveUpdateHandler(MessagingHelper* messaging, Services services, QObject* parent = nullptr);

    SaveUpdateFieldsModel* fieldsModel() const { return fields_; }
    EditTagsModel* tagsModel() const { return tags_; }
    QVariantList matchingItems() const { return matchingItems_; }
    QString matchingDomain() const { return matchingDomain_; }
    int defaultSelectedIndex() const { return defaultSelectedIndex_; }
    QString errorText() const { return errorText_; }
    QVariantMap selectedItem() const { return selected_; }

    Q_INVOKABLE QVariantList getMatchingTags(const QString& tag, const QString& parentTagPath);
    // True when the core stored the new item.
    Q_INVOKABLE bool handleSave(const QString& vaultUUID);
    Q_INVOKABLE void handleUpdate();
    Q_INVOKABLE void handleCancel();
    Q_INVOKABLE void handleNeverAskForThis();
    Q_INVOKABLE void handleMatchedItemSelected(int index);

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void fieldsModelChanged(SaveUpdateFieldsModel* fieldsModel);
    void matchingItemsChanged(QVariantList matchingItems);
    void matchingDomainChanged(QString matchingDomain);
    void tagsModelChanged(EditTagsModel* tagsModel);
    void defaultSelectedIndexChanged(int defaultSelectedIndex);
    void errorTextChanged(QString errorText);

public slots:
    void handleAskForLoginSave(SecureJson dataObject, QString clientUUID);
    void handleAskForLoginSaveUpdate(SecureJson dataObject, QString clientUUID);
    void setMatchingItems(QVariantList matchingItems);
    void setMatchingDomain(QString matchingDomain);
    void setDefaultSelectedIndex(int defaultSelectedIndex);

private:
    void fillFields(const SecureJson& request);
    void forgetMatches();
    void setErrorText(const QString& text);
    QString pageAddress() const;

    MessagingHelper* messaging_;
    Services services_;
    SecureJson request_;
    // The connection whose request the page shows: its answers go there only.
    QString client_;
    SaveUpdateFieldsModel* fields_;
    EditTagsModel* tags_;
    QVariantList matchingItems_;
    QVariantMap selected_;
    QString matchingDomain_;
    int defaultSelectedIndex_ = 0;
    QString errorText_;
};
