#include "program/ProgramComponents.h"

#include "shell/app/Application.h"
#include "shell/app/StartupSteps.h"
#include "shell/app/TerminationSignals.h"
#include "shell/crash/CrashReportHandler.h"
#include "shell/platform/DesktopRegistration.h"
#include "shell/portable/PortableSettings.h"
#include "utils/AppExiting.h"

#include <QSettings>

#include <curl/curl.h>

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    prepareProcessEnvironment();
    QSettings nativeSettings;
    applyThemePreRead(nativeSettings);

    Application app(argc, argv);
    qInstallMessageHandler(dropQtMessage);
    if (isDesktopRegistrationRequest(argc, argv))
        return registerDesktopHandlersForUser(QCoreApplication::applicationFilePath()) ? 0 : 1;
    if (app.isRunning())
        return app.sendMessage(secondStartMessage(argc, argv), 5000) ? 0 : 1;

    // A logout or a stop request ends the program as its Exit does.
    TerminationSignals termination;
    // The crash handler starts here, before the data folder is settled; its dump
    // folder is what makes the local data folder exist for the chooser.
    CrashReportHandler crashHandler;
    crashHandler.checkForPreviousCrash();
    if (!settleDataFolder(*PortableSettings::instance()) || termination.requested())
        return 0;
    if (Kelvra::isAppExiting())
        return -1;
    installProgramComponents();
    app.initialise();
    return app.exec();
}
