#include "shell/app/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kMaxMessageBytes = 1 << 20;
constexpr char kAck = '\x06';

bool connectTo(QLocalSocket& socket, const QString& path)
{
    socket.connectToServer(path);
    return socket.waitForConnected(200);
}

QByteArray frame(const QString& message)
{
    const QByteArray text = message.toUtf8();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<quint32>(text.size());
    bytes.append(text);
    return bytes;
}

} // namespace

QString privateSocketFolder()
{
    // A folder of our own, private to this user; refused when someone else owns it.
    QString folder = QDir::tempPath() + QString("/kelvra-%1").arg(getuid());
    mkdir(QFile::encodeName(folder).constData(), 0700);
    struct stat info {};
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != getuid() || !S_ISDIR(info.st_mode))
        return QDir::homePath();
    chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString singleInstanceSocketPath(const QString& applicationName)
{
    QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = privateSocketFolder();
    return QDir(folder).filePath(applicationName + ".socket");
}

SingleInstanceChannel::SingleInstanceChannel(const QString& socketPath, int waitMs, QObject* parent) : QObject(parent)
{
    const QDeadlineTimer deadline(waitMs);
    // A runtime folder that cannot hold the lock (read-only, full) would leave every start
    // unguarded; the private folder of the temporary folder then holds both, for every start alike.
    const QString fallback = QDir(privateSocketFolder()).filePath(QFileInfo(socketPath).fileName());
    for (const QString& path : {socketPath, fallback}) {
        if (decide(path, deadline) != Decision::LockUnwritable)
            return;
        if (path == fallback)
            break;
    }
    // No folder holds a lock: the program runs without the single-instance guard.
    listen();
}

SingleInstanceChannel::Decision SingleInstanceChannel::decide(const QString& path, const QDeadlineTimer& deadline)
{
    socketPath_ = path;
    lock_ = std::make_unique<QLockFile>(path + ".lock");
    // Never stale by age: only a lock whose process has gone is taken over.
    lock_->setStaleLockTime(0);
    for (;;) {
        auto socket = std::make_unique<QLocalSocket>();
        if (connectTo(*socket, socketPath_)) {
            client_ = std::move(socket);
            return Decision::Secondary;
        }
        if (lock_->tryLock(0)) {
            listen();
            return Decision::Primary;
        }
        if (lock_->error() == QLockFile::PermissionError || lock_->error() == QLockFile::UnknownError)
            return Decision::LockUnwritable;
        if (deadline.hasExpired())
            return Decision::Unanswered; // a first instance holds the lock but does not listen
        QThread::msleep(20);
    }
}

SingleInstanceChannel::~SingleInstanceChannel() { stopListening(); }

void SingleInstanceChannel::stopListening()
{
    // Closing removes the socket file, so a later start finds no one to hand its text to.
    if (server_)
        server_->close();
}

void SingleInstanceChannel::listen()
{
    // A socket file left by a crashed first instance would make listen() fail.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(socketPath_);
    chmod(QFile::encodeName(socketPath_).constData(), 0600);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
}

void SingleInstanceChannel::readFrom(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32)))
        return;
    QDataStream in(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    in >> size;
    if (size > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32) + size))
        return;
    socket->read(sizeof(quint32));
    const QString message = QString::fromUtf8(socket->read(size));
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    emit messageReceived(message);
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
}

bool SingleInstanceChannel::sendMessage(const QString& message, int timeoutMs)
{
    if (!client_)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    client_->write(frame(message));
    while (client_->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !client_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (client_->bytesAvailable() < 1) {
        if (deadline.hasExpired() || !client_->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return client_->read(&answer, 1) == 1 && answer == kAck;
}

SingleInstanceApplication::SingleInstanceApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      channel_(std::make_unique<SingleInstanceChannel>(singleInstanceSocketPath(applicationName())))
{
    connect(channel_.get(), &SingleInstanceChannel::messageReceived, this, &SingleInstanceApplication::messageReceived);
    // Its teardown can take a while; a start meanwhile waits for the lock instead.
    connect(this, &QCoreApplication::aboutToQuit, channel_.get(), &SingleInstanceChannel::stopListening);
}

SingleInstanceApplication::~SingleInstanceApplication() = default;
