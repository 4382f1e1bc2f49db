/*
 * Turns command objects into the text the core takes and reply texts back into objects, where
 * anything unreadable ends as an empty object and so as a failure.
 */
#include "shell/bridge/BridgeJson.h"

#include <QJsonDocument>

#include <cstring>

namespace Shell {

namespace {

// strnlen stops at size, so bytes without a closing NUL are allowed: "ab" of size 2 stays "ab".
std::string upToFirstNul(const char* bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

} // namespace

std::string requestText(const QJsonObject& command)
{
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Indented);
    return upToFirstNul(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QJsonObject replyObject(const std::string& reply)
{
    const std::string text = upToFirstNul(reply.data(), reply.size());
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return document.isObject() ? document.object() : QJsonObject();
}

bool replySucceeded(const QJsonObject& reply) { return reply.value(QStringLiteral("success")).toBool(false); }

std::string exceptionReply(const char* what)
{
    // replySucceeded gives false for this object, so a throw can be handled like an ordinary
    // failed reply.
    QJsonObject reply{{"error", QStringLiteral("Exception occur. ") + QString::fromUtf8(what)},
                      {"error_code", -990},
                      {"success", false}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace Shell
