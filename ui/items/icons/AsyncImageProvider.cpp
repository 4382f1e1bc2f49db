#include "items/icons/AsyncImageProvider.h"

#include "items/icons/AsyncImageResponse.h"

AsyncImageProvider::AsyncImageProvider(const QString& faviconFolder) : faviconFolder_(faviconFolder) {}

AsyncImageProvider::~AsyncImageProvider()
{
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
