#pragma once
// The program's own core on a data folder of the test, with the set-up services over it,
// and the throw-away Apache with mod_dav of the adaptor tests on 127.0.0.1.

#include "setup/services/SetupServices.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include <QJsonDocument>
#include <QProcess>
#include <QString>

#include <memory>

inline void typeSecret(SecureInput& input, const QString& text)
{
    QString field = text;
    input.append(field, field.size(), true);
}

struct RealCore {
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<PrimaryVault> primary;

    QJsonObject master(const char* action, const QJsonObject& data = {}) const
    {
        return bridge->sendCommand({{"type", "master"}, {"action", action}, {"data", data}});
    }

    // Configures the core on `root` (with a trailing "/") and fills the set-up services.
    bool start(const QString& root)
    {
        bridge = std::make_unique<CommandProcessorUI>();
        ProtectedText::setBridge(bridge.get());
        events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
        const QJsonObject config{{"root_path", root},
                                 {"asset_path", root + "assets/"},
                                 {"temp_path", root + "temp/"},
                                 {"device_name", "Test device"},
                                 {"template_path", root + "templates.json"},
                                 {"logintemplate_path", root + "logintemplates.json"},
                                 {"legacyicon_path", root + "legacy.json"},
                                 {"net_config", QJsonObject()},
                                 {"update_and_analytics_config", QJsonObject()}};
        if (!master("config", config).value("success").toBool())
            return false;
        preferences = std::make_unique<Preferences>(root);
        secure = std::make_unique<SecurePreferences>(bridge.get());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        SetupServices& services = setupServices();
        services = SetupServices();
        services.bridge = bridge.get();
        services.notifications = events.get();
        services.preferences = preferences.get();
        services.securePreferences = secure.get();
        services.primaryVault = primary.get();
        services.redirects = new RedirectSource(events.get());
        services.openUrl = [](const QString&) { return true; };
        services.tempFolder = root + "temp/";
        return true;
    }
    ~RealCore()
    {
        setupServices() = SetupServices();
        ProtectedText::setBridge(nullptr);
    }
};

// One of the adaptor tests' Python servers (it prints one JSON line when ready and ends when
// its standard input closes).
class ScriptServer {
public:
    bool start(const QString& script, const QStringList& args)
    {
        process_.setProgram("/usr/bin/python3");
        process_.setArguments(QStringList{KELVRA_SOURCE_DIR "/core/tests/adapter/" + script} + args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000))
                return false;
        ready_ = QJsonDocument::fromJson(process_.readLine()).object();
        return ready_.contains("port");
    }
    ~ScriptServer()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(15000);
    }
    QString origin() const
    {
        return QString("%1://127.0.0.1:%2")
            .arg(ready_.value("scheme").toString("http"))
            .arg(ready_.value("port").toInt());
    }
    const QJsonObject& ready() const { return ready_; }

private:
    QProcess process_;
    QJsonObject ready_;
};

// apache_dav.py of the adaptor tests: WebDAV below /basic/ for user "u", password "p"; with
// `tls`, over HTTPS only with a fresh self-signed certificate.
class Apache {
public:
    bool start(const QString& dir, bool tls = false)
    {
        return server_.start("apache_dav.py", tls ? QStringList{"--dir", dir, "--tls"} : QStringList{"--dir", dir});
    }
    QString url() const { return server_.origin() + "/basic/"; }
    QString folder() const { return server_.ready().value("root").toString() + "/basic/"; }

private:
    ScriptServer server_;
};
