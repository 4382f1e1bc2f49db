#include "shell/app/QmlRegistration.h"

#include "shell/app/FilePickerDialog.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/update/UpdatesChecker.h"

#include <QtQml/qqml.h>

void registerQmlTypes()
{
    // The module's types; the subsystems above the shell register theirs when they
    // are installed (SecureText, SecureInput, PasswordValidator: the unlock
    // components). Still to come: NewVaultCreator, PasswordImport, PasswordExport, PinSetup,
    // the password authenticators, ChangePassword, RestoreHandler, SyncHandler,
    // ImageCropper, PwdGenerator, PwnedHandler, QRCodeModel, then UpdatesChecker, then
    // AttachmentData and FilePickerDialog.
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<UpdatesChecker>("Kelvra", 1, 0, "UpdatesChecker");
    qmlRegisterType<FilePickerDialog>("Kelvra", 1, 0, "FilePickerDialog");
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
}
