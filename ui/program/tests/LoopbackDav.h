#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The adaptor tests' Apache with mod_dav on 127.0.0.1 (user "u", password "p"), started when
// it is first asked for and stopped with this object; it ends when its standard input closes.
class LoopbackDav {
public:
    LoopbackDav() = default;
    LoopbackDav(const LoopbackDav&) = delete;
    LoopbackDav& operator=(const LoopbackDav&) = delete;
    ~LoopbackDav()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(15000))
            process_.kill();
    }

    // The WebDAV folder's address, or an empty text when the server could not start.
    QString url()
    {
        if (!asked_) {
            asked_ = true;
            start();
        }
        return url_;
    }

private:
    void start()
    {
        process_.setProgram("/usr/bin/python3");
        process_.setArguments({KELVRA_APACHE_DAV, "--dir", dir_.path()});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000))
                return;
        const QJsonObject ready = QJsonDocument::fromJson(process_.readLine()).object();
        if (ready.contains("port"))
            url_ = QString("http://127.0.0.1:%1/basic/").arg(ready.value("port").toInt());
    }

    QTemporaryDir dir_;
    QProcess process_;
    bool asked_ = false;
    QString url_;
};
