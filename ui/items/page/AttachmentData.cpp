#include "items/page/AttachmentData.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QPointer>

namespace {

constexpr int kText = 1;
constexpr int kBase64 = 2;

QPointer<CommandProcessorUI> gBridge;

} // namespace

AttachmentData::AttachmentData(QQuickItem* parent) : QQuickItem(parent) {}

void AttachmentData::setCommandBridge(CommandProcessorUI* bridge) { gBridge = bridge; }

QString AttachmentData::fetchData(QString vaultUUID, QString attachmentUUID, int type)
{
    type_ = type;
    vaultUuid_ = vaultUUID;
    attachmentUuid_ = attachmentUUID;
    if ((type == kText || type == kBase64) && gBridge) {
        const QJsonObject command{{"type", "attachment"},
                                  {"action", "fetch_attachment"},
                                  {"data", QJsonObject{{"uuid", attachmentUUID}, {"vault_uuid", vaultUUID}}}};
        const quint64 load = ++latestLoad_;
        gBridge->runInBackground(command, this, [this, load](const QJsonObject& result) {
            if (load == latestLoad_)
                getData(result);
        });
    }
    return data_;
}

void AttachmentData::getData(QJsonObject resultJSON)
{
    const QJsonObject reply = resultJSON.value("data").toObject();
    if (!reply.value("success").toBool(false)) {
        emit errorOccured(downloadStatus());
        return;
    }
    if (type_ == kText) {
        QByteArray bytes = QByteArray::fromBase64(reply.value("data").toString().toLatin1());
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        data_ = QString::fromUtf8(bytes);
    } else {
        data_ = reply.value("data").toString();
    }
    emit dataChanged(data_);
}

int AttachmentData::downloadStatus() const
{
    if (!gBridge)
        return 0;
    const QJsonObject reply =
        gBridge->sendCloudCommand({{"action", "get_attachment_download_status"},
                                   {"type", "sync"},
                                   {"data", QJsonObject{{"vault_uuid", vaultUuid_}, {"uuid", attachmentUuid_}}}});
    const QJsonValue status = reply.value("att_completed");
    return status.isDouble() && status.toDouble() == static_cast<int>(status.toDouble()) ? status.toInt() : 0;
}
