#pragma once

#include <QString>
#include <QVariantList>

class CommandProcessorUI;

// Tag suggestions: the tags of every open vault
// below `parentTagPath` that match what was typed.
QVariantList matchingTags(CommandProcessorUI* bridge, const QString& tag, const QString& parentTagPath);
