/*
 * Gives QML names to the role numbers that EditAttachmentsModel::data switches on.
 */
#include "items/models/AttachmentRoles.h"

#include <Qt>

QHash<int, QByteArray> attachmentRoleNames()
{
    return {{Qt::UserRole + 1, "title"},
            {Qt::UserRole + 2, "size"},
            {Qt::UserRole + 3, "time"},
            {Qt::UserRole + 4, "uuid"}};
}
