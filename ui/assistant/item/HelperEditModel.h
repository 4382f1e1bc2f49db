/*
 * Declares the item editor as the assistant's pages use it. A page loads an item through one of
 * the two showEditPage calls, is told by reload that the content is in place, edits through the
 * setters and the two models, and ends with saveAction. Title, note and note type are computed
 * from the item map on each read, while the vault, category, icon, update flag and error text are
 * stored members that signal when they change.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class CommandProcessorUI;
class EditFieldsModel;
class EditTagsModel;

// The assistant's item editor: an existing item opened for editing or a new
// one prepared from a template, and its save. Fields the editor does not show
// (hidden types, the browser's web fields) are held back and saved unchanged.
class HelperEditModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(EditFieldsModel* fieldsModel READ fieldsModel NOTIFY fieldsModelChanged)
    Q_PROPERTY(EditTagsModel* tagsModel READ tagsModel NOTIFY tagsModelChanged)
    Q_PROPERTY(QString itemTitle READ itemTitle NOTIFY itemTitleChanged)
    Q_PROPERTY(QString itemNote READ itemNote NOTIFY itemNoteChanged)
    Q_PROPERTY(bool isItemOfNoteType READ isItemOfNoteType NOTIFY itemIsOfNoteTypeChanged)
    Q_PROPERTY(QString itemVaultUUID READ itemVaultUUID WRITE setitemVaultUUID NOTIFY itemVaultUUIDChanged)
    Q_PROPERTY(QString itemIconPath READ itemIconPath WRITE setItemIconPath NOTIFY itemIconPathChanged)
    Q_PROPERTY(QString itemCategoryUUID READ itemCategoryUUID WRITE setItemCategoryUUID NOTIFY itemCategoryUUIDChanged)
    Q_PROPERTY(bool isUpdate READ isUpdate WRITE setIsUpdate NOTIFY isUpdateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    // Both bounds belong to the range that heldBack tests, so it spans 1000 uids.
    static constexpr int kFirstWebFieldUid = 4000;
    static constexpr int kLastWebFieldUid = 4999;

    // The bridge is borrowed, not owned. It may be null: a save then fails and checkIfAnyUpdate
    // sees only tag changes. activeVault may be unset too, which sends an empty vault id with the
    // tag lookup.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        std::function<QString()> activeVault;
    };

    explicit HelperEditModel(Services services, QObject* parent = nullptr);

    // Whether an existing item's field stays out of the editor and is saved as it is.
    static bool heldBack(const QVariantMap& field);

    EditFieldsModel* fieldsModel() const { return fields_; }
    EditTagsModel* tagsModel() const { return tags_; }
    QString itemTitle() const { return item_.value("title").toString(); }
    QString itemNote() const { return item_.value("note").toString(); }
    bool isItemOfNoteType() const { return item_.value("template").toString() == QLatin1String("note.default"); }
    QString itemVaultUUID() const { return itemVaultUUID_; }
    QString itemIconPath() const { return itemIconPath_; }
    QString itemCategoryUUID() const { return itemCategoryUUID_; }
    bool isUpdate() const { return isUpdate_; }
    QString errorText() const { return errorText_; }
    // A copy of the map; its "fields" entry holds the editor's changes only after gatherFields has
    // run.
    QVariantMap item() const { return item_; }

    // True when the core stored the item.
    Q_INVOKABLE bool saveAction();
    Q_INVOKABLE void showEditPageWithUUID(const QString& uuid, const QString& vaultUUID);
    // Goes straight into the item map and sends no itemTitleChanged; that signal comes from
    // announce during a load.
    Q_INVOKABLE void setItemTitle(const QString& title) { item_.insert("title", title); }
    Q_INVOKABLE void setItemNote(const QString& note) { item_.insert("note", note); }
    Q_INVOKABLE void showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID,
                                              const QString& tagUUID = QString(),
                                              const QString& tagVaultUUID = QString());
    Q_INVOKABLE QVariantList getMatchingTags(const QString& tag, const QString& parentTagPath);
    // Not a pure query: unless a tag changed, it renumbers the fields and writes them into the
    // item map.
    Q_INVOKABLE bool checkIfAnyUpdate();

signals:
    // Sent as the last step of a successful load; a load that fails sends none.
    void reload();
    void fieldsModelChanged(EditFieldsModel* fieldsModel);
    void itemTitleChanged(QString itemTitle);
    void itemNoteChanged(QString itemNote);
    void itemVaultUUIDChanged(QString itemVaultUUID);
    void itemCategoryUUIDChanged(QString itemCategoryUUID);
    void isUpdateChanged(bool isUpdate);
    void itemIsOfNoteTypeChanged(bool isItemOfNoteType);
    void tagsModelChanged(EditTagsModel* tagsModel);
    void itemIconPathChanged(QString itemIconPath);
    void errorTextChanged(QString errorText);
    void saved();

public slots:
    void setitemVaultUUID(QString itemVaultUUID);
    void setItemCategoryUUID(QString itemCategoryUUID);
    void setIsUpdate(bool isUpdate);
    void setItemIconPath(QString itemIconPath);

private:
    void loadTags(const QString& uuid, const QString& vaultUuid);
    // Must run before itemCommand, which sends item_ as it stands.
    void gatherFields();
    QJsonObject itemCommand(const char* action) const;
    void announce();
    void setErrorText(const QString& text);

    Services services_;
    // The item as the core delivered it, with title and note edits applied at once and field edits
    // at gatherFields.
    QVariantMap item_;
    // Belongs to the item now in item_ and has to be reset whenever another one is loaded.
    QVariantList heldBack_;
    EditFieldsModel* fields_;
    QString itemVaultUUID_;
    QString itemCategoryUUID_;
    // Chooses between "update" and "add" in saveAction.
    bool isUpdate_ = false;
    EditTagsModel* tags_;
    QString itemIconPath_;
    // Empty while there is no failure to show; loading an item or saving it successfully clears
    // it.
    QString errorText_;
};
