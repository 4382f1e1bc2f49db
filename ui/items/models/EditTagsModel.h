#pragma once

#include "items/models/ListModelBase.h"

// The tags of one item while it is edited: paths of folder names joined with
// ":", followed by one row for the control that adds a tag.
class EditTagsModel : public ListModelBase {
    Q_OBJECT
public:
    explicit EditTagsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The item's stored tags: lists of folder records ("title", "uuid"), outermost first.
    void setTagPaths(const QVariantList& paths);
    // Each tag as its list of folder names, as the item commands carry them.
    QVariantList tagPathLists() const;
    bool tagsChanged() const { return tagsChanged_; }

    Q_INVOKABLE void append(const QString& newTagFullname);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void clear();
    Q_INVOKABLE bool isTagPresent(const QString& tag) const;

private:
    bool tagsChanged_ = false;
};

// A typed tag path as it is stored: blanks simplified, commas dropped, colons
// single and not at either end.
QString normalizedTagPath(const QString& text);
