/*
 * Fetches an attachment through one bridge pointer shared by the whole process and keeps its
 * content in data_, which is wiped before it is replaced or destroyed. fetchData remembers the
 * request and sends it in the background; getData reads the reply by the type kept there and
 * signals the content, or the download status when the reply reports failure. setCommandBridge has
 * to come first, since fetchData without a bridge sends nothing.
 */
#include "items/page/AttachmentData.h"

#include "items/services/WipedBuffers.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QPointer>

namespace {

constexpr int kText = 1;
constexpr int kBase64 = 2;

QPointer<CommandProcessorUI> gBridge;

} // namespace

AttachmentData::AttachmentData(QQuickItem* parent) : QQuickItem(parent) {}

AttachmentData::~AttachmentData() { WipedBuffers::wipe(data_); }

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
        // If load 2 starts while load 1 is still running, the answer carrying 1 no longer equals
        // latestLoad_ and is ignored.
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
        QString base64 = reply.value("data").toString();
        QByteArray encoded = base64.toLatin1();
        WipedBuffers::wipe(base64);
        QByteArray bytes = QByteArray::fromBase64(encoded);
        WipedBuffers::wipe(encoded);
        // The text ends at the first NUL byte: the bytes 41 42 00 43 give "AB".
        const int zero = bytes.indexOf('\0');
        replaceData(QString::fromUtf8(bytes.constData(), zero >= 0 ? zero : bytes.size()));
        WipedBuffers::wipe(bytes);
    } else {
        replaceData(reply.value("data").toString());
    }
    emit dataChanged(data_);
}

void AttachmentData::replaceData(QString content)
{
    WipedBuffers::wipe(data_);
    data_ = std::move(content);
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
    // A status counts only as a whole number: 3.0 gives 3, while 2.5, a text or a missing value
    // gives 0.
    return status.isDouble() && status.toDouble() == static_cast<int>(status.toDouble()) ? status.toInt() : 0;
}
