#pragma once

#include "ScriptedReplyLog.h"

#include <QJsonObject>
#include <QString>

// Gives a model an event as the core publishes it, recorded first so that its name, type
// and data are held against what the real core publishes. An event that departs from the
// core on purpose, to show how the model copes, is passed as deliberate.
template <typename Model>
void publishAsTheCore(Model& model, const QString& name, const QString& type, const QJsonObject& data = {},
                      bool deliberate = false)
{
    ScriptedReplyLog::recordEvent(
        "AssistantEvents", name, type, data, false, [](const std::string&) { return nullptr; }, deliberate);
    model.handleNotification(name, type, data, QStringLiteral("primary"));
}
