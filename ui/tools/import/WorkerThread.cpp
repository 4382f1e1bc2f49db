/*
 * Runs one blocking import call in its own thread and emits the reply. The inputs must be set
 * before start(), as run() reads the members without a lock.
 */
#include "tools/import/WorkerThread.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "utils/SecureMemory.h"

namespace {

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        Kelvra::secureZero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

// size() counts characters of two bytes each, so ten characters need 20 bytes overwritten.
void wipe(QString& text)
{
    if (!text.isEmpty())
        Kelvra::secureZero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace

WorkerThread::WorkerThread(CommandProcessorUI* bridge, QObject* parent) : QThread(parent), bridge_(bridge) {}

WorkerThread::~WorkerThread()
{
    wipe(document_);
    wipe(jsonData_);
}

void WorkerThread::takeDocument(QByteArray& document)
{
    wipe(document_);
    document_ = document;
    // Gives the member its own buffer, so the wipe below clears the caller's bytes and not the
    // worker's.
    document_.detach();
    wipe(document);
}

void WorkerThread::run()
{
    // Bytes from takeDocument() take precedence over jsonData_, which is kept until the destructor
    // wipes it.
    QByteArray document = document_.isEmpty() ? jsonData_.toUtf8() : document_;
    const QJsonObject reply = bridge_->importIntoVault(document, vaultUUID_, passwordManagerName_);
    wipe(document);
    wipe(document_);
    emit completed(reply);
}

void WorkerThread::setJsonData(const QString& jsonData)
{
    if (jsonData_ == jsonData)
        return;
    jsonData_ = jsonData;
    emit jsonDataChanged(jsonData_);
}

void WorkerThread::setVaultUUID(const QString& vaultUUID)
{
    if (vaultUUID_ == vaultUUID)
        return;
    vaultUUID_ = vaultUUID;
    emit vaultUUIDChanged(vaultUUID_);
}

void WorkerThread::setPasswordManagerName(const QString& passwordManagerName)
{
    if (passwordManagerName_ == passwordManagerName)
        return;
    passwordManagerName_ = passwordManagerName;
    emit passwordManagerNameChanged(passwordManagerName_);
}
