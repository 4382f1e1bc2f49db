#include "shell/app/QmlRegistration.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/update/UpdatesChecker.h"

#include <QtQml/qqml.h>

void registerQmlTypes()
{
    // The module's types in their order; each screen subsystem adds its types
    // here, in its place: SecureText, SecureInput before KelvraEnum, then
    // NewVaultCreator, PasswordValidator, PasswordImport, PasswordExport, PinSetup,
    // the password authenticators, ChangePassword, RestoreHandler, SyncHandler,
    // ImageCropper, PwdGenerator, PwnedHandler, QRCodeModel, then UpdatesChecker, then
    // AttachmentData and FilePickerDialog.
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<UpdatesChecker>("Kelvra", 1, 0, "UpdatesChecker");
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
}
