/*
 * Reduces typed tag text to one spelling: " Work :: Mail, :" becomes "Work:Mail".
 */
#include "lists/services/TagName.h"

#include <QRegularExpression>

QString normaliseTagName(const QString& name)
{
    static const QRegularExpression commas("[,]{1,}");
    static const QRegularExpression colons("([ ]*:[ ]*)+");
    QString text = name.simplified();
    // Commas go before the colons are merged, so that "a:,:b" ends as "a:b".
    text.remove(commas);
    text.replace(colons, ":");
    if (text.endsWith(':'))
        text.chop(1);
    if (text.startsWith(':'))
        text.remove(0, 1);
    return text;
}
