/*
 * Hands each requested site icon to a response object that does its work on the provider's own
 * thread pool.
 */
#include "items/icons/AsyncImageProvider.h"

#include "items/icons/AsyncImageResponse.h"
#include "items/icons/SiteIconCache.h"

AsyncImageProvider::AsyncImageProvider(const QString& faviconFolder) : faviconFolder_(faviconFolder)
{
    SiteIconCache::migrate(faviconFolder_);
}

AsyncImageProvider::~AsyncImageProvider()
{
    // Dropping queued requests first leaves only the running ones to wait for.
    clearPendingRequests();
    pool_.waitForDone();
}

QQuickImageResponse* AsyncImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new AsyncImageResponse(id, requestedSize, faviconFolder_);
    pool_.start(response, 0);
    return response;
}

void AsyncImageProvider::clearPendingRequests() { pool_.clear(); }
