/*
 * Tests how site icons are fetched, cached, tiled and cleared, how custom and font icons are
 * drawn, and how the icon catalogue is searched. Site icon tests start a local server, give
 * AsyncImageProvider an address ending in a theme name, wait for the response, then check pixels,
 * cache folder contents and the server's own records. The core is replaced by FakeBridge, so
 * replies and events are prepared before the code under test asks for them. One temporary
 * directory is shared by the whole run, which is why tests take differently named subfolders in
 * it. Plain fill colours identify the source of a picture: a pixel tells whether the icon, a
 * fallback or the bare tile was drawn.
 */
#include "items/icons/AsyncImageProvider.h"
#include "items/icons/AsyncImageResponse.h"
#include "items/icons/CustomIconProvider.h"
#include "items/icons/FaviconHandler.h"
#include "items/icons/FontIconProvider.h"
#include "items/icons/IconModel.h"
#include "items/icons/SiteIconCache.h"
#include "items/icons/SiteIconCleaner.h"

#include "CoreFavicon.h"
#include "CoreRefusal.h"
#include "FakeBridge.h"
#include "IconService.h"

#include "utils/ZipArchive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// A 32 by 32 red picture with a transparent square in its middle.
QImage siteIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0));
    // The hole covers 12 to 19 in both directions, so (16,16) shows whatever lies behind the icon
    // while (4,16) is still red. The pixel checks on 32 by 32 tiles depend on these positions.
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x)
            image.setPixelColor(x, y, Qt::transparent);
    return image;
}

// Encodes in memory through a QBuffer that writes straight into the byte array; the buffer has to
// be open for writing before the image is saved to it.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Creates missing parent folders first, because QImage::save does not. The format is named
// explicitly since cache files such as "old.example.com" have no extension from which Qt could
// choose one.
bool writePng(const QString& path, const QImage& image)
{
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "PNG");
}

// The default side of 40 equals the size CustomIconProvider is expected to return when none is
// requested.
QImage solid(const QColor& colour, int side = 40)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The site-icon relay, the three image providers and the built-in icon catalogue.
class ItemIconsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Runs one asynchronous request to its end and returns its picture, owning both the response
    // and the texture factory meanwhile. A null image means the request finished without a
    // picture, so a timeout must not return null: tests that expect null would then pass on a
    // request that hangs.
    QImage requestSiteIcon(AsyncImageProvider& provider, const QString& id, const QSize& size)
    {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // wait() reports only a signal that arrives during the call. The spy's own list is checked
        // as well, so that a signal recorded just before the wait counts as finished.
        if (!finished.wait(10000) && finished.isEmpty())
            return QImage(1, 1, QImage::Format_Mono); // never finished: a marker no test expects
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return texture ? texture->image() : QImage();
    }

