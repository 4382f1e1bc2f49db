#include "UserConsent.h"

#include "ConsentKey.h"
#include "ConsentProvider.h"
#include "PackageFolders.h"
#include "Report.h"

namespace Kelvra::Bridge {

void runUserConsent(hostbridge_callback callback)
{
    const ConsentSettings settings = ConsentSettings::load();
    const ConsentKey key(localStorageFolder().value_or(std::string()));
    const ConsentRequest request{"consent", false};

    // With the key the prompt signs with it; without it the prompt makes it. Only the answer
    // counts either way.
    const bool keyExists = key.open();
    ConsentAnswer answer = askConsent(settings, request);
    if (!keyExists && answer == ConsentAnswer::Approved && !key.create())
        answer = ConsentAnswer::Failed;

    switch (answer) {
    case ConsentAnswer::Approved:
        report(callback, HOSTBRIDGE_CODE_CONSENT, "Result_Unlocked");
        break;
    case ConsentAnswer::Cancelled:
        report(callback, HOSTBRIDGE_CODE_CONSENT, "Result_Cancelled");
        break;
    case ConsentAnswer::Denied:
    case ConsentAnswer::Failed:
        report(callback, HOSTBRIDGE_CODE_CONSENT_ERROR, "Result_Error");
        break;
    }
}

} // namespace Kelvra::Bridge
