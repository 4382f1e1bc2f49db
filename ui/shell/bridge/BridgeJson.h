#pragma once

#include <QJsonObject>

#include <string>

namespace Shell {

// A command object as the core takes it: the indented JSON layout in UTF-8,
// cut at the first NUL byte.
std::string requestText(const QJsonObject& command);
// A reply text as the caller reads it: the object of the JSON document, or an
// empty object for text that is not a JSON object.
QJsonObject replyObject(const std::string& reply);
// "success" only when it is the JSON value true.
bool replySucceeded(const QJsonObject& reply);
// The reply of a core call that threw: the core's own form for an escaped exception.
std::string exceptionReply(const char* what);

} // namespace Shell
