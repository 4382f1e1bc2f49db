#pragma once

#include <QJsonObject>

// The reply of a core handler that answers with the request's data and its own keys
// (audit/check_pwned_all, audit/get_pwned_status, icon/get_fav_url_for_domain): the data
// asked with, the given keys over it.
namespace CoreEcho {

inline QJsonObject echoed(const QJsonObject& command, const QJsonObject& given)
{
    QJsonObject reply = command.value("data").toObject();
    for (auto it = given.begin(); it != given.end(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

} // namespace CoreEcho
