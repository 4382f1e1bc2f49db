// The configuration command as the real core takes it (the core is configured
// once per process, so this is a program of its own).
#include "shell/app/CoreConfiguration.h"
#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// Runs in one process-wide order: a command that must fail, the configuration, an update to it,
// then a command that must work. Splitting these steps into separate slots would make each depend
// on the slots run before it.
class CoreConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void theCoreAcceptsTheConfiguration()
    {
        QTemporaryDir root;
        QTemporaryDir local;
        // QTemporaryDir creates only its own root, so the subfolder is made here before the core
        // is told of it.
        QDir().mkpath(local.filePath("temp"));
        const QString resources = QStringLiteral(KELVRA_RESOURCES_DIR);
        CoreConfigurationInputs in;
        in.rootPath = root.path() + "/";
        in.assetPath = local.path() + "/";
        in.tempPath = local.filePath("temp") + "/";
        in.templatePath = resources + "/templates_en.json";
        in.loginTemplatePath = resources + "/logintemplates.json";
        in.legacyIconPath = resources + "/legacy.json";
        in.auditDataPath = resources + "/auditTowerData.json";
        in.deviceName = "test-host";
        in.systemLocaleName = "en_US";
        in.proxyServerAddress = "127.0.0.1:3128";

        CommandProcessorUI bridge;
        const QJsonObject before =
            bridge.sendCommand({{"type", "vault"}, {"action", "get_vaults"}, {"data", QJsonObject()}});
        // A reply without an error code reads as 0 here and fails as well.
        QCOMPARE(before.value("error_code").toInt(), -986);

        const QJsonObject reply = bridge.sendCommand(coreConfigurationCommand(in));
        QVERIFY2(reply.value("success").toBool(false), qPrintable(QJsonDocument(reply).toJson()));
        // Checked first because toObject() turns a missing value into an empty object, which would
        // satisfy the next line by itself.
        QVERIFY(reply.value("primary_vault").isObject());
        QVERIFY(reply.value("primary_vault").toObject().isEmpty());

        const QJsonObject update = bridge.sendCommand(updateConfigurationCommand(true, false));
        QVERIFY2(update.value("success").toBool(false), qPrintable(QJsonDocument(update).toJson()));
        const QJsonObject uuid =
            bridge.sendCommand({{"type", "utils"}, {"action", "generate_uuid"}, {"data", QJsonObject()}});
        // The text form of a UUID is 32 hex digits and 4 hyphens; a missing value has size 0.
        QCOMPARE(uuid.value("uuid").toString().size(), 36);
    }
};

QTEST_GUILESS_MAIN(CoreConfigurationTest)
#include "tst_CoreConfiguration.moc"
