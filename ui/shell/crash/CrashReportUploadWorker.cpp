/*
 * Posts one crash report as a multipart form with libcurl, on a thread of its own. run() reads the
 * two text files, sets up the handle, picks a proxy, builds the form and performs the transfer,
 * blocking until it ends. Each path through run() emits exactly one signal: errorOccured with -1,
 * a curl code or an HTTP status, or uploaded. Cancelling works through a shared atomic flag that
 * libcurl's progress callback polls during the transfer.
 */
#include "shell/crash/CrashReportUploadWorker.h"

#include "shell/device/DesktopUtils.h"
#include "shell/version/VersionInfo.h"
#include "utils/CurlHandle.h"
#include "utils/ProxySelection.h"

#include <QFile>
#include <QSysInfo>

#include <cstdio>
#include <memory>

namespace {

struct MimeDeleter {
    // Lets a unique_ptr free the form on each way out of run().
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Claims every byte as handled; a smaller return value would make libcurl abort with a write
// error.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl asks at least once a second, also while it waits for the peer.
int abortWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Any value but 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which run()
    // then reports like other curl errors.
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

void addText(curl_mime* form, const char* name, const QByteArray& value)
{
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    // libcurl copies the bytes here, so `value` may be a temporary. The explicit size keeps zero
    // bytes in the data.
    curl_mime_data(part, value.constData(), static_cast<size_t>(value.size()));
}

} // namespace

CrashReportUploadWorker::CrashReportUploadWorker(const QString& dumpPath, const QString& logFilePath,
                                                 const QString& descriptionFilePath, const QJsonObject& proxySettings,
                                                 const QString& uploadUrl, QObject* parent)
    : QThread(parent), dumpPath_(dumpPath), logFilePath_(logFilePath), descriptionFilePath_(descriptionFilePath),
      proxySettings_(proxySettings), uploadUrl_(uploadUrl)
{
}

void CrashReportUploadWorker::run()
{
    const QByteArray log = readWhole(logFilePath_);
    const QByteArray description = readWhole(descriptionFilePath_);
    Kelvra::CurlEasyHandle easy = Kelvra::makeCurlEasyHandle();
    if (!easy) {
        emit errorOccured(-1, "Memory no");
        return;
    }
    CURL* handle = easy.get();
    const QByteArray url = uploadUrl_.toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    Kelvra::restrictProtocols(handle);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a write callback libcurl would print the server's reply on standard output.
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    // Limits the whole transfer, including the connecting that the line above limits to 20
    // seconds.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds_);
    // Keeps libcurl from using signals for timeouts, which are process-wide and unsuitable on a
    // worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The progress callback is called only when this is 0, so cancelling depends on it.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abortWhenCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled_);

    // A manual proxy typed into the dialog goes first; otherwise the program's own network
    // settings choose, as for every other transfer.
    const QByteArray proxy = proxySettings_.value("proxy_address").toString().toUtf8();
    const QByteArray credentials =
        (proxySettings_.value("proxy_username").toString() + ":" + proxySettings_.value("proxy_password").toString())
            .toUtf8();
    // Both conditions are needed: with the type set to 2 but no address, the program's own
    // settings still apply.
    if (proxySettings_.value("proxy_type").toInt() == 2 && !proxy.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy.constData());
        if (!proxySettings_.value("proxy_username").toString().isEmpty() &&
            !proxySettings_.value("proxy_password").toString().isEmpty())
            curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, credentials.constData());
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    } else {
        // An exception leaving a thread's run() would end the process, so it is turned into an
        // error signal.
        try {
            Kelvra::applyProxySettings(handle, url.toStdString(), false);
        } catch (const std::exception& error) {
            emit errorOccured(-1, QString::fromUtf8(error.what()));
            return;
        }
    }
    const QByteArray caPath = QFile::encodeName(caCertificatePath());
    // With no path given, libcurl keeps its built-in certificate location.
    if (!caPath.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.constData());

    // Declared after `easy`, so it is freed before the handle, and it stays alive for the whole
    // transfer, which reads from it.
    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(handle));
    const QByteArray dumpFile = QFile::encodeName(dumpPath_);
    curl_mimepart* dump = curl_mime_addpart(form.get());
    curl_mime_name(dump, "upload_file_minidump");
    // Only the path is stored; the dump is read while sending, so the file must exist until the
    // transfer ends.
    curl_mime_filedata(dump, dumpFile.constData());
    addText(form.get(), "logfile", log);
    addText(form.get(), "description", description);
    if (!description.isEmpty())
        addText(form.get(), "sentry[tags][has_description]", "true");
    addText(form.get(), "sentry[tags][version]", VersionInfo::applicationVersion().toUtf8());
    addText(form.get(), "sentry[tags][build_number]", VersionInfo::buildNumber().toUtf8());
    addText(form.get(), "sentry[tags][app_identifier]", VersionInfo::applicationIdentifier(false).toUtf8());
    addText(form.get(), "sentry[tags][os_name]", QSysInfo::prettyProductName().toUtf8());
    addText(form.get(), "sentry[tags][os_version]", QSysInfo::productVersion().toUtf8());
    // Attaches the finished form and makes the request a multipart POST.
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());

    const CURLcode rc = curl_easy_perform(handle);
    if (rc != CURLE_OK) {
        std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(rc));
        emit errorOccured(static_cast<int>(rc), QString::fromUtf8(curl_easy_strerror(rc)));
        return;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for any completed HTTP exchange, so the status is checked
    // separately: 200 and 299 pass, 302 and 404 are errors.
    if (status < 200 || status >= 300) {
        emit errorOccured(static_cast<int>(status), QString("HTTP status %1").arg(status));
        return;
    }
    emit uploaded();
}
