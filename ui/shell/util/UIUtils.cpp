/*
 * A set of free functions that turn raw values into what the interface shows or needs: time and
 * host texts, image addresses, file operations, smaller attachments and opened links. Most public
 * functions are thin. The two relative time texts share relativeTime, the two host functions share
 * hostText, and the icon functions share the two address builders, so a change in one of these
 * helpers affects several callers.
 */
#include "shell/util/UIUtils.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"
#include "shell/style/KelvraStyle.h"
#include "utils/PublicSuffix.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

namespace {

// 5 × 1024 × 1024 bytes, compared with the size of the encoded JPEG.
constexpr qint64 kAttachmentImageLimit = 5242880;

QString tr(const char* text) { return QCoreApplication::translate("UtilsUI", text); }

// A time of 0 means none and gives an empty text; a negative now stands for the current clock, and
// any other value fixes it. A difference of 150 seconds gives "2 minutes ago".
QString relativeTime(quint32 time, qint64 now, QLocale::FormatType format)
{
    if (time == 0)
        return {};
    if (now < 0)
        now = QDateTime::currentSecsSinceEpoch();
    // The subtraction is signed, so a time slightly in the future gives a negative difference and
    // reads as "A few seconds ago" instead of wrapping round.
    const qint64 seconds = now - static_cast<qint64>(time);
    if (seconds < 60)
        return tr("A few seconds ago");
    if (seconds < 120)
        return tr("1 minute ago");
    if (seconds < 3600)
        return tr("%1 minutes ago").arg(seconds / 60);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(time);
    const QLocale locale = QLocale::system();
    // The local calendar day decides, not the elapsed hours: 23:00 seen at 01:00 is two hours old
    // but is shown with its date.
    if (when.date() == QDateTime::fromSecsSinceEpoch(now).date())
        return tr("Today at %1").arg(locale.toString(when.time(), QLocale::ShortFormat));
    return locale.toString(when, format);
}

// With a port wanted, returns the full host and any port given. Otherwise it reduces the host to
// the public suffix and the one label before it, falling back to the full host where that cannot
// be done.
QString hostText(const QString& text, bool withPort, QUrl::ComponentFormattingOption form, bool requireValid)
{
    // Without a scheme, "example.com/a" would be parsed as a path and have no host.
    const QString full = text.contains("://") ? text : "https://" + text;
    const QUrl url(full, QUrl::TolerantMode);
    if (url.isEmpty() || (requireValid && !url.isValid()))
        return {};
    const QString host = url.host(form);
    if (withPort)
        return url.port() >= 1 ? host + ":" + QString::number(url.port()) : host;
    // The suffix is looked up in the lower-case ASCII form, whichever form the caller wants back.
    const QString aceHost = url.host(QUrl::FullyEncoded).toLower();
    const QString tld = QString::fromStdString(Kelvra::longestPublicSuffix(aceHost.toStdString()));
    if (tld.isEmpty())
        return host;
    const int cut = aceHost.lastIndexOf(tld);
    // A host that is itself a public suffix ("co.uk") is its own domain.
    if (cut < 0)
        return host;
    QString rest = aceHost.left(cut);
    if (rest.contains('.'))
        rest = rest.mid(rest.lastIndexOf('.') + 1);
    const QString domain = rest + tld;
    if (domain == tld)
        return host;
    return form == QUrl::FullyEncoded ? domain : QUrl::fromAce(domain.toLatin1());
}

QString customIconUrl(const QString& uuid, const QString& vaultUuid)
{
    return QString("image://customicon/%1%2_%3").arg("customuuid_", uuid, vaultUuid);
}

QString builtInIconUrl(const QVariantMap& icon)
{
    // The file name sits one map deeper, under "image"; if either level is missing, the name is
    // empty and the address ends in "asset_".
    return QString("image://customicon/%1%2").arg("asset_", icon.value("image").toMap().value("file").toString());
}

} // namespace

QString cloudDisplayName(int remoteType)
{
    switch (remoteType) {
    case 2:
        return "Dropbox";
    case 3:
        return "iCloud";
    case 4:
        return "Google Drive";
    case 5:
        return "OneDrive";
    case 6:
        return "Box";
    case 8:
        return "Folder";
    case 9:
        return "Webdav";
    case 11:
        return "iCloud Drive";
    case 12:
        // Types 5 and 12 look the same to the user; cloudTypeName keeps them apart as "onedrive"
        // and "onedrive_business".
        return "OneDrive";
    case 13:
        return "Nextcloud";
    default:
        return "Cloud";
    }
}

// Handles the same numbers as cloudDisplayName, so a new type has to be added to both; numbers
// without a case become the generic "cloud".
QString cloudTypeName(int remoteType)
{
    switch (remoteType) {
    case 2:
        return "dropbox";
    case 3:
        return "icloud";
    case 4:
        return "googledrive";
    case 5:
        return "onedrive";
    case 6:
        return "box";
    case 8:
        return "folder";
    case 9:
        return "webdav";
    case 11:
        return "icloud_drive";
    case 12:
        return "onedrive_business";
    case 13:
        return "nextcloud";
    default:
        return "cloud";
    }
}

QString timeAgoText(quint32 time, qint64 now) { return relativeTime(time, now, QLocale::LongFormat); }

QString shortTimeAgoText(quint32 time, qint64 now) { return relativeTime(time, now, QLocale::ShortFormat); }

QString longDateText(quint32 time)
{
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(time), QLocale::LongFormat);
}

