/*
 * Drives an import in two steps that share output_. startExternalImport() fills it with a
 * document, from the helper process or straight from a file, and reports the item count;
 * startInternalImport() then waits for the backup gate and gives a copy to a worker thread. The
 * first step must therefore have run before the second. Errors are set before the matching
 * completion signal, so a receiver can read the reason at once.
 */
#include "tools/import/PasswordImport.h"

#include "tools/import/ImportArguments.h"
#include "tools/import/ImportBackupGate.h"
#include "tools/import/WorkerThread.h"

#include "shell/prefs/FilePath.h"
#include "shell/prefs/Preferences.h"

#include "utils/SecureMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#ifndef KELVRA_CSV_FORMATS_HELP_URL
#define KELVRA_CSV_FORMATS_HELP_URL ""
#endif

namespace {

// Created on first use and shared by every instance, which avoids depending on the order in which
// static objects are initialized.
PasswordImport::Services& services()
{
    static PasswordImport::Services shared;
    return shared;
}

// Translates Qt's process errors into the fixed numbers users see; a crash, for instance, reads
// "Error -9998".
int helperErrorCode(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return PasswordImport::FailedToStart;
    case QProcess::Crashed:
        return PasswordImport::Crashed;
    case QProcess::Timedout:
        return PasswordImport::TimedOut;
    case QProcess::ReadError:
        return PasswordImport::ReadError;
    case QProcess::WriteError:
        return PasswordImport::WriteError;
    default:
        return PasswordImport::UnknownError;
    }
}

QString failureText(int code) { return PasswordImport::tr("Something went wrong. Error %1").arg(code); }

} // namespace

// Each import reads the services when it starts, so they have to be set before the first one.
void PasswordImport::setServices(Services shared) { services() = std::move(shared); }

QString PasswordImport::csvFormatsUrl() { return QStringLiteral(KELVRA_CSV_FORMATS_HELP_URL); }

PasswordImport::PasswordImport(QQuickItem* parent) : QQuickItem(parent), process_(new QProcess(this))
{
    connect(process_, &QProcess::errorOccurred, this, &PasswordImport::handleErrorOccurred);
    connect(process_, &QProcess::readyReadStandardOutput, this, &PasswordImport::handleReadyReadStandardOutput);
    connect(process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &PasswordImport::handleFinished);
    connect(process_, &QProcess::readyReadStandardError, this, &PasswordImport::handleReadyReadStandardError);
    // Asks a running helper to end when the application quits, so that it does not outlive it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, process_, &QProcess::terminate);
        connect(app, &QObject::destroyed, process_, &QProcess::terminate);
    }
}

PasswordImport::~PasswordImport()
{
    // Disconnected first, since stopping the helper would otherwise call handlers on an object
    // already being destroyed. The helper gets one second to end by itself before it is killed.
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(1000))
            process_->kill();
    }
    wipeOutput();
}

void PasswordImport::wipeOutput()
{
    // Overwritten before clear(), which only releases the memory and would leave the secrets in
    // it.
    if (!output_.isEmpty())
        Kelvra::secureZero(output_.data(), static_cast<size_t>(output_.size()));
    output_.clear();
}

void PasswordImport::startExternalImport()
{
    // A second call while the helper runs is ignored without any signal, so the output of two runs
    // cannot mix.
    if (process_->state() != QProcess::NotRunning)
        return;
    setError(QString());
    wipeOutput();
    if (shortName_ == "kelvra") {
        QFile file(filePath_);
        if (file.open(QIODevice::ReadOnly))
            output_ = file.readAll();
        reportDocument();
        return;
    }
    const Services& shared = services();
    const QString selected = shared.preferences ? shared.preferences->selectedLanguage() : QString("default");
    const QString system = shared.systemLanguage ? shared.systemLanguage() : QString();
    process_->start(shared.helperProgram, importHelperArguments(shortName_, filePath_, selected, system),
                    QIODevice::ReadWrite);
    // A helper that cannot start has already reported its failure.
    if (process_->state() != QProcess::NotRunning)
        setRunning(true);
}

void PasswordImport::cancelExternalImport()
{
    // Killing makes QProcess report a crash: handleErrorOccurred() shows the failure, then
    // handleFinished() sees CrashExit and wipes the partial output.
    if (process_->state() != QProcess::NotRunning)
        process_->kill();
}

void PasswordImport::handleReadyReadStandardOutput() { output_.append(process_->readAllStandardOutput()); }

void PasswordImport::handleReadyReadStandardError()
{
    // Drained so the helper never blocks on a full pipe; what it says is not kept.
    QByteArray discarded = process_->readAllStandardError();
    if (!discarded.isEmpty())
        Kelvra::secureZero(discarded.data(), static_cast<size_t>(discarded.size()));
    // Any text on standard error counts as a failure, but the helper is not stopped. If it later
    // exits with code 0, handleFinished() clears this error and reports the document.
    reportFailure(WroteToStandardError);
}

