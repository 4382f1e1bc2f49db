/*
 * Answers each command sent through the bridge with JSON picked by the command's "action", so a
 * test scripts just the replies it cares about. A request reaches the scripted core, whose reply
 * function looks in the fixture's map first and falls back to the quiet replies. Either result is
 * then completed with missing keys and returned as compact JSON. Afterwards the commands that
 * arrived can be read back, filtered by action.
 */
#pragma once

#include "shell/bridge/CommandProcessorUI.h"

#include "CoreFolder.h"
#include "CoreItem.h"
#include "ScriptedCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The core's reply when it finds or changes nothing, for the actions whose reply a test
// does not script; any other action unscripted gets an empty reply.
inline QJsonObject quietCoreReply(const QString& action)
{
    static const std::map<QString, QJsonObject> quiet{
        {"add_recent", {{"success", true}}},
        {"add_history", {{"success", true}}},
        {"update_recipe", {{"success", true}}},
        {"update_webform", {{"success", true}}},
        {"delete_paired_browser", {{"success", true}}},
        {"delete_failed_browser", {{"success", true}}},
        {"delete_all_paired_browser", {{"success", true}}},
        {"get_folder_names", {{"success", true}, {"foldernames", QJsonArray()}}},
        {"get_for_item", {{"success", true}, {"attachments", QJsonArray()}}},
        {"check_update", {{"changed", false}}},
        {"generate_uuid", {{"uuid", "0c000000-0000-4000-8000-000000000001"}}},
    };
    const auto found = quiet.find(action);
    return found == quiet.end() ? QJsonObject() : found->second;
}

// A reply completed in the core's shape: the tags' and the forms' rows and a new item
// carry every key the core writes.
inline QJsonObject inTheCoresShape(const QString& action, QJsonObject reply)
{
    // A missing or non-array key leaves the reply as it is, so a scripted {"success": false} does
    // not gain an empty list.
    const auto rows = [&reply](const char* key, const std::function<QJsonValue(const QJsonValue&)>& complete) {
        if (!reply.value(key).isArray())
            return;
        QJsonArray list;
        for (const QJsonValue& row : reply.value(key).toArray())
            list.append(complete(row));
        reply.insert(key, list);
    };
    if (action == "get_folder_names") {
        // Each row is itself an array of tags: in [["a", {...}]] the string "a" stays and the
        // object is completed. A row that is not an array becomes an empty one.
        rows("foldernames", [](const QJsonValue& path) {
            QJsonArray tags;
            for (const QJsonValue& tag : path.toArray())
                tags.append(tag.isObject() ? QJsonValue(CoreFolder::tag(tag.toObject())) : tag);
            return QJsonValue(tags);
        });
    } else if (action == "get_matching_tags") {
        rows("folders", [](const QJsonValue& tag) {
            return tag.isObject() ? QJsonValue(CoreFolder::matching(tag.toObject())) : tag;
        });
    } else if (action == "get_webform") {
        rows("webform", [](const QJsonValue& form) {
            if (!form.isObject())
                return form;
            QJsonObject completed = form.toObject();
            if (!completed.contains("location"))
                completed.insert("location", "");
            // A form without "fields" ends up with an empty array, since toArray() on a missing
            // value is empty.
            QJsonArray fields;
            for (const QJsonValue& field : completed.value("fields").toArray()) {
                QJsonObject one = field.toObject();
                // Given keys win: {"htmlID": "user"} keeps "user" and gains the other three as
                // empty strings.
                for (const char* key : {"htmlID", "htmlName", "htmlPlaceholder", "htmlValue"})
                    if (!one.contains(key))
                        one.insert(key, "");
                fields.append(one);
            }
            completed.insert("fields", fields);
            return QJsonValue(completed);
        });
    } else if (action == "create_item" && reply.value("item").isObject()) {
        reply.insert("item", CoreItem::made(reply.value("item").toObject()));
    }
    return reply;
}

// A scripted core whose replies are chosen by the command's action; every
// command that reached it is kept as a parsed object.
struct CoreFixture {
    // Declared before the bridge because members are initialised in this order and the bridge is
    // built from it.
    std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>();
    CommandProcessorUI bridge{core};
    std::map<QString, QJsonObject> replies;

    CoreFixture()
    {
        // The map is read at each request, so replies may be set or changed between commands. A
        // scripted entry replaces the quiet reply whole, without merging. The captured pointer
        // ties the function to this object: a copied fixture would share the core and still answer
        // from the original's map.
        core->reply = [this](const QJsonObject& request, const std::string&) {
            const QString action = request.value("action").toString();
            const auto found = replies.find(action);
            const QJsonObject reply =
                inTheCoresShape(action, found == replies.end() ? quietCoreReply(action) : found->second);
            return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
        };
    }

    // An empty action returns every command, including an empty object for text that does not
    // parse as a JSON object.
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