private slots:
    void initTestCase()
    {
        // Proxy settings inherited from the environment could send requests for the local test
        // servers elsewhere, so they are dropped before the first test runs.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
    }

    void handlerRelaysOnlyTheQueryOutcomes()
    {
        FakeBridge fake;
        FaviconHandler handler(&fake.bridge, &fake.events);
        QSignalSpy finished(&handler, &FaviconHandler::faviconFinished);
        QSignalSpy failed(&handler, &FaviconHandler::faviconErrorOccured);
        QSignalSpy progress(&handler, &FaviconHandler::faviconProgress);
        const QJsonObject done =
            CoreFavicon::allLooked({{"reason", 7}, {"domain", "example.com"}, {"uuid", "i1"}, {"vault_uuid", "v1"}});
        const QJsonObject refused = CoreFavicon::allLooked({{"reason", 7}, {"error_code", -1}, {"error_type", 1}});
        // Of the four events injected here, only the last two may come through: one as finished,
        // one as failed. The single download must not show up as progress, and the
        // favicon_finished event marked "master" must not raise the finished count to two.
        fake.inject("favicon_single_downloaded", "icon", CoreFavicon::singleDownloaded({}), "v1");
        fake.inject("favicon_finished", "master", {{"reason", 7}}, "all");
        fake.inject("favicon_finished", "icon", done, "all");
        fake.inject("favicon_download_fail", "icon", refused, "all");
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toJsonObject(), done);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toJsonObject(), refused);
        QCOMPARE(progress.count(), 0);
    }

    void handlerAsksForRetries()
    {
        FakeBridge fake;
        fake.core->reply("icon/get_last_status_favicon", QJsonObject{{"success", true}});
        fake.core->reply("icon/retry_all_favicons", QJsonObject{{"success", true}});
        FaviconHandler handler(&fake.bridge, &fake.events);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro argument at the comma inside them.
        QCOMPARE(handler.getFavIconStatus(), (QJsonObject{{"success", true}}));
        QCOMPARE(handler.retryFavicons(), (QJsonObject{{"success", true}}));
        // Both requests concern all vaults at once, so each must be sent exactly once, with no
        // vault_uuid key and nothing in its data.
        for (const char* key : {"icon/get_last_status_favicon", "icon/retry_all_favicons"}) {
            const auto sent = fake.core->commands(key);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().command.value("data").toObject(), QJsonObject());
            QVERIFY(!sent.first().command.contains("vault_uuid"));
        }
    }

    void siteIconIsDownloadedOnceAndTiledInTheTheme()
    {
        IconService service(dir.filePath("served"));
        QVERIFY(service.port() > 0);
        // The trailing slash matters: cache paths are formed by appending the file name directly
        // to this string, as the fileFor comparison below shows.
        const QString favFolder = dir.filePath("fav") + "/";
        QDir().mkpath(favFolder);
        QVERIFY(writePng(service.folder() + "/icons/www.example.com/favicon.png", siteIcon()));
        AsyncImageProvider provider(favFolder);
        const QString address = service.url("/icons/www.example.com/favicon.png");

        const QImage dark = requestSiteIcon(provider, address + "/dark", QSize(32, 32));
        QCOMPARE(dark.size(), QSize(32, 32));
        // Named by the hash of the site, never by the site itself.
        const QString hashed = QCryptographicHash::hash("www.example.com", QCryptographicHash::Sha256).toHex();
        // Listing hidden files too means that a leftover from the download would make the list
        // longer than the single hashed name.
        QCOMPARE(QDir(favFolder).entryList(QDir::Files | QDir::Hidden), QStringList{hashed});
        QCOMPARE(SiteIconCache::fileFor(address, favFolder), favFolder + hashed);
        // The cache holds the downloaded bytes unchanged. Tile colour and rounded corners are
        // applied when painting, which is why one file can serve both themes.
        QFile cached(favFolder + hashed);
        QFile original(service.folder() + "/icons/www.example.com/favicon.png");
        QVERIFY(cached.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(cached.readAll(), original.readAll());
        // Three samples cover the three layers: the rounded corner is transparent, the icon's hole
        // shows the dark tile colour, and the icon's own red is left as it was.
        QCOMPARE(dark.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(dark.pixelColor(16, 16).rgb(), QColor(113, 113, 113).rgb());
        QCOMPARE(dark.pixelColor(4, 16).rgb(), QColor(255, 0, 0).rgb());

        // The light theme reuses the cached file: the server no longer has it.
        QVERIFY(QFile::remove(original.fileName()));
        const QImage light = requestSiteIcon(provider, address + "/light", QSize(32, 32));
        QCOMPARE(light.pixelColor(16, 16).rgb(), QColor(216, 216, 216).rgb());
        // The total after both themes is still one, so the second request did not even try the
        // server.
        QCOMPARE(service.records("gets").size(), 1);
    }

    void anEmptyCacheFileIsFetchedAgain()
    {
        IconService service(dir.filePath("served2"));
        QVERIFY(service.port() > 0);
        const QString favFolder = dir.filePath("fav2") + "/";
        QDir().mkpath(favFolder);
        QVERIFY(writePng(service.folder() + "/i/b.example.org/icon.png", siteIcon()));
        AsyncImageProvider provider(favFolder);
        const QString present = service.url("/i/b.example.org/icon.png");
        const QString absent = service.url("/i/c.example.org/icon.png");
        // Opening for writing creates a file of zero bytes, and the QFile closes it at the end of
        // each pass, before the provider looks at it.
        for (const QString& address : {present, absent}) {
            QFile empty(SiteIconCache::fileFor(address, favFolder));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        const QImage fetched = requestSiteIcon(provider, present + "/light", QSize(32, 32));
        QCOMPARE(fetched.pixelColor(4, 16).rgb(), QColor(255, 0, 0).rgb());
        QVERIFY(QFileInfo(SiteIconCache::fileFor(present, favFolder)).size() > 0);

        // Nothing to fetch: the tile alone, and the empty file is gone.
        const QImage missing = requestSiteIcon(provider, absent + "/light", QSize(32, 32));
        // An icon the server does not have still gives a tile of full size. This differs from
        // plain http addresses and oversized transfers, for which the tests below expect a null
        // image.
        QCOMPARE(missing.size(), QSize(32, 32));
        QCOMPARE(missing.pixelColor(16, 16).rgb(), QColor(216, 216, 216).rgb());
        QVERIFY(!QFile::exists(SiteIconCache::fileFor(absent, favFolder)));
    }

    // A site icon address in plain http is never fetched, nor is one an https address redirects to.
    void siteIconsComeOverHttpsOnly_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::newRow("plain http") << false;
        QTest::newRow("https redirected to http") << true;
    }
    void siteIconsComeOverHttpsOnly()
    {
        QFETCH(bool, redirected);
        // The flag turns into 0 or 1 in the folder name, so the two rows share neither server
        // files nor cache.
        IconService service(dir.filePath(QString("served-http-%1").arg(redirected)));
        QVERIFY(service.port() > 0);
        QTcpServer plain;
        // With no port given the system picks a free one, which serverPort() then reports for the
        // address.
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            // One newConnection signal can stand for several pending connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket* socket = plain.nextPendingConnection()) {
                ++connections;
                // The plain server would deliver a valid icon if asked, so an empty result can
                // only come from the client declining. No length is sent: in HTTP/1.0 closing the
                // connection ends the body, and disconnectFromHost first writes out what is still
                // queued.
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n");
                socket->write(pngBytes(siteIcon()));
                socket->disconnectFromHost();
            }
        });
        const QString http = QString("http://127.0.0.1:%1/i/h.example.org/icon.png").arg(plain.serverPort());
        const QString address = redirected ? service.url("/redirect?to=" + http) : http;
        const QString favFolder = dir.filePath(QString("fav-http-%1").arg(redirected)) + "/";
        QDir().mkpath(favFolder);
        AsyncImageProvider provider(favFolder);
        const QImage tile = requestSiteIcon(provider, address + "/dark", QSize(32, 32));
        QVERIFY(tile.isNull());
        // Keeps the event loop turning a little longer, so that a connection arriving after the
        // response has finished is still counted.
        QTest::qWait(200);
        QCOMPARE(connections, 0);
        // The redirecting row must reach the https service once, which shows that the refusal
        // happens at the redirect and not before it.
        QCOMPARE(service.records("gets").size(), redirected ? 1 : 0);
        QVERIFY(QDir(favFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A transfer bigger than an icon is cut off as soon as it shows: by its announced length, or
    // once more than the limit has arrived. The server holds the connection open, so only the
    // client ending the transfer lets the request finish.
    void oversizedIconsAreCutOff_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no length") << "/unannounced/big.example.org/icon.png";
        QTest::newRow("announced length") << "/announced/big.example.org/icon.png";
    }
    void oversizedIconsAreCutOff()
    {
        QFETCH(QString, path);
        // Section 0 is the empty text before the leading slash, so section 1 of
        // "/announced/big.example.org/icon.png" is "announced". It gives each row its own folders.
        IconService service(dir.filePath("served-big" + path.section('/', 1, 1)));
        QVERIFY(service.port() > 0);
        const QString favFolder = dir.filePath("fav-big" + path.section('/', 1, 1)) + "/";
        QDir().mkpath(favFolder);
        AsyncImageProvider provider(favFolder);
        QVERIFY(requestSiteIcon(provider, service.url(path) + "/dark", QSize(32, 32)).isNull());
        // The service notes a transfer once it is over, which may be after the client's response
        // has finished, so the record is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(service.records("transfers").size(), 1, 10000);
        QVERIFY(service.records("transfers").at(0).toObject().value("closed_by_client").toBool());
        QVERIFY(QDir(favFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Icons cached under the sites' own names are renamed to their hashed names when the provider
    // starts, and serve as before; empty ones and ones whose hashed twin exists are removed.
    void oldCacheFilesAreRenamedToTheirHash()
    {
        const QString favFolder = dir.filePath("fav-old") + "/";
        QVERIFY(writePng(favFolder + "old.example.com", siteIcon()));
        // The same site is stored twice, blue under its plain name and green under its hashed
        // name. The colour left at the end tells which of the two survived.
        QVERIFY(writePng(favFolder + "twin.example.com", solid(Qt::blue)));
        const QString twin = SiteIconCache::fileFor("https://x/twin.example.com/i.png", favFolder);
        QVERIFY(writePng(twin, solid(Qt::green)));
        QFile empty(favFolder + "empty.example.com");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // A site whose name holds ".part-" is renamed like any other; a download in progress is left alone.
        QVERIFY(writePng(favFolder + "www.part-time.com", solid(Qt::blue)));
        const QString partial = QFileInfo(twin).fileName() + ".part-Ab12Cd";
        QVERIFY(writePng(favFolder + partial, solid(Qt::blue)));

        // Renaming happens inside the constructor, so the folder can be checked right after it
        // without waiting.
        AsyncImageProvider provider(favFolder);
        const QString old = SiteIconCache::fileFor("https://x/old.example.com/i.png", favFolder);
        const QString partTime = SiteIconCache::fileFor("https://x/www.part-time.com/i.png", favFolder);
        // Six files went in and four remain: the empty file and the blue twin are gone. The list
        // is sorted because hash order is unpredictable and the folder is listed by name.
        QStringList expected{QFileInfo(old).fileName(), QFileInfo(twin).fileName(), QFileInfo(partTime).fileName(),
                             partial};
        expected.sort();
        QCOMPARE(QDir(favFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // Green means that the existing hashed file was kept and not overwritten by the renamed
        // one.
        QCOMPARE(QImage(twin).pixelColor(20, 20).rgb(), QColor(Qt::green).rgb());
        // Nothing listens on port 1: the tile comes from the renamed file.
        const QImage tile =
            requestSiteIcon(provider, "https://127.0.0.1:1/i/old.example.com/i.png/dark", QSize(32, 32));
        QCOMPARE(tile.pixelColor(4, 16).rgb(), QColor(255, 0, 0).rgb());
    }

    // In the first row the segment in the site's place is "..", which as a file name would lead
    // out of the cache folder. The second has too few segments to hold a site, and the third has a
    // backslash in it.
    void addressesThatNameNoFileFinishEmpty_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot dot") << "http://127.0.0.1:1/../x.png/dark";
        QTest::newRow("too short") << "dark";
        QTest::newRow("backslash") << "http://127.0.0.1:1/a\\b/x.png/dark";
    }
    void addressesThatNameNoFileFinishEmpty()
    {
        QFETCH(QString, id);
        const QString favFolder = dir.filePath("fav3") + "/";
        QDir().mkpath(favFolder);
        AsyncImageProvider provider(favFolder);
        QVERIFY(requestSiteIcon(provider, id, QSize(32, 32)).isNull());
        // Subfolders are listed as well as files, since a bad name could create either. The rows
        // can share one folder because it has to stay empty in all of them.
        QVERIFY(QDir(favFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("x.png")));
    }

    // Switching site icons off removes the downloaded icons, and the requests still waiting for a
    // thread of the provider never reach the network.
    void switchingSiteIconsOffDropsTheWaitingRequests()
    {
        const QString favFolder = dir.filePath("fav4") + "/";
        QVERIFY(QDir().mkpath(favFolder));
        QFile cached(favFolder + "old.example.com");
        // The content need not be a picture; the file only has to exist so that its removal can be
        // seen.
        QVERIFY(cached.open(QIODevice::WriteOnly) && cached.write("png") == 3);
        cached.close();
        // A server that accepts and never answers keeps every started request busy.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                held.append(socket);
        });
        QQmlEngine engine;
        // The engine takes ownership of the provider when it is added, so the raw pointer is not
        // deleted here. It stays valid for direct requests as long as the engine keeps the
        // provider.
        auto* provider = new AsyncImageProvider(favFolder);
        engine.addImageProvider("favicon", provider);

        // A fresh pool reports the default thread limit, and the provider is expected to run that
        // many requests at once. With a limit of 8, 11 requests are made: 8 connect and 3 wait.
        const int running = QThreadPool().maxThreadCount();
        const int waiting = 3;
        int finished = 0;
        // Declared after the engine, so the responses are destroyed before the engine and the
        // provider it owns.
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        for (int i = 0; i < running + waiting; ++i) {
            const QString id =
                QString("https://127.0.0.1:%1/i/d%2.example.com/icon.png/dark").arg(server.serverPort()).arg(i);
            // A different site in each id keeps the requests from sharing a cache file.
            responses.emplace_back(provider->requestImageResponse(id, QSize(16, 16)));
            connect(responses.back().get(), &QQuickImageResponse::finished, this, [&finished] { ++finished; });
        }
        // Clearing must not begin until every thread is taken; otherwise a request meant to wait
        // could still be about to start.
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), running, 10000);

        clearSiteIcons(favFolder, &engine);
        QVERIFY(!QDir(favFolder).exists());
        // The started requests fail and end; no waiting one takes their threads.
        for (QTcpSocket* socket : held)
            socket->abort();
        QTRY_COMPARE_WITH_TIMEOUT(finished, running, 10000);
        // A negative cannot be awaited by a signal, so half a second is allowed for a waiting
        // request to connect on one of the freed threads.
        QTest::qWait(500);
        QCOMPARE(held.size(), running);
        // The dropped requests do not emit finished either: the count stays at the number that had
        // started.
        QCOMPARE(finished, running);

        // Without an engine, or with one that has no site-icon provider, only the folder goes.
        QVERIFY(QDir().mkpath(favFolder));
        QQmlEngine bare;
        clearSiteIcons(favFolder, &bare);
        QVERIFY(!QDir(favFolder).exists());
        QVERIFY(QDir().mkpath(favFolder));
        clearSiteIcons(favFolder, nullptr);
        QVERIFY(!QDir(favFolder).exists());
    }

    void tileCornersFollowTheHeight()
    {
        const QString file = dir.filePath("tile.png");
        QVERIFY(writePng(file, solid(Qt::blue, 64)));
        // Radius 5 for a height of 21: (1,1) lies outside the corner arc, (5,5) inside.
        const QImage tile = AsyncImageResponse::paintTile(file, QSize(30, 21), false);
        QCOMPARE(tile.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(tile.pixelColor(5, 5).alpha(), 255);
        // An invalid size gives a null image instead of a picture of some default size.
        QVERIFY(AsyncImageResponse::paintTile(file, QSize(), false).isNull());
    }

    void customIconsAreCutToTheirShape()
    {
        const QString icons = dir.filePath("icons") + "/";
        // This green picture is the default icon, drawn when a named asset does not exist.
        QVERIFY(writePng(icons + "item/misc/login.png", solid(QColor(0, 200, 0))));
        QVERIFY(writePng(dir.filePath("custom.png"), solid(QColor(0, 0, 255))));
        FakeBridge fake;
        fake.core->reply("icon/get_icon", QJsonObject{{"success", true}, {"path", dir.filePath("custom.png")}});
        CustomIconProvider provider(&fake.bridge, icons);
        struct Case {
            QString id;
            QColor centre;
            bool cornerClear;
        };
        // An id is a kind, an underscore, a name and optionally a shape after a semicolon. A
        // missing asset falls back to the green login icon, while a missing custom path gives the
        // grey tile. Shape names are case-sensitive: "round" clears the corner, whereas "Round"
        // leaves it opaque, just like an id without a shape.
        const QVector<Case> cases = {
            {"asset_misc/none;roundrect", QColor(0, 200, 0), true},
            {"customiconpath_" + dir.filePath("missing.png") + ";roundrect", QColor(216, 216, 216), true},
            {"customiconpath_" + dir.filePath("custom.png") + ";round", QColor(0, 0, 255), true},
            {"customiconpath_" + dir.filePath("custom.png") + ";Round", QColor(0, 0, 255), false},
            {"customuuid_icon1_vault1", QColor(0, 0, 255), false},
        };
        for (const Case& c : cases) {
            QSize size;
            const QImage image = provider.requestPixmap(c.id, &size, QSize()).toImage();
            // With no size requested the provider chooses 40 by 40 and reports it through the
            // pointer.
            QCOMPARE(size, QSize(40, 40));
            QCOMPARE(image.pixelColor(20, 20).rgb(), c.centre.rgb());
            QCOMPARE(image.pixelColor(0, 0).alpha() == 0, c.cornerClear);
        }
        const auto asked = fake.core->commands("icon/get_icon");
        // Only one of the five ids may lead to a question to the core. "customuuid_icon1_vault1"
        // is split at the underscores into the icon and the vault it belongs to.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().command.value("data").toObject(), (QJsonObject{{"icon_uuid", "icon1"}}));
        QCOMPARE(asked.first().command.value("vault_uuid").toString(), QString("vault1"));

        QJsonObject refusal = coreRefusal();
        // The refusal carries the path of a valid blue picture on purpose. Grey in the result
        // shows that the path is ignored when the core refuses.
        refusal.insert("path", dir.filePath("custom.png"));
        fake.core->reply("icon/get_icon", refusal);
        QSize size;
        const QImage refused = provider.requestPixmap("customuuid_icon2_vault1", &size, QSize(20, 10)).toImage();
        QCOMPARE(size, QSize(20, 10));
        QCOMPARE(refused.pixelColor(10, 5).rgb(), QColor(216, 216, 216).rgb());
    }

    // An icon name from item data that climbs out of the icon folder draws the default icon,
    // never the picture it points at.
    void assetNamesStayInTheIconFolder()
    {
        const QString icons = dir.filePath("confined") + "/";
        QVERIFY(writePng(icons + "item/misc/login.png", solid(QColor(0, 200, 0))));
        QVERIFY(writePng(icons + "item/web/shop.png", solid(QColor(0, 0, 255))));
        // The red picture really exists where the climbing names lead: item/../../outside under
        // the confined folder is outside.png in the folder above. An escape would therefore show
        // as red and not be mistaken for a missing file.
        QVERIFY(writePng(dir.filePath("outside.png"), solid(QColor(255, 0, 0))));
        FakeBridge fake;
        CustomIconProvider provider(&fake.bridge, icons);
        // The first case is the control: a name inside the folder still draws its own picture, so
        // green in the others is the fallback at work.
        const QVector<QPair<QString, QColor>> cases = {
            {"asset_web/shop", QColor(0, 0, 255)},
            {"asset_../../outside", QColor(0, 200, 0)},
            {"asset_web/../../../outside", QColor(0, 200, 0)},
            {"asset_/" + dir.filePath("outside"), QColor(0, 200, 0)},
        };
        for (const auto& c : cases) {
            QSize size;
            const QImage image = provider.requestPixmap(c.first, &size, QSize()).toImage();
            QVERIFY2(image.pixelColor(20, 20).rgb() == c.second.rgb(), qPrintable(c.first));
        }
    }

    void fontIconsAreRecoloured_data()
    {
        QTest::addColumn<QString>("svg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("white fill") << R"(<path fill="#FFFFFF"/>)"
                                    << R"(<path fill="#ff0000"/>)";
        // Black is replaced only when the picture has no white, so here it is kept, while in the
        // next row it takes the new colour.
        QTest::newRow("white before black") << R"(<a fill="#FFFFFF"/><b fill="#000000"/>)"
                                            << R"(<a fill="#ff0000"/><b fill="#000000"/>)";
        QTest::newRow("black alone") << R"(<b fill="#000000"/>)"
                                     << R"(<b fill="#ff0000"/>)";
        QTest::newRow("style and short white") << "<style>.a{fill:#ffffff}</style>"
                                               << R"(<style type="text/css">.a{fill:#ff0000fff}</style>)";
        QTest::newRow("grey") << R"(<p fill="#4d4d4d"/>)"
                              << R"(<p fill="#ff0000"/>)";
    }
    void fontIconsAreRecoloured()
    {
        QFETCH(QString, svg);
        QFETCH(QString, expected);
        // The colour is given by name and comes back in hex form, "red" as #ff0000.
        QCOMPARE(FontIconProvider::recolour(svg, "red"), expected);
    }

    void aMissingFontIconIsTransparent()
    {
        FontIconProvider provider;
        QSize size;
        const QImage image = provider.requestPixmap("no-such-icon;#ff0000", &size, QSize()).toImage();
        // A missing icon still reports the default size of 16 by 16, with nothing drawn in it.
        QCOMPARE(size, QSize(16, 16));
        QCOMPARE(image.pixelColor(8, 8).alpha(), 0);
    }

    void aFontIconIsDrawnInTheNamedColour()
    {
        FontIconProvider provider;
        QSize size;
        const QImage image = provider.requestPixmap("testicon;#ff0000", &size, QSize()).toImage();
        QCOMPARE(size, QSize(16, 16));
        QCOMPARE(image.pixelColor(8, 8).rgb(), QColor(255, 0, 0).rgb());
        const QImage large = provider.requestPixmap("testicon;blue", &size, QSize(32, 24)).toImage();
        QCOMPARE(size, QSize(32, 24));
        // The sample lies outside the default 16 by 16 area, so it proves that the drawing is
        // scaled to the requested size.
        QCOMPARE(large.pixelColor(30, 20).rgb(), QColor(0, 0, 255).rgb());
    }

    void theShippedCatalogueHasItsFolders()
    {
        IconModel model(KELVRA_RESOURCES_DIR "/cardicons.json");
        // The four folder counts add up to 371, the number of pictures the archive test expects; a
        // change to the catalogue has to be carried to both tests.
        QCOMPARE(model.getIconsFromFolder("web", "").size(), 277);
        QCOMPARE(model.getIconsFromFolder("misc", "").size(), 79);
        QCOMPARE(model.getIconsFromFolder("legacy", "").size(), 7);
        const QVariantList cards = model.getIconsFromFolder("cc", "");
        QCOMPARE(cards.size(), 8);
        const QVariantMap first = cards.first().toMap();
        QCOMPARE(first.value("path").toString(), QString("image://customicon/asset_cc/american_express"));
        QCOMPARE(first.value("icon_name").toString(), QString("american_express"));
        QCOMPARE(first.value("subpath").toString(), QString("cc/american_express"));
        QCOMPARE(first.value("uuid").toString(), QString(""));

        // The search ignores case. Other icons may match the same text, so the test looks for the
        // login row among the results and does not count them.
        const QVariantList login = model.getIconsFromFolder("misc", "LOGIN");
        QVERIFY(std::any_of(login.begin(), login.end(),
                            [](const QVariant& row) { return row.toMap().value("subpath") == "misc/login"; }));
        QCOMPARE(model.getIconsFromFolder("cc", "american").size(), 1);
        QVERIFY(model.getIconsFromFolder("nowhere", "").isEmpty());
    }

    // The program's icon archive, unpacked the way the core unpacks it, holds a picture for every
    // icon of the catalogue, and the "customicon" provider draws them.
    void everyCatalogueIconHasItsPicture()
    {
        const QString assets = dir.filePath("assets") + "/";
        QVERIFY(QDir().mkpath(assets));
        Kelvra::ZipArchive archive(KELVRA_ASSETS_ZIP);
        QVERIFY(archive.extractAll(assets.toStdString()));
        IconModel model(KELVRA_RESOURCES_DIR "/cardicons.json");
        int pictures = 0;
        for (const char* folder : {"web", "misc", "cc", "legacy"})
            for (const QVariant& row : model.getIconsFromFolder(folder, "")) {
                // The subpath from the catalogue is also the place of the picture below
                // icons/item. The provider adds "item/" itself, which is why it is given the
                // "icons/" folder further down.
                const QString file = assets + "icons/item/" + row.toMap().value("subpath").toString() + ".png";
                QVERIFY2(!QImage(file).isNull(), qPrintable(file));
                ++pictures;
            }
        // Guards against passing by accident: had the model returned no rows, the loop would have
        // checked nothing.
        QCOMPARE(pictures, 371);

        FakeBridge fake;
        CustomIconProvider provider(&fake.bridge, assets + "icons/");
        QSize size;
        const QImage visa = provider.requestPixmap("asset_cc/visa", &size, QSize()).toImage();
        // A missing picture would show as the grey tile, so an opaque pixel of another colour near
        // the corner means that the card itself was drawn.
        QVERIFY(visa.pixelColor(2, 2).alpha() == 255 && visa.pixelColor(2, 2) != QColor(216, 216, 216));
        // An icon the archive lacks is drawn as the default login icon.
        const QImage login = provider.requestPixmap("asset_misc/login", &size, QSize()).toImage();
        const QImage missing = provider.requestPixmap("asset_misc/no_such_icon", &size, QSize()).toImage();
        QCOMPARE(missing, login);
        QVERIFY(login != visa);
    }

    void catalogueFoldersArePrefixTests()
    {
        const QString path = dir.filePath("catalogue.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The folder name need not match the whole first segment: "misc" finds miscellaneous/a,
        // yet "web" must not find web2/b. The icon_name comes from the last part of the icon path,
        // giving "a" and not "Zed".
        file.write(R"([{"id":0,"icon":"miscellaneous/a","name":"Zed"},{"id":1,"icon":"web2/b","name":"B"},)"
                   R"({"id":2,"icon":"web/c.com","name":"Shop"}])");
        // The catalogue must still load with a zero byte and other data after the JSON. The byte
        // is built as a QByteArray because a C string would end at it.
        file.write(QByteArray(1, '\0') + "trailing bytes");
        // Closing flushes the text to disk before the model opens the same path.
        file.close();
        IconModel model(path);
        const QVariantList misc = model.getIconsFromFolder("misc", "");
        QCOMPARE(misc.size(), 1);
        QCOMPARE(misc.first().toMap().value("icon_name").toString(), QString("a"));
        QCOMPARE(model.getIconsFromFolder("web", "").size(), 1);
        // The search text is matched against the icon's file name without regard to case; the
        // entry's display name is "Shop" and could not match.
        QCOMPARE(model.getIconsFromFolder("web", "c.COM").size(), 1);
    }
};

// Supplies main() with the application object that pixmaps and the event loop need. The moc
// include has to follow because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(ItemIconsTest)
#include "tst_ItemIcons.moc"
