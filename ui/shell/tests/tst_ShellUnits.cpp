/*
 * Checks the shell's helper functions and small objects, from proxy parsing and host names to the
 * single-instance channel and the first window. Plain functions are called with fixed input and
 * their results compared, while fake folders, environment variables, settings files and signal
 * sources stand in for the real system. Qt Test runs the private slots in the order they are
 * declared, and a slot ending in _data feeds its rows to the test of the same name. They share a
 * single process, so environment variables, registered styles, address handlers and settings paths
 * set by one test can reach later ones.
 */
#include "shell/app/CoreConfiguration.h"
#include "shell/app/DiagnosticLog.h"
#include "shell/app/GraphicsCommands.h"
#include "shell/app/MainWindow.h"
#include "shell/app/QmlRegistration.h"
#include "shell/app/SingleInstance.h"
#include "shell/app/StartupSteps.h"
#include "shell/app/Translations.h"
#include "shell/device/Branding.h"
#include "shell/device/DesktopUtils.h"
#include "shell/device/DeviceInfo.h"
#include "shell/device/DriveType.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/util/UIUtils.h"
#include "shell/util/UtilsNotificationHelper.h"
#include "shell/version/VersionInfo.h"
#include "utils/Log.h"

#include "ScriptedReplyLog.h"

#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The file is truncated on opening and closed when this returns, so a test can read its size or
// content at once. A failed QVERIFY leaves only this helper: the test is marked as failed, but the
// caller carries on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it must stay a
    // slot that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

// Stands for the notification source of the user interface; what it publishes as the
// core's is recorded, to be held against the real core's events.
class NotificationSource : public QObject {
    Q_OBJECT
public:
    // An event the core never publishes so, to show how the program copes, is deliberate.
    void publish(const QString& name, const QString& type, const QJsonObject& data, const QString& vault,
                 bool deliberate = false)
    {
        // Recorded before the emission, so the event is on record ahead of whatever the receivers
        // do with it.
        ScriptedReplyLog::recordEvent(
            "NotificationSource", name, type, data, false, [](const std::string&) { return nullptr; }, deliberate);
        emit notification(name, type, data, vault);
    }
signals:
    void notification(const QString& name, const QString& type, const QJsonObject& data, const QString& vaultUUID);
};

// Emits the enum as a signal argument, so that enumsReachQmlAndQueuedSignals can send it from one
// thread to another.
class ReasonSource : public QObject {
    Q_OBJECT
signals:
    void reason(KelvraEnum::RefreshReason reason);
};

} // namespace

class ShellUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program renders in software on the basic loop; so do these tests.
        qputenv("QSG_RENDER_LOOP", "basic");
        // The backend is fixed once the first QQuickWindow exists, so it is chosen here, before
        // any test creates one.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }

    // The port falls back to 8080 whenever no number can be read from the text after the colon, or
    // there is no colon.
    void proxyAddress_data()
    {
        // Column names and types must match the QFETCH lines of proxyAddress, which look them up
        // by name at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "proxy.local:3128"
                                       << "proxy.local" << 3128;
        QTest::newRow("bare host") << "proxy.local"
                                   << "proxy.local" << 8080;
        QTest::newRow("letters as port") << "proxy.local:abc"
                                         << "proxy.local" << 8080;
        QTest::newRow("empty") << ""
                               << "" << 8080;
        // The text has three colons and is split at the last, so the address keeps its own two,
        // and its brackets too.
        QTest::newRow("last colon counts") << "[::1]:8888"
                                           << "[::1]" << 8888;
        // The blank before the number is skipped and reading stops at the first character that is
        // no digit, so " 81x" gives 81.
        QTest::newRow("digits then text") << "h: 81x"
                                          << "h" << 81;
        // 99999999999 is above 2147483647, the largest 32-bit int. The result is the default port,
        // not the number cut down to fit.
        QTest::newRow("too large") << "h:99999999999"
                                   << "h" << 8080;
        // Read as the C library reads a number, not as a port: the start-up
        // reading keeps what fits 32 bits, sign included.
        QTest::newRow("beyond the port range") << "h:99999"
                                               << "h" << 99999;
        QTest::newRow("signed") << "h:-5"
                                << "h" << -5;
    }

    void proxyAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ProxyAddress parsed = parseProxyAddress(text);
        QCOMPARE(parsed.host, host);
        QCOMPARE(parsed.port, port);
    }

    // Builds one command from filled-in inputs and walks down its nested objects. A key that was
    // renamed or moved would read back as an empty value and fail its comparison.
    void configurationCommandHasTheLinuxValues()
    {
        CoreConfigurationInputs in;
        in.rootPath = "/data/";
        // Only the language part goes into the command: de_DE becomes the "de" after the bar in
        // "en|de".
        in.systemLocaleName = "de_DE";
        in.betaUpdates = true;
        // The command carries the opposite sense, so false here has to arrive as
        // update_auto_check_disabled being true.
        in.updateCheckEnabled = false;
        in.proxyType = 2;
        // The address is split on its way into the command: "p:3128" arrives as the host name p
        // and the number 3128 under separate keys.
        in.proxyServerAddress = "p:3128";
        const QJsonObject command = coreConfigurationCommand(in);
        QCOMPARE(command.value("type").toString(), QString("master"));
        QCOMPARE(command.value("action").toString(), QString("config"));
        const QJsonObject data = command.value("data").toObject();
        QCOMPARE(data.value("root_path").toString(), QString("/data/"));
        QCOMPARE(data.value("app_version").toString(), QString("6.6.1"));
        // Despite its key, os_name holds the application identifier without the beta or test
        // ending. The platform itself is in os_name_version, after "linux|".
        QCOMPARE(data.value("os_name").toString(), VersionInfo::applicationIdentifier(false));
        const QJsonObject update = data.value("update_and_analytics_config").toObject();
        QCOMPARE(update.value("os_name_version").toString(), "linux|" + QSysInfo::productVersion());
        QCOMPARE(update.value("app_system_language").toString(), QString("en|de"));
        QCOMPARE(update.value("app_version_code").toString(), QString("789"));
        QCOMPARE(update.value("app_package_id").toString(), VersionInfo::applicationIdentifier(true));
        QVERIFY(update.value("app_package_id").toString().endsWith(".Beta"));
        QCOMPARE(update.value("update_auto_check_disabled").toBool(), true);
        const QJsonObject net = data.value("net_config").toObject();
        // The key has to be absent altogether; an empty value under it would fail here.
        QVERIFY(!net.contains("net_config_ca_cert_path"));
        const QJsonObject proxy = net.value("proxy_info_object").toObject();
        QCOMPARE(proxy.value("proxy_type").toInt(), 2);
        QCOMPARE(proxy.value("proxy_hostname").toString(), QString("p"));
        QCOMPARE(proxy.value("proxy_port").toInt(), 3128);
    }

    void testSwitchChangesIdentifierAndAlertAddress()
    {
        // The loopback variable can replace the alert address, as the next test shows. It is taken
        // away so that both addresses compared below come from the program's own choice.
        const QByteArray loopback = qgetenv("KELVRA_LOOPBACK_ALERT_SERVICE");
        qunsetenv("KELVRA_LOOPBACK_ALERT_SERVICE");
        const QString release = VersionInfo::applicationIdentifier(false);
        const QString alert = VersionInfo::alertServiceUrl();
        qputenv("kelvratestupdate", "qa");
        // With the variable set to qa, the identifier asked for with true ends in .qa, where the
        // configuration test above expects .Beta.
        QCOMPARE(VersionInfo::applicationIdentifier(true), release + ".qa");
        QVERIFY(VersionInfo::alertServiceUrl() != alert);
        qunsetenv("kelvratestupdate");
        // Put back only if it had a value, so a variable that was not set stays unset.
        if (!loopback.isEmpty())
            qputenv("KELVRA_LOOPBACK_ALERT_SERVICE", loopback);
        QVERIFY(alert.endsWith("/kelvra/alert/"));
    }

    // A program under test asks the alert service on this machine, and only there.
    void testLoopbackAlertServiceIsThisMachineOnly()
    {
        const QByteArray given = qgetenv("KELVRA_LOOPBACK_ALERT_SERVICE");
        qunsetenv("KELVRA_LOOPBACK_ALERT_SERVICE");
        // Read while the variable is unset, so this is the address that each refused case has to
        // fall back to.
        const QString built = VersionInfo::alertServiceUrl();
        const struct {
            const char* base;
            QString expected;
        } cases[] = {{"http://127.0.0.1:9", "http://127.0.0.1:9/kelvra/alert/"},
                     {"http://127.0.0.1:8080/svc", "http://127.0.0.1:8080/svc/kelvra/alert/"},
                     {"http://example.org:80", built},
                     {"http://127.0.0.1.example.org:80", built},
                     {"https://127.0.0.1:443", built},
                     {"", built}};
        for (const auto& c : cases) {
            // The address is worked out anew at each call, so a change of the variable takes
            // effect without a restart.
            qputenv("KELVRA_LOOPBACK_ALERT_SERVICE", c.base);
            QCOMPARE(VersionInfo::alertServiceUrl(), c.expected);
        }
        qputenv("KELVRA_LOOPBACK_ALERT_SERVICE", given);
    }

    // With "default" the language comes from the system locale, and its region is dropped when
    // only the base language has a file. The lambda stands for the look-up on disk, so no
    // translation files are needed.
    void translationFilesFallBackToTheBaseLanguage()
    {
        const QStringList present = {"Kelvra_pt.qm", "qt_pt.qm", "Kelvra_de.qm"};
        auto exists = [&](const QString& name) { return present.contains(name); };
        TranslationFiles files = chooseTranslationFiles("default", "pt-BR", exists);
        QCOMPARE(files.application, QString("Kelvra_pt.qm"));
        QCOMPARE(files.qt, QString("qt_pt.qm"));
        // An underscore separates the region just as a hyphen does. The two names are chosen apart
        // from each other: German has an application file in the list but no Qt file, so the Qt
        // name is empty.
        files = chooseTranslationFiles("default", "de_AT", exists);
        QCOMPARE(files.application, QString("Kelvra_de.qm"));
        QCOMPARE(files.qt, QString());
        // A language chosen by name wins over the system locale. The application file is still
        // named although the list has no Kelvra_fr.qm, so a caller has to expect that loading it
        // can fail.
        files = chooseTranslationFiles("fr", "pt-BR", exists);
        QCOMPARE(files.application, QString("Kelvra_fr.qm"));
        files = chooseTranslationFiles("default", "xx", exists);
        QCOMPARE(files.application, QString("Kelvra_xx.qm"));
    }

    void loggingSwitchTruncatesThenClosesAndDeletes()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("diagnostics.log");
        // Old content is put there first, so the size of zero below proves that switching on
        // empties the file.
        writeText(log, "old line\n");
        switchDiagnosticLogging(true, log);
        QCOMPARE(Kelvra::logLevel(), int(Kelvra::LogInfo));
        QCOMPARE(QFileInfo(log).size(), qint64(0));
        // The size is read right after this while logging is still on, so each line has to reach
        // the file without waiting for it to be closed.
        KLOG(Kelvra::LogInfo, "Test") << "visible";
        QVERIFY(QFileInfo(log).size() > 0);
        // Switching on while already on starts the file afresh rather than adding to it.
        switchDiagnosticLogging(true, log);
        QCOMPARE(QFileInfo(log).size(), qint64(0));
        switchDiagnosticLogging(false, log);
        QVERIFY(!QFile::exists(log));
        QCOMPARE(Kelvra::logLevel(), int(Kelvra::LogError));
        // An error passes the level now in force, so this line would be written if logging still
        // had a file. That no file appears shows that the log was closed and not just filtered.
        KLOG(Kelvra::LogError, "Test") << "after";
        QVERIFY(!QFile::exists(log));
    }

    // The rows sit on both sides of each limit. Minutes are rounded down: 119 s is still 1 minute
    // and 3599 s is 59.
    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << "A few seconds ago";
        // A time 300 s ahead of now, as clocks that disagree can produce, reads like a very recent
        // one instead of giving a negative number.
        QTest::newRow("future") << qint64(-300) << "A few seconds ago";
        QTest::newRow("60 s") << qint64(60) << "1 minute ago";
        QTest::newRow("119 s") << qint64(119) << "1 minute ago";
        QTest::newRow("120 s") << qint64(120) << "2 minutes ago";
        QTest::newRow("3599 s") << qint64(3599) << "59 minutes ago";
    }

    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed present keeps the rows independent of the clock. The value also fits the
        // unsigned 32 bits of the first argument, even with 300 s added.
        const qint64 now = 1'800'000'000;
        QCOMPARE(timeAgoText(static_cast<quint32>(now - secondsAgo), now), text);
        // A time of 0 stands for no time at all and gives an empty text, not an age of many years.
        QCOMPARE(timeAgoText(0, now), QString());
    }

    void todayAndEarlierDays()
    {
        // Two hours before 14:00 local time is 12:00 on the same day, and 86400 s before it is
        // 14:00 on the day before. Both are past the range told in minutes, so the day decides the
        // wording.
        const QDateTime noon(QDate(2026, 12, 15), QTime(14, 0));
        const qint64 now = noon.toSecsSinceEpoch();
        QVERIFY(timeAgoText(static_cast<quint32>(now - 7200), now).startsWith("Today at "));
        QVERIFY(!timeAgoText(static_cast<quint32>(now - 86400), now).startsWith("Today at "));
    }

    // Without the port the host is cut down to its registrable domain; with it, the whole host and
    // the port are kept. A scheme is not required.
    void hosts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withPort");
        QTest::addColumn<QString>("host");
        QTest::newRow("domain of a path") << "example.com/login" << false << "example.com";
        QTest::newRow("host with port") << "sub.example.co.uk:8443/x" << true << "sub.example.co.uk:8443";
        // co.uk is a public suffix, so one more label belongs to the domain: a.mail.example.co.uk
        // becomes example.co.uk, not co.uk.
        QTest::newRow("registrable domain") << "https://a.mail.example.co.uk/" << false << "example.co.uk";
        // A numeric address has no registrable domain and must come back whole, not cut down to
        // its last numbers.
        QTest::newRow("address") << "192.168.1.1" << false << "192.168.1.1";
        QTest::newRow("empty") << "" << false << "";
    }

    void hosts()
    {
        QFETCH(QString, url);
        QFETCH(bool, withPort);
        QFETCH(QString, host);
        QCOMPARE(hostFromUrlText(url, withPort), host);
    }

    void internationalHostsInBothForms()
    {
        const QString url = QString::fromUtf8("https://www.b\u00fccher.de/x");
        // One function gives the ASCII form used in DNS, the other the readable form. Both drop
        // the www label.
        QCOMPARE(hostFromUrlText(url, false), QString("xn--bcher-kva.de"));
        QCOMPARE(displayHostFromUrlText(url, false), QString::fromUtf8("b\u00fccher.de"));
        // A blank is not allowed in a host name, so the text is not a valid address and the result
        // is empty.
        QCOMPARE(displayHostFromUrlText("https://exa mple.com", true), QString());
    }

    void iconAndCloudNames()
    {
        // Type 1 takes the file name from the nested image map and puts asset_ before it. Type 2
        // ends the address with the second argument, and type 3 gives no address.
        const QVariantMap builtIn{{"type", 1}, {"image", QVariantMap{{"file", "bank.png"}}}};
        QCOMPARE(iconImageUrlForType(builtIn, "v"), QString("image://customicon/asset_bank.png"));
        QCOMPARE(iconImageUrlForType({{"type", 2}}, "v"), QString("image://customicon/customuuid__v"));
        QCOMPARE(iconImageUrlForType({{"type", 3}}, "v"), QString());
        // Code 12 has two names: this one is for people to read, the next is a key in lower case.
        // The codes in the loop below share the key "cloud".
        QCOMPARE(cloudDisplayName(12), QString("OneDrive"));
        QCOMPARE(cloudTypeName(12), QString("onedrive_business"));
        for (int other : {1, 7, 10, 14})
            QCOMPARE(cloudTypeName(other), QString("cloud"));
        // Pins the number of languages, so adding or removing one means changing this line too.
        QCOMPARE(languageTable().size(), 33);
    }

    void filesAndDigests()
    {
        QTemporaryDir dir;
        writeText(dir.filePath("a.txt"), "abc");
        QVERIFY(isExistingFile(dir.filePath("a.txt")));
        // A folder exists as well, but it does not count as a file.
        QVERIFY(!isExistingFile(dir.path()));
        QVERIFY(!renameFileIfExists(dir.filePath("missing"), dir.filePath("b")));
        QCOMPARE(fileDigestHex(dir.filePath("a.txt"), QCryptographicHash::Md5),
                 QString("900150983cd24fb0d6963f7d28e17f72"));
        // A file that cannot be read gives an empty text, which cannot be mistaken for the digest
        // of an empty file, as that has 32 digits.
        QCOMPARE(fileDigestHex(dir.filePath("missing"), QCryptographicHash::Md5), QString());
    }

    void largeImagesAreShrunkForAttachments()
    {
        // Noise compresses badly, so twelve million such pixels make a PNG far above the size
        // limit checked below, and the picture is also wider and higher than allowed.
        QImage noise(4000, 3000, QImage::Format_RGB32);
        // The fixed seed gives the same picture on each run; the unsigned arithmetic wraps around
        // on overflow by definition.
        quint32 seed = 1;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        // The input is a PNG, but the shrunk result is read back as JPEG: the format changes along
        // with the size.
        const QByteArray result = compressImageForAttachment(png);
        const QImage shrunk = QImage::fromData(result, "JPEG");
        QVERIFY(!shrunk.isNull());
        QVERIFY(shrunk.width() <= 1024 && shrunk.height() <= 1024);
        QVERIFY(result.size() <= 5242880);
        // Bytes that cannot be decoded as an image come back unchanged, so other kinds of
        // attachment pass through.
        QCOMPARE(compressImageForAttachment("not an image"), QByteArray("not an image"));
    }

    void onlyWebAddressesOpen()
    {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("https", &recorder, "open");
        // The file scheme is caught as well, so that a file address which got through would show
        // up in the recorder's count.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        QVERIFY(!openExternalUrl("file:///etc/passwd"));
        QVERIFY(openExternalUrl("https://example.com/a"));

        NotificationSource source;
        UtilsNotificationHelper helper(&source);
        // Only events of type utils may open an address. This one has type sync and the same
        // address as the last one, so the count below would be 3 if it were acted upon.
        source.publish("nextcloud_open_url", "sync", {{"url", "https://cloud.example/login"}}, "primary");
        // The core sends the server's own sign-in address: no empty one, and no file.
        source.publish("nextcloud_open_url", "utils", {{"url", ""}}, "primary", true);
        source.publish("nextcloud_open_url", "utils", {{"url", "file:///etc/passwd"}}, "primary", true);
        source.publish("nextcloud_open_url", "utils", {{"url", "https://cloud.example/login"}}, "primary");
        // Handlers hold for the whole process. Removing them keeps later tests from sending
        // addresses to this recorder.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
        // One address comes from the direct call and one from the last event; the other three
        // events must add nothing.
        QCOMPARE(recorder.opened.size(), 2);
        QCOMPARE(recorder.opened.last(), QUrl("https://cloud.example/login"));
    }

    // The device functions take the root of sysfs as an argument, so a temporary folder can play a
    // computer that gains a battery and a product name step by step.
    void desktopFactsFromSysfs()
    {
        QTemporaryDir sys;
        QDir(sys.path()).mkpath("class/power_supply/AC");
        // A mains adapter alone does not make a laptop. The line end is part of what sysfs files
        // hold, and has to be dropped before comparing.
        writeText(sys.filePath("class/power_supply/AC/type"), "Mains\n");
        QCOMPARE(deviceType(sys.path()), QString("desktop"));
        QDir(sys.path()).mkpath("class/power_supply/BAT0");
        writeText(sys.filePath("class/power_supply/BAT0/type"), "Battery\n");
        QCOMPARE(deviceType(sys.path()), QString("laptop"));
        // No DMI folder exists at this point, so this is the text for a fact that cannot be read.
        QCOMPARE(computerManufacturer(sys.path()), QString("Not set"));
        QDir(sys.path()).mkpath("class/dmi/id");
        writeText(sys.filePath("class/dmi/id/product_name"), "Box 9\n");
        QCOMPARE(computerModel(sys.path()), QString("Box 9"));
        // The option counts only as the first argument after the program name, and only in lower
        // case.
        QVERIFY(isStartedMinimized({"prog", "-minimize", "x"}));
        QVERIFY(!isStartedMinimized({"prog", "x", "-minimize"}));
        QVERIFY(!isStartedMinimized({"prog", "-Minimize"}));
        // A random number that kept its sign bit would be negative about half the time, so a
        // thousand draws would hardly miss it.
        for (int i = 0; i < 1000; ++i)
            QVERIFY(secureRandomInt() >= 0);
    }

    void autostartEntryAndMail()
    {
        QTemporaryDir dir;
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldPath = qgetenv("PATH");
        // Sends the autostart entry to the temporary folder, so the user's own autostart settings
        // are left alone.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        QVERIFY(setAutostart(true));
        QFile entry(dir.filePath("config/autostart/kelvra.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The quote before the option closes the program path, so the option stays outside the
        // quoted part.
        QVERIFY(entry.readAll().contains("\" -minimize\n"));
        entry.close();
        QVERIFY(setAutostart(false));
        QVERIFY(!entry.exists());

        // A mail program that records how it was called.
        const QString record = dir.filePath("mail.args");
        // The script writes each argument on a line of its own. Only %1 is a place marker for
        // arg(), so the %s meant for printf stays as it is.
        writeText(dir.filePath("xdg-email"), QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(dir.filePath("xdg-email"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The temporary folder comes first, so its xdg-email is found before an installed one,
        // while other programs can still be found.
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
        QVERIFY(sendMail("Kelvra 6.6 Feedback", "Product: Kelvra", {"/tmp/a.log"}));
        // The script runs as a separate process and may not have written yet when sendMail
        // returns, so the test polls for its record.
        QTRY_VERIFY(QFileInfo(record).size() > 0);
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
            QStringList({"--subject", "Kelvra 6.6 Feedback", "--body", "Product: Kelvra", "--attach", "/tmp/a.log"}));
        qputenv("PATH", oldPath);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // A quote in the path is escaped with a backslash, which is then doubled for the value, so a"b
    // is written as a\\"b and c\d as c\\\\d. A percent sign would begin a field code, so 100% is
    // written as 100%%.
    void autostartExecLineQuotesTheProgramPath()
    {
        // Collects each line that begins with Exec=, not just the first, so that a second one
        // slipped in through the path would make the list too long.
        const auto execLine = [](const QString& program) {
            const QStringList lines = autostartEntryText(program).split('\n');
            QStringList exec;
            for (const QString& line : lines)
                if (line.startsWith("Exec="))
                    exec << line;
            return exec;
        };
        QCOMPARE(execLine("/opt/Kel vra/App/KelvraPortable"),
                 QStringList{"Exec=\"/opt/Kel vra/App/KelvraPortable\" -minimize"});
        // Backslashes double twice: once for the quoted argument, once for the value.
        QCOMPARE(execLine("/o/a\"b/$HOME/`x`/c\\d/100%/K"),
                 QStringList{"Exec=\"/o/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`/c\\\\\\\\d/100%%/K\" -minimize"});
        // The line break in the path is written as a backslash and an n, so the text after it
        // stays inside the quotes. The count of five line ends confirms that the entry gained no
        // line.
        const QString entry = autostartEntryText("/o/x\nExec=/bin/evil");
        QCOMPARE(execLine("/o/x\nExec=/bin/evil"), QStringList{"Exec=\"/o/x\\nExec=/bin/evil\" -minimize"});
        QCOMPARE(entry.count('\n'), 5);
    }

    void driveTypesFromTheMountTable()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath("mountinfo");
        // Each line gives the device number, the mount point and, after the dash, the file system
        // type that decides the answer. The table writes a blank as \040, which must be decoded
        // before "/media/cd rom/x" can match.
        writeText(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "30 22 0:40 / /mnt/share rw - cifs //srv/share rw\n"
                         "31 22 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                         "32 22 11:0 / /media/cd\\040rom ro - iso9660 /dev/sr0 ro\n");
        QCOMPARE(driveTypeText("/mnt/share/Data", table), QString("Remote (network) drive"));
        QCOMPARE(driveTypeText("/run/user/1000/x", table), QString("RAM disk"));
        QCOMPARE(driveTypeText("/media/cd rom/x", table), QString("CD-ROM drive"));
        // No deeper mount matches, so the root entry with ext4 applies. The last argument is an
        // empty folder used as sysfs, which keeps the disks of the machine running the test out of
        // the result.
        QCOMPARE(driveTypeText("/home/u", table, dir.path()), QString("Hard disk"));
        // Mount points match by whole folder names: /mnt/shared begins with the letters of
        // /mnt/share but does not lie under it, so the root is its volume.
        QCOMPARE(volumeRootPath("/mnt/shared", table), QString("/"));
        QCOMPARE(driveTypeText("/x", dir.filePath("none")), QString("No volume mounted at the specified path"));
    }

    void usbDisksAreNotInternalWhateverTheirRemovableFlag()
    {
        // A fake sysfs: one disk on the SATA bus, one on USB that says it is not removable.
        QTemporaryDir sys;
        const QDir root(sys.path());
        // The two device paths differ in their bus: ata1 in this one, usb2 in the next. That is
        // what is left to tell the disks apart, since both report 0 as removable.
        const QString sata = "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        const QString usb = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
        for (const QString& disk : {sata, usb}) {
            // The last part of the path is the disk's name, so this makes the partition folder
            // sda1 inside sda, and sdb1 inside sdb.
            QVERIFY(root.mkpath(disk + "/" + disk.section('/', -1) + "1"));
            writeText(root.filePath(disk + "/removable"), "0\n");
        }
        QVERIFY(root.mkpath("dev/block"));
        // The mount table knows a volume only by its number, such as 8:1. This link leads from the
        // number to the partition, whose parent folder is the disk.
        QVERIFY(QFile::link(root.filePath(sata + "/sda1"), root.filePath("dev/block/8:1")));
        QVERIFY(QFile::link(root.filePath(usb + "/sdb1"), root.filePath("dev/block/8:17")));
        const QString table = root.filePath("mountinfo");
        writeText(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "40 22 8:17 / /media/u/stick rw - ext4 /dev/sdb1 rw\n"
                         "41 22 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n");
        // The text shown for the USB disk stays "Hard disk"; only the internal check on the next
        // line sets it apart.
        QCOMPARE(driveTypeText("/media/u/stick/Data", table, sys.path()), QString("Hard disk"));
        QVERIFY(!isInternalFixedDrive("/media/u/stick/Data", table, sys.path()));
        QVERIFY(isInternalFixedDrive("/home/u", table, sys.path()));
        QVERIFY(!isInternalFixedDrive("/run/user/1000/x", table, sys.path()));
        // With no mount table to read, the answer is no: a drive counts as internal only when it
        // is found to be so.
        QVERIFY(!isInternalFixedDrive("/x", root.filePath("none"), sys.path()));
    }

    void styleFollowsThePreferences()
    {
        QTemporaryDir dir;
        Preferences preferences(dir.path());
        // Created before any preferences are registered, to show that a style can do without them
        // and starts out light.
        KelvraStyle before;
        QCOMPARE(before.theme(), QString("light"));
        KelvraStyle::registerKelvraStyle(&preferences);
        QCOMPARE(KelvraStyle::styleName(), QString("Universal"));
        // Theme 0 selects Fusion; the fresh preferences gave Universal just before.
        preferences.setAppTheme(0);
        QCOMPARE(KelvraStyle::styleName(), QString("Fusion"));
        KelvraStyle a, b;
        QSignalSpy spyA(&a, &KelvraStyle::themeChanged);
        QSignalSpy spyB(&b, &KelvraStyle::themeChanged);
        // The stored preference is changed first, and changeTheme then announces it. It is called
        // on a alone, yet b has to signal as well, so both spies count two changes.
        preferences.setUseDarkTheme(true);
        a.changeTheme();
        // Site icons are drawn on the tile of the theme in use.
        QCOMPARE(faviconImageUrl("shop.example"), QString("image://favicon/shop.example/dark"));
        preferences.setUseDarkTheme(false);
        a.changeTheme();
        QCOMPARE(faviconImageUrl("shop.example"), QString("image://favicon/shop.example/light"));
        QCOMPARE(spyA.count(), 2);
        QCOMPARE(spyB.count(), 2);
        QCOMPARE(spyB.at(0).at(0).toString(), QString("dark"));
        QCOMPARE(spyB.at(1).at(0).toString(), QString("light"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#f0f0f0"));
        QCOMPARE(a.monofont(), b.monofont());
        QVERIFY(!a.monofont().isEmpty());
    }

    void enumsReachQmlAndQueuedSignals()
    {
        // Has to come before the component is created, as its import of Kelvra 1.0 is resolved
        // against the registered types.
        registerQmlTypes();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.12\nimport Kelvra 1.0\nQtObject {\n"
                          "property int archived: KelvraEnum.SidebarSelection_Archived\n"
                          "property int none: KelvraEnum.None\n"
                          "property var holder: KelvraEnum {}\n}",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // Pins the numbers behind the names, so inserting a value before one of them in the enum
        // would be noticed.
        QCOMPARE(object->property("archived").toInt(), 10);
        QCOMPARE(object->property("none").toInt(), 0);

        ReasonSource source;
        KelvraEnum::RefreshReason received = KelvraEnum::None;
        // A queued call stores its argument until the event loop delivers it, which needs the enum
        // to be known to Qt's meta-type system. With this as context, the lambda runs in the
        // test's own thread.
        connect(
            &source, &ReasonSource::reason, this, [&](KelvraEnum::RefreshReason r) { received = r; },
            Qt::QueuedConnection);
        // The thread has ended before the value is looked at. The call is still waiting in the
        // queue then, and QTRY_COMPARE runs the event loop that delivers it.
        std::thread([&] { emit source.reason(KelvraEnum::SidebarCountForUUID); }).join();
        QTRY_COMPARE(received, KelvraEnum::SidebarCountForUUID);
    }

    void secondStartMessageAndThemePreRead()
    {
        // Arrays rather than literals, since argv holds pointers to characters that may be
        // changed. The last one spells its accented letter as two UTF-8 bytes.
        char program[] = "KelvraPortable", a[] = "a", b[] = "b", c[] = "c", accent[] = "caf\xc3\xa9";
        char* none[] = {program};
        char* three[] = {program, a, b, c};
        char* utf8[] = {program, accent};
        // The program name is left out of the message, so a start without arguments sends an empty
        // text. Otherwise the arguments are joined by single blanks.
        QCOMPARE(secondStartMessage(1, none), QString());
        QCOMPARE(secondStartMessage(4, three), QString("a b c"));
        QCOMPARE(secondStartMessage(2, utf8), QString::fromUtf8("caf\xc3\xa9"));

        QTemporaryDir dir;
        QSettings native(dir.filePath("native.conf"), QSettings::IniFormat);
        qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
        // Nothing is stored yet, so 1 is the default theme. For it the rounding policy is set to
        // PassThrough, while theme 0 leaves the variable unset.
        QCOMPARE(themePreRead(native), 1);
        applyThemePreRead(native);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY"), QByteArray("PassThrough"));
        native.setValue("General/appTheme", 0);
        qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
        applyThemePreRead(native);
        QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"));
    }

    void graphicsCommandsChangeTheirKeys()
    {
        QTemporaryDir config;
        // Applies only to QSettings objects created afterwards, so it must come before store and
        // before the first command. It keeps the user's real settings untouched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(), "Kelvra");
        applyGraphicsCommand(1, false);
        store.sync();
        QCOMPARE(store.value("Graphics/opengl").toString(), QString("software"));
        // The same command a second time takes the key away again, so command 1 works as a switch.
        applyGraphicsCommand(1, false);
        store.sync();
        QVERIFY(!store.contains("Graphics/opengl"));
        applyGraphicsCommand(4, false);
        store.sync();
        QCOMPARE(store.value("Graphics/scale").toString(), QString("ceil"));
        applyGraphicsCommand(9, false);
        applyGraphicsCommand(2, false);
        store.sync();
        QVERIFY(!store.contains("Graphics/scale"));
    }

    void brandingDeviceAndVersionFacts()
    {
        QCOMPARE(Branding().resourcePathForName("windows/thumbnail.png"), QString(":/Kelvra/windows/thumbnail.png"));
        QVERIFY(Branding::cloudClientInfo("OneDrive").isEmpty());
        QVERIFY(Branding::cloudClientInfo("").isEmpty());

        DeviceInfo fusion("Fusion");
        QVERIFY(fusion.showNativeMenus());
        QVERIFY(!DeviceInfo("Universal").showNativeMenus());
        QSignalSpy modes(&fusion, &DeviceInfo::modeChanged);
        // The device starts in desktop mode, so setting it again is no change and gives no signal.
        // For the same reason the two calls with "tab" below count as one.
        fusion.setMode("desktop");
        QCOMPARE(modes.count(), 0);
        fusion.setMode("tab");
        fusion.setMode("tab");
        QCOMPARE(modes.count(), 1);

        VersionInfo version;
        QCOMPARE(version.getVersion5RestoreUrl(0), version.getVersion5RestoreUrl(6));
        QVERIFY(version.getVersion5RestoreUrl(3).endsWith("/support/how-to-restore-kelvra-v5-icloud-data"));
        QTemporaryDir dir;
        QCOMPARE(version.getKelvra5DbPath(dir.path()), QString());
        QDir(dir.path()).mkpath("Kelvra");
        writeText(dir.filePath("Kelvra/tarnova.db"), "x");
        QCOMPARE(version.getKelvra5DbPath(dir.path()), dir.filePath("Kelvra/tarnova.db"));
        // Both places now hold the file, and the one directly in the given folder wins over the
        // one in its Kelvra subfolder.
        writeText(dir.filePath("tarnova.db"), "x");
        QCOMPARE(version.getKelvra5DbPath(dir.path()), dir.filePath("tarnova.db"));
    }

    void rootScreenLoadsWithoutWarnings()
    {
        // A message handler is a plain function pointer, so the lambda cannot capture anything; a
        // static list is how it hands the texts back.
        static QStringList warnings;
        warnings.clear();
        const auto previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // QML reports faults such as unknown names and failed bindings as warnings, so
                // debug and info messages are all that is let through.
                if (type != QtDebugMsg && type != QtInfoMsg)
                    warnings << text;
            });
        QTemporaryDir dir;
        Preferences preferences(dir.path());
        // Points the style at preferences that live as long as this test; those registered by
        // styleFollowsThePreferences ended with it.
        KelvraStyle::registerKelvraStyle(&preferences);
        registerQmlTypes();
        Branding branding;
        VersionInfo version;
        DeviceInfo deviceInfo(KelvraStyle::styleName());
        // Declared after the objects its QML refers to, so that it is destroyed first and no
        // binding outlives what it reads.
        MainWindow window;
        window.rootContext()->setContextProperty("cBranding", &branding);
        window.rootContext()->setContextProperty("cVersionInfo", &version);
        window.rootContext()->setContextProperty("cPreferences", &preferences);
        window.rootContext()->setContextProperty("cDeviceInfo", &deviceInfo);
        window.rootContext()->setContextProperty("cMainWindow", &window);
        // Set up before loading, so that the first frame cannot be missed.
        QSignalSpy shown(&window, &MainWindow::firstFrameShown);
        window.loadQml();
        QVERIFY(window.window());
        QVERIFY(shown.wait(10000));
        QCOMPARE(window.window()->title(), QString("Kelvra"));
        // The handler is put back before the check, so that a failure is reported in the usual way
        // and not added to the list.
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void singleInstanceHandsOverTheText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("test.socket");
        SingleInstanceChannel first(path);
        QVERIFY(first.isPrimary());
        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        bool delivered = false;
        // Sending waits for the first instance, and that one answers from the event loop of the
        // test's thread. Both in one thread would block each other, so the second start gets its
        // own.
        std::thread second([&] {
            SingleInstanceChannel channel(path);
            delivered = !channel.isPrimary() && channel.sendMessage("a b c", 5000);
        });
        // Runs the event loop until the text has arrived. The join has to come after this, as it
        // stops the loop; delivered is read only once the thread has ended.
        QTRY_COMPARE(received.count(), 1);
        second.join();
        QVERIFY(delivered);
        QCOMPARE(received.at(0).at(0).toString(), QString("a b c"));
    }

    // A quitting instance runs no event loop while it tears down: a start meanwhile must not hand
    // its text to it (no window would ever show), but wait for it to end and run in its place.
    void aStartWhileTheFirstQuitsRunsOnceTheFirstHasEnded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quit.socket");
        auto first = std::make_unique<SingleInstanceChannel>(path);
        QVERIFY(first->isPrimary());
        QSignalSpy received(first.get(), &SingleInstanceChannel::messageReceived);
        // From here on the first instance takes no more messages, but it still holds its place
        // until it is destroyed.
        first->stopListening();
        bool primary = false;
        bool delivered = false;
        std::thread second([&] {
            // The longer limit of 30 s lets the constructor wait for the first instance to end,
            // which happens about 300 ms after the thread is started.
            SingleInstanceChannel channel(path, 30000);
            primary = channel.isPrimary();
            delivered = !primary && channel.sendMessage("x", 2000);
        });
        // The teardown, without an event loop, while the second start looks for an instance.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Gives up the place the second start is waiting for. It must come before the join, which
        // would otherwise wait for a thread that is itself waiting for this.
        first.reset();
        second.join();
        QVERIFY(primary);
        QVERIFY(!delivered);
        QCOMPARE(received.count(), 0);
    }

    // Root writes through a mode of 0555, so as root the folder must be a read-only mount,
    // which the wrapper of this test's second run provides.
    void aRuntimeFolderWithoutRoomForTheLockStillGuardsOneInstance()
    {
        QTemporaryDir dir;
        QString readOnly = qEnvironmentVariable("KELVRA_TEST_READONLY_FOLDER");
        if (readOnly.isEmpty()) {
            if (::geteuid() == 0)
                QSKIP("root writes to any folder of mode 0555; the read-only mount run covers this");
            readOnly = dir.path();
            // Takes the write permission away, so no lock file can be created in the folder.
            QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QString path = readOnly + "/guard-test.socket";
        auto first = std::make_unique<SingleInstanceChannel>(path);
        QVERIFY(first->isPrimary());
        QSignalSpy received(first.get(), &SingleInstanceChannel::messageReceived);
        // Both flags start with the opposite of what is expected, so a thread that never set them
        // would fail the test.
        bool primary = true;
        bool delivered = false;
        std::thread second([&] {
            SingleInstanceChannel channel(path);
            primary = channel.isPrimary();
            delivered = !primary && channel.sendMessage("x", 5000);
        });
        // The text still gets across although nothing can be created in the folder. As before, the
        // event loop must run here before the join.
        QTRY_COMPARE(received.count(), 1);
        second.join();
        QVERIFY(!primary);
        QVERIFY(delivered);
        first.reset();
        // Gives the write permission back before QTemporaryDir removes the folder on leaving the
        // test.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// Creates the application object before the first slot runs, which the palette, the windows and
// the event loop need. The include after it is required because classes with Q_OBJECT are defined
// in this source file.
QTEST_MAIN(ShellUnitsTest)
#include "tst_ShellUnits.moc"
