#pragma once

#include <QListView>
#include <QStyledItemDelegate>

// The recent data folders, with a "Remove" action (context menu or Backspace).
class PortableListView : public QListView {
    Q_OBJECT
public:
    explicit PortableListView(QWidget* parent = nullptr);

signals:
    void deleteActionTriggered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// Rows twice the standard height.
class PathListviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
