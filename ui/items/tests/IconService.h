#pragma once
// Starts favicon_service.py (beside this file) over TLS on 127.0.0.1 and makes the core's
// transfers trust its certificate. The script's header lists its endpoints and records.

#include "utils/NetworkConfig.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

class IconService {
public:
    // `folder` holds what the service serves and records.
    explicit IconService(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder);
        process_.start("python3", {"-u", QString(ITEMS_TESTS_DIR) + "/favicon_service.py", folder});
        if (!process_.waitForReadyRead(20000))
            return;
        const QJsonObject ready = QJsonDocument::fromJson(process_.readLine()).object();
        port_ = ready.value("port").toInt();
        Kelvra::NetworkConfig::getInstance().setFromJson(
            {{"proxy_info_object",
              {{"proxy_type", 0},
               {"proxy_hostname", ""},
               {"proxy_port", 80},
               {"proxy_protocol", 0},
               {"proxy_username", ""},
               {"proxy_password", ""}}},
             {"net_config_ca_cert_path", ready.value("ca").toString().toStdString()}});
    }
    ~IconService()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    IconService(const IconService&) = delete;
    IconService& operator=(const IconService&) = delete;

    int port() const { return port_; }
    QString origin() const { return QString("https://127.0.0.1:%1").arg(port_); }
    QString url(const QString& path) const { return origin() + path; }
    const QString& folder() const { return folder_; }

    // The records of one file of the folder ("gets", "requests", "transfers").
    QJsonArray records(const QString& name) const
    {
        QFile file(folder_ + "/" + name + ".jsonl");
        QJsonArray out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(QJsonDocument::fromJson("[" + line + "]").array().at(0));
        return out;
    }

private:
    QString folder_;
    QProcess process_;
    int port_ = 0;
};
