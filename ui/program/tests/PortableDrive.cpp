/*
 * Lays out a temporary drive around a copy of the running executable and starts that copy as a
 * separate process. The constructor reports failure only through isReady, so check it before run.
 * The copy and the data folders live under root_ and are removed with it.
 */
#include "PortableDrive.h"

#include "shell/portable/PortableSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

PortableDrive::PortableDrive()
    : appFolder_(root_.filePath("Kelvra/App")),
      program_(appFolder_ + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      environment_(QProcessEnvironment::systemEnvironment())
{
    const QString run = root_.filePath("run");
    // The chain stops at its first failure. The folders come before the copy because QFile::copy
    // creates none, and the runtime folder is narrowed to its owner, as XDG_RUNTIME_DIR requires.
    ready_ = root_.isValid() && QDir().mkpath(appFolder_) && QDir().mkpath(run) &&
             QFile::copy(QCoreApplication::applicationFilePath(), program_) &&
             QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_.insert("XDG_RUNTIME_DIR", run);
    environment_.insert("XDG_CONFIG_HOME", root_.filePath("config"));
    environment_.insert("XDG_DATA_HOME", root_.filePath("share"));
    environment_.insert("XDG_CACHE_HOME", root_.filePath("cache"));
}

QString PortableDrive::dataFolder(const QString& name) const
{
    const QString data = root_.filePath(name);
    QDir().mkpath(data);
    return data;
}

void PortableDrive::useData(const QString& data) const
{
    PortableSettings used(appFolder_);
    used.addRecentPath(data);
    used.setLastAccessedPath(data);
}

int PortableDrive::run(const QStringList& arguments, int timeoutMs) const
{
    QProcess program;
    program.setProcessEnvironment(environment_);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(program_, arguments);
    // A program that never started also gives -1. After a timeout, the QProcess destructor kills
    // the child that is still running.
    if (!program.waitForFinished(timeoutMs) || program.exitStatus() != QProcess::NormalExit)
        return -1;
    return program.exitCode();
}