void PasswordImport::handleErrorOccurred() { reportFailure(helperErrorCode(process_->error())); }

void PasswordImport::reportFailure(int code)
{
    setError(failureText(code));
    setRunning(false);
    // An empty object with a count of 0 marks the failed attempt.
    emit externalImportCompleted(QJsonObject(), 0);
}

void PasswordImport::handleFinished()
{
    // Takes what is still buffered before close() discards it; without this the end of the
    // document could be lost.
    output_.append(process_->readAllStandardOutput());
    process_->close();
    // A crash or a cancel was reported by the error handler; its output is no document.
    if (process_->exitStatus() == QProcess::CrashExit) {
        wipeOutput();
        return;
    }
    if (process_->exitCode() == 0)
        setError(QString());
    reportDocument();
}

void PasswordImport::reportDocument()
{
    // Output that is not a JSON object parses to an empty one, so the count becomes 0 instead of
    // the call failing.
    const QJsonObject document = QJsonDocument::fromJson(output_).object();
    emit externalImportCompleted(document, document.value("items").toArray().size());
    setRunning(false);
}

void PasswordImport::startInternalImport(const QString& vaultUUID)
{
    setError(QString());
    setRunning(true);
    const Services& shared = services();
    // The import backup must hold the vault as it was before the import.
    auto* gate = new ImportBackupGate(shared.backups, shared.backupWaitMs, this);
    // Connected before start(), because the gate may decide during that call. A gate decides only
    // once, so every import makes a new one; deleteLater() is needed because the gate is still
    // emitting when this runs.
    connect(gate, &ImportBackupGate::decided, this, [this, gate, vaultUUID](ImportBackupGate::Outcome outcome) {
        gate->deleteLater();
        if (outcome == ImportBackupGate::Proceed)
            startWorker(vaultUUID);
        else if (outcome == ImportBackupGate::BackupFailed)
            stopImport(tr("Your current data could not be backed up, so nothing was imported."));
        else
            stopImport(tr("The backup of your current data did not finish in time, so nothing was imported."));
    });
    gate->start(shared.announceImportStart);
}

void PasswordImport::stopImport(const QString& reason)
{
    setError(reason);
    setRunning(false);
    emit internalImportCompleted(false);
}

void PasswordImport::startWorker(const QString& vaultUUID)
{
    // Has no parent, so destroying this item cannot delete a thread that is still running; the
    // worker deletes itself once finished.
    auto* worker = new WorkerThread(services().bridge);
    connect(worker, &WorkerThread::completed, this, &PasswordImport::handleWorkerCompleted);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The worker wipes what it is given; the document stays here for a retry.
    QByteArray copy(output_.constData(), output_.size());
    // The copy was built from pointer and size, which duplicates the bytes; the worker's wiping
    // therefore never reaches output_.
    worker->takeDocument(copy);
    worker->setVaultUUID(vaultUUID);
    worker->setPasswordManagerName(selectedPwdManagerName_);
    worker->start(QThread::InheritPriority);
}

// Delivered on this item's thread, as the signal is emitted from the worker's. After a refusal
// output_ is kept, so startInternalImport() can be called again without running the helper.
void PasswordImport::handleWorkerCompleted(const QJsonObject& reply)
{
    const bool success = reply.value("success").toBool();
    // The core's own text may quote the document, so only its code is shown.
    if (success)
        wipeOutput();
    else
        setError(failureText(reply.value("error_code").toInt()));
    setRunning(false);
    emit internalImportCompleted(success);
}

void PasswordImport::setFileurl(const QString& fileurl)
{
    if (fileurl_ == fileurl)
        return;
    fileurl_ = fileurl;
    // The only place that sets filePath_, so the path always follows the URL.
    filePath_ = normalizedFilePath(fileurl);
    emit fileurlChanged(fileurl_);
}

void PasswordImport::setShortName(const QString& shortName)
{
    // Like the other setters, returns on an equal value, which keeps QML bindings from looping.
    if (shortName_ == shortName)
        return;
    shortName_ = shortName;
    emit shortNameChanged(shortName_);
}

void PasswordImport::setError(const QString& error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged(error_);
}

void PasswordImport::setRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged(running_);
}

void PasswordImport::setSelectedPwdManagerName(const QString& selectedPwdManagerName)
{
    if (selectedPwdManagerName_ == selectedPwdManagerName)
        return;
    selectedPwdManagerName_ = selectedPwdManagerName;
    emit selectedPwdManagerNameChanged(selectedPwdManagerName_);
}
