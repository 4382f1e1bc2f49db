#pragma once

#include "CoreShape.h"

#include <QJsonObject>

// The update check's results (alert/alert_update, alert/alert_update_manual) as the core
// publishes them: every key that the core writes, the given ones in place of empty
// defaults.
namespace CoreUpdate {

// The service's answer, with the keys that the core passes on: one that the service
// leaves out as null, as "error" of an answer without one.
inline QJsonObject answer(const QJsonObject& given)
{
    const QJsonObject advisory{{"title", ""}, {"brief", ""}, {"description", ""}, {"p", 0}};
    return CoreShape::completed({{"advisory", advisory},
                                 {"error", QJsonValue()},
                                 {"tag", ""},
                                 {"update", false},
                                 {"version", ""},
                                 {"release_note", ""},
                                 {"download_url", ""},
                                 {"checksum", ""},
                                 {"version_code", ""}},
                                given);
}

// A check that failed, with the failure's code.
inline QJsonObject failed(const QJsonObject& given)
{
    return CoreShape::completed({{"error", true}, {"error_code", -1}, {"error_description", ""}}, given);
}

} // namespace CoreUpdate
