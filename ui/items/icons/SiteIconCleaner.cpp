/*
 * Deletes the favicon folder itself with its contents, then clears the provider's waiting
 * requests; without an engine only the folder goes.
 */
#include "items/icons/SiteIconCleaner.h"

#include "items/icons/AsyncImageProvider.h"

#include <QDir>
#include <QQmlEngine>

void clearSiteIcons(const QString& faviconFolder, QQmlEngine* engine)
{
    QDir(faviconFolder).removeRecursively();
    if (!engine)
        return;
    if (auto* provider = dynamic_cast<AsyncImageProvider*>(engine->imageProvider(QStringLiteral("favicon"))))
        provider->clearPendingRequests();
}
