/*
 * Prepares a start in steps: Qt switches and the application's names are set, the stored theme
 * decides a scaling policy, the arguments are packed into one line and the data folder is settled
 * by a check or a dialog. The environment steps work only before the application object is built,
 * since Qt reads them while it starts.
 */
#include "shell/app/StartupSteps.h"

#include "shell/portable/PortablePathChooserDialog.h"
#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

void prepareProcessEnvironment()
{
    qputenv("QT_LOGGING_RULES", "qml=false");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QMLSCENE_DEVICE", "softwarecontext");
    // The licence viewer reads its text from the program's own resources by a GET.
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
    // A QSettings built without arguments finds its store by these names, so changing one leaves
    // earlier settings behind.
    QCoreApplication::setOrganizationName("Kelvra");
    QCoreApplication::setOrganizationDomain("kelvra.io");
    QCoreApplication::setApplicationName("KelvraPortable");
}

int themePreRead(QSettings& nativeSettings)
{
    return nativeSettings.value("General/appTheme", platformDefaultsToUniversalStyle() ? 1 : 0).toInt();
}

void applyThemePreRead(QSettings& nativeSettings)
{
    if (themePreRead(nativeSettings) == 1)
        qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
}

void dropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

QString secondStartMessage(int argc, char** argv)
{
    QStringList parts;
    // Starts at 1 to skip the program name; the arguments a and "b c" become "a b c".
    for (int i = 1; i < argc; ++i)
        parts << QString::fromUtf8(argv[i]);
    return parts.join(' ');
}

bool settleDataFolder(PortableSettings& settings)
{
    const QString last = settings.lastAccessedDatabasePath();
    const QString sep = QDir::separator();
    const QString vaultFile = last + sep + "Vaults" + sep + "primary" + sep + "vault.kelvradb";
    // A folder that exists but lacks the vault file is not accepted either; the chooser opens.
    if (!last.isEmpty() && QFileInfo(last).isDir() && QFileInfo::exists(vaultFile)) {
        settings.setLastAccessedPath(last);
        return true;
    }
    // The dialog deletes itself after it has finished.
    auto* chooser = new PortablePathChooserDialog(nullptr, &settings);
    return chooser->exec() != 0;
}
