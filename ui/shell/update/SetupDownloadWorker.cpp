/*
 * Fetches two files one after the other, blocking the thread that runs process(), and reports the
 * outcome by signals. The second file is requested only if the first arrived. Cancelling works
 * through a shared atomic switch that the progress callback reads during the transfer.
 */
#include "shell/update/SetupDownloadWorker.h"

#include "utils/FileDownload.h"

#include <cstdio>

namespace {

// The result code curl gives when a progress callback returns non-zero, as the one in fetch does
// on cancel.
constexpr int kAbortedByCallback = 42;

} // namespace

SetupDownloadWorker::SetupDownloadWorker(const QString& downloadUrl, const QString& setupPath, QObject* parent)
    : QObject(parent), downloadUrl_(downloadUrl), setupPath_(setupPath)
{
}

void SetupDownloadWorker::process()
{
    bool aborted = false;
    QString error = fetch(downloadUrl_, setupPath_, true, aborted);
    // The signature reports no progress, so the bar does not run from 0 to 100 a second time.
    if (error.isEmpty() && !aborted)
        error = fetch(downloadUrl_ + ".sig", setupPath_ + ".sig", false, aborted);
    // A cancelled download answers nothing: its dialog is gone.
    if (!aborted && !error.isEmpty())
        emit errorOccured(error);
    else if (!aborted)
        emit downloaded();
    emit finished();
}

QString SetupDownloadWorker::fetch(const QString& url, const QString& path, bool reportProgress, bool& aborted)
{
    Kelvra::DownloadRequest request;
    request.url = url.toStdString();
    request.path = path.toStdString();
    request.showProgress = true;
    request.progressCallback = [this, reportProgress](void*, double total, double now, double, double) {
        if (cancelled_->load())
            return 1;
        // The total is 0 while the size is unknown, and the test avoids dividing by it. With 50 of
        // 200 bytes the percentage is 25; lastPercent_ starts at -1, so 0 is reported too.
        if (reportProgress && total > 0) {
            // Only a changed percentage is reported, so reports do not slow the transfer.
            const int percent = static_cast<int>(now / total * 100);
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                emit progress(percent);
            }
        }
        return 0;
    };
    const Kelvra::DownloadResult result = Kelvra::downloadToFile(request);
    const char* text = result.message.c_str();
    switch (result.code) {
    case 0:
        return {};
    case 5:
    case 6:
    case 7:
        std::fprintf(stderr, "Request failed: %s\n", text);
        return tr("No Internet Connection");
    case 28:
        std::fprintf(stderr, "Operation Timeout :%s\n", text);
        return tr("No Internet Connection");
    // Unlike the other failures, this one shows the transfer's own message to the user.
    case 35:
        return QString::fromStdString(result.message);
    case kAbortedByCallback:
        aborted = true;
        return {};
    default:
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", text);
        return tr("No Internet Connection");
    }
}
