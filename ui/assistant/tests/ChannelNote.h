#pragma once

#include "assistant/bridge/SecureJson.h"
#include "assistant/dispatch/MessagingHelper.h"

#include "CoreNote.h"
#include "ScriptedReplyLog.h"

#include <QJsonDocument>
#include <QString>

// Gives the assistant a notification as the browser channel's, recorded first so that
// its shape is held against what the real core publishes. The tests protect texts as
// ScriptedCore does ("enc:" and the plain text). A notification that departs from the
// core on purpose, to show how the assistant copes, is passed as deliberate; any other one
// is completed in the core's shape (CoreNote.h).
inline void deliverAsTheChannel(MessagingHelper& messaging, const QString& name, const SecureJson& given,
                                const QString& client, bool deliberate = false)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(SecureJsonText::dump(given)));
    const QJsonValue value = parsed.isArray() ? QJsonValue(parsed.array())
                             : deliberate     ? QJsonValue(parsed.object())
                                              : QJsonValue(CoreNote::data(name, parsed.object()));
    const SecureJson data =
        value.isObject()
            ? SecureJsonText::parse(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString())
            : given;
    ScriptedReplyLog::recordHelper(
        "ScriptedChannel", name, value, !client.isEmpty(),
        [](const std::string& text) {
            return text.rfind("enc:", 0) == 0 ? Kelvra::makeSecureString(text.substr(4).c_str()) : nullptr;
        },
        deliberate);
    messaging.handleHelperNotification(name, data, client);
}
