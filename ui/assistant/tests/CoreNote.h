#pragma once

#include "CoreItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>

// The data of a notification as the core gives it to the assistant over the browser
// channel: every key that the core writes for that name, the given ones in place of
// empty defaults. A template's list holds the row that each given row is completed
// with; a list that is not given stays empty. The items and the rows of logins are
// completed as the core writes them (CoreItem.h).
namespace CoreNote {

namespace detail {

inline QJsonValue completed(const QJsonValue& shape, const QJsonValue& given)
{
    if (shape.isObject() && given.isObject()) {
        QJsonObject object = given.toObject();
        const QJsonObject defaults = shape.toObject();
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            object.insert(it.key(), object.contains(it.key()) ? completed(it.value(), object.value(it.key()))
                                    : it.value().isArray()    ? QJsonValue(QJsonArray())
                                                              : it.value());
        return object;
    }
    if (shape.isArray() && given.isArray() && !shape.toArray().isEmpty()) {
        QJsonArray rows;
        for (const QJsonValue& row : given.toArray())
            rows.append(completed(shape.toArray().first(), row));
        return rows;
    }
    return given;
}

// The browser's click that a list page is asked for with.
inline QJsonObject click(const char* flag = nullptr)
{
    QJsonObject click{{"tabID", 0}, {"uuid", ""}};
    if (flag)
        click.insert("url", "");
    if (flag)
        click.insert(flag, false);
    return click;
}

inline QJsonObject connection() { return {{"name", ""}, {"path", ""}, {"pid", 0}}; }

inline const std::map<QString, QJsonObject>& shapes()
{
    static const std::map<QString, QJsonObject> shapes{
        {"ask_browser_verification",
         {{"certificates", QJsonArray()}, {"code", 0}, {"name", ""}, {"path", ""}, {"pid", 0}, {"process_name", ""}}},
        {"ask_pin_user", connection()},
        {"extension_blocker_process", {{"path", ""}, {"process_name", ""}}},
        {"old_extension_warning", {{"type", ""}}},
        {"copy_to_clipboard", {{"text", ""}}},
        // A click on a page without an address.
        {"show_default", click()},
        {"show_logins", {{"url", ""}}},
        {"show_creditcards", click("isCreditcard")},
        {"show_identities", click("isIdentity")},
        {"show_password_generator", click("isShowPwdGenerator")},
        {"update_logins", click("isChangePassword")},
        {"show_change_password", {{"domain", ""}, {"match_items", QJsonArray()}, {"url", ""}}},
        {"ask_save_url",
         {{"autofillNewTabAvailable", false},
          {"payload", QJsonObject{{"iframeURL", ""}, {"tabID", 0}, {"url", ""}, {"uuid", ""}}},
          {"selectedItem", QJsonObject{{"subtitle", ""}, {"title", ""}, {"uuid", ""}, {"vault_uuid", ""}}}}},
        {"save_item",
         {{"payload", QJsonObject{{"iframeURL", ""},
                                  {"secure_data", QJsonObject{{"password", ""}, {"username", ""}}},
                                  {"type", "update_login"},
                                  {"url", ""}}},
          {"item", QJsonObject()}}},
        {"save_update_item",
         {{"payload", QJsonObject{{"secure_data", QJsonObject{{"password", ""}, {"username", ""}}},
                                  {"type", "update_login"},
                                  {"url", ""}}},
          {"item", QJsonObject()},
          {"match_items", QJsonArray()},
          {"domain", ""}}},
        {"update_password",
         {{"url", ""},
          {"match_items", QJsonArray()},
          {"secure_data", QJsonObject{{"item_uuid", ""}, {"newPassword", ""}, {"password", ""}}}}},
    };
    return shapes;
}

} // namespace detail

inline QJsonObject data(const QString& name, const QJsonObject& given)
{
    const auto shape = detail::shapes().find(name);
    if (shape == detail::shapes().end())
        return given;
    QJsonObject data = detail::completed(shape->second, given).toObject();
    // A login typed in a form comes with the form.
    QJsonObject payload = data.value("payload").toObject();
    if (!payload.value("webform").toArray().isEmpty()) {
        payload =
            detail::completed(
                QJsonObject{{"webform", QJsonArray{QJsonObject{{"fields", QJsonArray()}, {"location", ""}}}}}, payload)
                .toObject();
        data.insert("payload", payload);
    }
    if (data.value("item").isObject()) {
        QJsonObject item = CoreItem::made(data.value("item").toObject());
        const QJsonArray forms = data.value("payload").toObject().value("webform").toArray();
        if (!forms.isEmpty() && !item.contains("form_data"))
            item.insert("form_data", QJsonArray{forms.first()});
        data.insert("item", item);
    }
    if (data.value("match_items").isArray()) {
        QJsonArray rows;
        for (const QJsonValue& row : data.value("match_items").toArray())
            rows.append(row.isObject() ? QJsonValue(CoreItem::meta(row.toObject())) : row);
        data.insert("match_items", rows);
    }
    return data;
}

} // namespace CoreNote
