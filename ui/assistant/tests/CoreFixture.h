#pragma once

#include "shell/bridge/CommandProcessorUI.h"

#include "ScriptedCore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A scripted core whose replies are chosen by the command's action; every
// command that reached it is kept as a parsed object.
struct CoreFixture {
    std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>();
    CommandProcessorUI bridge{core};
    std::map<QString, QJsonObject> replies;

    CoreFixture()
    {
        core->reply = [this](const QJsonObject& request, const std::string&) {
            const auto found = replies.find(request.value("action").toString());
            const QJsonObject reply = found == replies.end() ? QJsonObject() : found->second;
            return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
        };
    }

    std::vector<QJsonObject> commands(const QString& action = QString()) const
    {
        std::vector<QJsonObject> list;
        for (const std::string& text : core->requests()) {
            const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            if (action.isEmpty() || object.value("action").toString() == action)
                list.push_back(object);
        }
        return list;
    }
};
