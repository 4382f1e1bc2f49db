/*
 * Keeps the full record of a granted sign-in here while the screens get only its display text,
 * which recordFor later matches with the record.
 */
#include "setup/signin/PendingSignIn.h"

#include "setup/signin/SignInRecord.h"
#include "setup/texts/Cloudutils.h"

std::optional<PendingSignIn::Outcome> PendingSignIn::relay(const QJsonObject& report, bool nextcloud)
{
    if (!awaiting_)
        return std::nullopt;
    // Clearing first drops the record of an earlier grant, so a refused report leaves nothing kept
    // and ends the wait.
    clear();
    const bool granted = report.value("result").toBool();
    if (granted) {
        record_ = report;
        awaiting_ = true;
    }
    const int code = report.value("sync_error_code_new").toInt();
    QString errorText;
    if (!granted)
        errorText =
            nextcloud ? Cloudutils::nextCloudConnectionErrorText(code) : Cloudutils::webDavConnectionErrorText(code);
    return Outcome{displayText(report), errorText};
}

QJsonObject PendingSignIn::recordFor(const QString& screenText) const { return recordFromScreen(screenText, record_); }

void PendingSignIn::clear()
{
    record_ = QJsonObject();
    awaiting_ = false;
}
