/*
 * Passes a sign-in address to the openUrl service and supplies the translated sentence for a page
 * that did not open; a missing service counts as not opened.
 */
#include "setup/signin/SignInPage.h"

#include "setup/services/SetupServices.h"

#include <QCoreApplication>

namespace SignInPage {

bool open(const QString& url)
{
    const SetupServices& services = setupServices();
    return services.openUrl && services.openUrl(url);
}

QString unopenedText()
{
    return QCoreApplication::translate("SignInPage",
                                       "The page could not be opened. Please check that a web browser is installed.");
}

} // namespace SignInPage
