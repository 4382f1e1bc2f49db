/*
 * Answers which edition is running, where its data lies and which web pages belong to it. Web
 * addresses are joined at compile time from host macros and fixed paths, while folders are asked
 * of PortableSettings on each call. Two environment variables can change results at run time: one
 * redirects the alert service to a loopback address, the other is a test switch that affects both
 * the identifier and the alert host.
 */
#include "shell/version/VersionInfo.h"

#include "shell/device/BuildSettings.h"
#include "shell/device/DesktopUtils.h"
#include "shell/portable/PortableSettings.h"
#include "shell/util/LoopbackBase.h"
#include "shell/util/UIUtils.h"

#include <QDir>

VersionInfo::VersionInfo(QObject* parent) : QObject(parent) {}

QString VersionInfo::appUrl() const { return QStringLiteral(KELVRA_LINK_HOST "/download-kelvra-portable-win/"); }

QString VersionInfo::appLocalDataLocation() const { return PortableSettings::instance()->localDataPath(); }

QString VersionInfo::getStoreAppUrl() const
{
    return QStringLiteral(KELVRA_STORE_HOST "/store/apps/") + QStringLiteral(KELVRA_STORE_ID);
}

QString VersionInfo::getKelvra5DbPath(const QString& aFolder) const
{
    // The database may lie in the given folder itself or in its "Kelvra" subfolder; the direct one
    // wins when both exist, and an empty result means that neither does.
    const QString folder = normalizedFilePath(aFolder) + QDir::separator();
    for (const QString& candidate : {folder + "tarnova.db", folder + "Kelvra" + QDir::separator() + "tarnova.db"}) {
        if (isExistingFile(candidate))
            return QDir::toNativeSeparators(candidate);
    }
    return {};
}

QString VersionInfo::getVersion5RestoreUrl(int cloudId) const
{
    switch (cloudId) {
    case 3:
        return QStringLiteral(KELVRA_WEB_HOST "/support/how-to-restore-kelvra-v5-icloud-data");
    case 4:
        return QStringLiteral(KELVRA_WEB_HOST "/support/how-to-restore-kelvra-v5-googledrive-data");
    case 5:
        return QStringLiteral(KELVRA_WEB_HOST "/support/how-to-restore-kelvra-v5-onedrive-data");
    // An id without a page of its own, even a negative one, gets the general page, so callers need
    // not handle an empty address.
    default:
        return QStringLiteral(KELVRA_WEB_HOST "/support/how-to-restore-kelvra-v5-cloud-data-to-the-latest-kelvra-v6/");
    }
}

QString VersionInfo::applicationName() { return QStringLiteral("Kelvra Portable"); }

QString VersionInfo::applicationVersion() { return currentAppVersion(); }

QString VersionInfo::buildNumber() { return currentBuildNumber(); }

QString VersionInfo::applicationIdentifier(bool beta)
{
    const QString release = QStringLiteral(KELVRA_APP_ID_PREFIX "Kelvra-Portable");
    // The test switch outranks beta: with the value "x" the identifier ends in ".x" even when beta
    // is true.
    const QString test = testUpdateSwitch();
    if (!test.isEmpty())
        return release + "." + test;
    return beta ? release + ".Beta" : release;
}

QString VersionInfo::currentDataFolder() { return PortableSettings::instance()->dataPath().replace('\\', '/'); }

QString VersionInfo::previousVersionDatabasePath()
{
    return PortableSettings::instance()->dataPath() + QDir::separator() + "tarnova.db";
}

QString VersionInfo::alertServiceUrl()
{
    // The loopback address is asked for first, so it wins even while the test switch is set.
    const QString loopback = LoopbackBase::fromEnvironment("KELVRA_LOOPBACK_ALERT_SERVICE");
    if (!loopback.isEmpty())
        return loopback + "/kelvra/alert/";
    return testUpdateSwitch().isEmpty() ? QStringLiteral(KELVRA_ALERT_HOST "/kelvra/alert/")
                                        : QStringLiteral(KELVRA_ALERT_TEST_HOST "/kelvra/alert/");
}

QString VersionInfo::browserExtensionUrl() { return QStringLiteral(KELVRA_LINK_HOST "/kelvra-browser-extension/"); }

QString VersionInfo::contactUrl() { return QStringLiteral(KELVRA_LINK_HOST "/contact/"); }

QString VersionInfo::crashReportKey() { return QStringLiteral(KELVRA_CRASH_REPORT_KEY); }

QString VersionInfo::crashReportProject() { return QStringLiteral(KELVRA_CRASH_REPORT_PROJECT); }

QString VersionInfo::crashReportUrl()
{
    // Both values go in with a single arg call, so a "%2" inside the first would not be replaced
    // again.
    return QStringLiteral(KELVRA_CRASH_REPORT_HOST "/api/%1/minidump/?sentry_key=%2")
        .arg(crashReportProject(), crashReportKey());
}

QString VersionInfo::crashReportHelpUrl() { return QStringLiteral(KELVRA_CRASH_HELP_URL); }

// Read anew on each call; an unset variable and an empty one look the same to callers.
QString VersionInfo::testUpdateSwitch() { return QString::fromLocal8Bit(qgetenv("kelvratestupdate")); }
