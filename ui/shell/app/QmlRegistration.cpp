#include "shell/app/QmlRegistration.h"

#include "shell/app/FilePickerDialog.h"
#include "shell/enums/KelvraEnum.h"

#include <QtQml/qqml.h>

void registerQmlTypes()
{
    // The module's types in their order; each screen subsystem adds its types
    // here, in its place: SecureText, SecureInput before KelvraEnum, then
    // NewVaultCreator, PasswordValidator, PasswordImport, PasswordExport, PinSetup,
    // the password authenticators, ChangePassword, RestoreHandler, SyncHandler,
    // ImageCropper, PwdGenerator, PwnedHandler, QRCodeModel, UpdatesChecker,
    // AttachmentData after it, then FilePickerDialog.
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<FilePickerDialog>("Kelvra", 1, 0, "FilePickerDialog");
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
}
