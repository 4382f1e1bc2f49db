#pragma once

#include "CoreShape.h"

#include <QJsonObject>
#include <QString>

// The breach check's replies and events as the core gives them: every key that the core
// writes, the given ones in place of empty defaults.
namespace CoreAudit {

// audit/check_pwned, check_pwned_all and retry_last_pwned: the core answers with the
// request's data and, for a batch, its counts.
inline QJsonObject echoed(const QJsonObject& requestData, const QJsonObject& given)
{
    return CoreShape::completed(requestData, given);
}

// audit/get_pwned_status: the request's data and every count.
inline QJsonObject status(const QJsonObject& requestData, const QJsonObject& given)
{
    return echoed(requestData,
                  CoreShape::completed(
                      {{"totalCount", 0}, {"toCheckCount", 0}, {"pwnedCount", 0}, {"isCheckedOnce", false}}, given));
}

// A check's result as the core publishes it (audit/pwnd_result, and in a batch
// pwnd_partial_result and pwnd_partial_finish), with the details of the request that it
// answers: a finished check tells whether the password was found, and how often when it
// was. A failed one tells what the service's answer told: the code and message of an
// answer with an error, nothing of one that could not be read.
inline QJsonObject result(const QJsonObject& given, bool inABatch)
{
    const QJsonObject details =
        inABatch ? QJsonObject{{"checkAll", true}, {"item_field_uid", 0}, {"uuid", ""}, {"vault_uuid", ""}}
                 : QJsonObject{{"item_field_uid", 0}, {"pwned_checker_type", ""}, {"uuid", ""}, {"vault_uuid", ""}};
    QJsonObject result = CoreShape::completed({{"error", false}}, given);
    result.insert("details", CoreShape::completed(details, given.value("details").toObject()));
    if (!result.value("error").toBool()) {
        result = CoreShape::completed({{"isPasswordPwned", false}}, result);
        if (result.value("isPasswordPwned").toBool())
            result = CoreShape::completed({{"pwnedPasswordCount", 0}}, result);
    }
    return result;
}

// The result event of that name.
inline QJsonObject result(const QString& name, const QJsonObject& given)
{
    return result(given, name != QLatin1String("pwnd_result"));
}

} // namespace CoreAudit
