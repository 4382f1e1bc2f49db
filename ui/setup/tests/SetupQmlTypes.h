#pragma once
// The QML types and context of the set-up screens in a test engine: the controllers, the
// secret items they bind to, plain icons and the device facts.

#include "setup/restore/RestoreHandler.h"
#include "setup/signin/CertificateFingerprint.h"
#include "setup/sync/SyncHandler.h"
#include "setup/wizard/NewVaultCreator.h"

#include "unlock/secret/PasswordValidator.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/secret/SecureText.h"

#include "shell/app/FilePickerDialog.h"
#include "shell/device/DeviceInfo.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/style/KelvraStyle.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickImageProvider>
#include <QtQml/qqml.h>

// Plain squares for the icon font and the vault icons.
class SquareIcons : public QQuickImageProvider {
public:
    SquareIcons() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString&, QSize* size, const QSize& requested) override
    {
        const QSize extent(requested.width() > 0 ? requested.width() : 16,
                           requested.height() > 0 ? requested.height() : 16);
        QPixmap pixmap(extent);
        pixmap.fill(Qt::gray);
        if (size)
            *size = extent;
        return pixmap;
    }
};

inline void registerSetupQmlTypes()
{
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    qmlRegisterType<SecureText>("Kelvra", 1, 0, "SecureText");
    qmlRegisterType<SecureInput>("Kelvra", 1, 0, "SecureInput");
    qmlRegisterType<PasswordValidator>("Kelvra", 1, 0, "PasswordValidator");
    qmlRegisterType<NewVaultCreator>("Kelvra", 1, 0, "NewVaultCreator");
    qmlRegisterType<RestoreHandler>("Kelvra", 1, 0, "RestoreHandler");
    qmlRegisterType<SyncHandler>("Kelvra", 1, 0, "SyncHandler");
    qmlRegisterType<CertificateFingerprint>("Kelvra", 1, 0, "CertificateFingerprint");
    qmlRegisterType<FilePickerDialog>("Kelvra", 1, 0, "FilePickerDialog");
}

inline void prepareSetupEngine(QQmlEngine* engine, DeviceInfo* deviceInfo)
{
    // The program's engine chooses the "+linux" variants the same way.
    new QQmlFileSelector(engine, engine);
    engine->rootContext()->setContextProperty("cDeviceInfo", deviceInfo);
    engine->addImageProvider("fonticon", new SquareIcons);
    engine->addImageProvider("customicon", new SquareIcons);
}
