#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The adaptor tests' Apache with mod_dav on 127.0.0.1 (user "u", password "p"; below
// /remote.php/dav/files/alice/ user "alice", password "app-password"), passing the Nextcloud
// login flow on to a server on 127.0.0.1; started when it is first asked for and stopped with
// this object. It ends when its standard input closes.
class LoopbackDav {
public:
    explicit LoopbackDav(int loginFlowPort) : loginFlowPort_(loginFlowPort) {}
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

    // "http://127.0.0.1:<port>", or an empty text when the server could not start.
    QString origin()
    {
        if (!asked_) {
            asked_ = true;
            start();
        }
        return origin_;
    }
    // The WebDAV folder of user "u", or an empty text.
    QString url() { return origin().isEmpty() ? QString() : origin_ + "/basic/"; }

private:
    void start()
    {
        process_.setProgram("/usr/bin/python3");
        process_.setArguments({KELVRA_APACHE_DAV, "--dir", dir_.path(), "--proxy", QString::number(loginFlowPort_)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000))
                return;
        const QJsonObject ready = QJsonDocument::fromJson(process_.readLine()).object();
        if (ready.contains("port"))
            origin_ = QString("http://127.0.0.1:%1").arg(ready.value("port").toInt());
    }

    QTemporaryDir dir_;
    QProcess process_;
    const int loginFlowPort_;
    bool asked_ = false;
    QString origin_;
};
