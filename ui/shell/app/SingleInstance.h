#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running instance per user over a local socket. The first start holds a
// lock file and listens; a later start connects and hands over its text, which
// counts as delivered only when the first answers. A lock left by a crashed
// process is taken over and its stale socket removed. Where the socket's folder
// cannot hold the lock, the private folder of the temporary folder holds both.
// An instance that quits stops listening at once but holds the lock until it
// ends: a later start then waits for it to end and runs in its place, instead
// of handing its text to an instance that will never show it.
class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    // Decides at once (waiting at most `waitMs` for a first instance that holds
    // the lock but is not listening yet).
    explicit SingleInstanceChannel(const QString& socketPath, int waitMs = 5000, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    bool isPrimary() const { return server_ != nullptr; }
    // Secondary only: the text reached the first instance within `timeoutMs`.
    bool sendMessage(const QString& message, int timeoutMs);
    // Primary only: no later start reaches this instance any more; the lock stays held.
    void stopListening();

signals:
    void messageReceived(const QString& message);

private:
    enum class Decision { Primary, Secondary, Unanswered, LockUnwritable };
    Decision decide(const QString& path, const QDeadlineTimer& deadline);
    void listen();
    void readFrom(QLocalSocket* socket);

    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLocalSocket> client_;
};

// The socket of this user's instance: in $XDG_RUNTIME_DIR, else in a private
// folder of the temporary folder.
QString singleInstanceSocketPath(const QString& applicationName);
// That private folder of the temporary folder (the home folder when another user owns it).
QString privateSocketFolder();

// The application object that knows whether it is the running instance.
class SingleInstanceApplication : public QApplication {
    Q_OBJECT
public:
    SingleInstanceApplication(int& argc, char** argv);
    ~SingleInstanceApplication() override;

    bool isRunning() const { return !channel_->isPrimary(); }
    bool sendMessage(const QString& message, int timeoutMs) { return channel_->sendMessage(message, timeoutMs); }

signals:
    void messageReceived(const QString& message);

private:
    std::unique_ptr<SingleInstanceChannel> channel_;
};