QString monthYearText(quint32 time)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(time).date();
    const QLocale locale = QLocale::system();
    return QString("%1 %2").arg(locale.toString(date, "MMM"), locale.toString(date, "yyyy"));
}

QString hostFromUrlText(const QString& url, bool withPort)
{
    // Gives the ASCII form and accepts addresses that Qt considers invalid, whereas
    // displayHostFromUrlText gives the readable Unicode form and returns an empty text for those.
    return hostText(url, withPort, QUrl::FullyEncoded, false);
}

QString displayHostFromUrlText(const QString& url, bool withPort)
{
    return hostText(url, withPort, QUrl::FullyDecoded, true);
}

QString faviconImageUrl(const QString& domain)
{
    if (domain.isEmpty())
        return {};
    // The site-icon provider draws the tile for the theme named last.
    return QString("image://favicon/%1/%2").arg(domain, KelvraStyle::currentTheme());
}

QString iconImageUrl(const QVariantMap& icon, const QString& vaultUuid)
{
    const QString uuid = icon.value("uuid").toString();
    // The type is not consulted here: any uuid means a custom icon.
    return uuid.isEmpty() ? builtInIconUrl(icon) : customIconUrl(uuid, vaultUuid);
}

QString iconImageUrlForType(const QVariantMap& icon, const QString& vaultUuid)
{
    const int type = icon.value("type").toInt();
    const QString uuid = icon.value("uuid").toString();
    // Type 1 is built in even if a uuid is present. Type 2 is custom even without one, and other
    // types, a missing one included, need a uuid or give an empty address.
    if (type == 1)
        return builtInIconUrl(icon);
    if (type == 2 || !uuid.isEmpty())
        return customIconUrl(uuid, vaultUuid);
    return {};
}

bool isExistingFile(const QString& path)
{
    const QFileInfo info(normalizedFilePath(QDir::cleanPath(path)));
    return info.exists() && info.isFile();
}

bool renameFileIfExists(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite, so an existing target makes this return false.
    return isExistingFile(from) && QFile::rename(from, to);
}

bool removeFolderRecursively(const QString& path)
{
    QDir dir(path);
    // A folder that does not exist counts as removed.
    return !dir.exists() || dir.removeRecursively();
}

QString firstFileInFolder(const QString& folder)
{
    // The iterator does not sort or enter subfolders, so "first" is whichever file the system
    // lists first.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    return it.hasNext() ? it.next() : QString();
}

QString fileDigestHex(const QString& path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    // An empty result marks a file that could not be opened; an empty file still has a digest.
    // InstallUpdateDialog::install depends on this difference.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(algorithm);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QString crashDumpFolder()
{
    // "Crashes" is appended directly, so the data path has to end in a separator.
    const QString folder = QDir::fromNativeSeparators(PortableSettings::instance()->localDataPath()) + "Crashes";
    QDir().mkpath(folder);
    return folder + "/";
}

QString generateUuid(const CommandProcessorUI& bridge)
{
    const QJsonObject reply =
        bridge.sendCommand({{"type", "utils"}, {"action", "generate_uuid"}, {"data", QJsonObject()}});
    return reply.value("uuid").toString();
}

QVariantList mapKeysOfList(const QVariantList& list)
{
    QVariantList keys;
    // Keys keep the list's order and are sorted within one map. Duplicates stay: a map with b and
    // a, followed by one with a, gives a, b, a.
    for (const QVariant& element : list) {
        for (const QString& key : element.toMap().keys())
            keys.append(key);
    }
    return keys;
}

QVariantMap languageTable()
{
    QFile file(":/resources/language.json");
    // The table is read from the program's resources; a missing or malformed one gives an empty
    // map.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

QByteArray compressImageForAttachment(const QByteArray& bytes)
{
    QImage image = QImage::fromData(bytes);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Bytes that cannot be decoded as an image or encoded as JPEG are returned unchanged. Anything
    // else comes back as JPEG, even a small PNG.
    if (image.isNull() || !image.save(&buffer, "JPEG"))
        return bytes;
    if (jpeg.size() < kAttachmentImageLimit)
        return jpeg;
    // Images are only ever made smaller, with their proportions kept: 3000 × 1500 becomes 1024 ×
    // 512.
    if (image.width() > 1024 || image.height() > 1024)
        image = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Quality falls from 90 to 10 in at most 17 attempts, and the first result within the limit is
    // kept. If none fits, the one at quality 10 is returned.
    for (int quality = 90; quality >= 10; quality -= 5) {
        // The buffer writes into jpeg, so it is closed before the array is cleared and reopened to
        // write from the start.
        buffer.close();
        jpeg.clear();
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        if (jpeg.size() <= kAttachmentImageLimit)
            break;
    }
    return jpeg;
}

bool openExternalUrl(const QString& url)
{
    // The text is cut at the first null character, so the scheme check and the opened address see
    // the same text.
    const QString text = url.left(url.indexOf(QChar(0)) >= 0 ? url.indexOf(QChar(0)) : url.size());
    const QUrl parsed(text, QUrl::TolerantMode);
    static const QStringList allowed = {"http", "https", "mailto"};
    // A text without a scheme, such as "example.com", is refused, as are file paths and other
    // programs' schemes.
    if (!allowed.contains(parsed.scheme().toLower()))
        return false;
    return QDesktopServices::openUrl(parsed);
}

// The unlock sounds are not played in this edition.
void playLoginSound(bool) {}
