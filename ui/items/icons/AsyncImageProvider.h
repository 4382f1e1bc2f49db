#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>
#include <QThreadPool>

// The "favicon" image provider: site icons, fetched on its own threads.
class AsyncImageProvider : public QQuickAsyncImageProvider {
public:
    explicit AsyncImageProvider(const QString& faviconFolder);
    ~AsyncImageProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
    // Drops the requests that have not started (site icons were switched off).
    void clearPendingRequests();

private:
    QString faviconFolder_;
    QThreadPool pool_;
};
