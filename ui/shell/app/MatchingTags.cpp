/*
 * Fetches tag suggestions through the bridge; a null bridge or a reply without a "folders" array
 * gives an empty list.
 */
#include "shell/app/MatchingTags.h"

#include "shell/app/CommandBuilders.h"

#include <QJsonArray>

QVariantList matchingTags(CommandProcessorUI* bridge, const QString& tag, const QString& parentTagPath)
{
    if (!bridge)
        return {};
    const QJsonValue folders = fetchMatchingTags(tag, parentTagPath, bridge).value("folders");
    return folders.isArray() ? folders.toArray().toVariantList() : QVariantList();
}
