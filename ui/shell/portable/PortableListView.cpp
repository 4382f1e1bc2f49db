/*
 * A list view that turns Backspace and a context menu entry into a request to remove, leaving the
 * removal itself to the receiver, and a delegate for taller rows.
 */
#include "shell/portable/PortableListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

PortableListView::PortableListView(QWidget* parent) : QListView(parent) {}

void PortableListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        emit deleteActionTriggered();
        return;
    }
    // Every other key goes to the dialog.
    event->ignore();
}

void PortableListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!selectionModel() || selectionModel()->selectedIndexes().isEmpty())
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Remove"));
    // exec returns null when the menu is dismissed, so only a chosen "Remove" is reported.
    if (menu.exec(event->globalPos()) == remove)
        emit deleteActionTriggered();
}

QSize PathListviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(size.height() * 2);
    return size;
}
