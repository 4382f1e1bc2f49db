#pragma once

#include <QString>
#include <QVariantList>

class CommandProcessorUI;

// The tag suggestions of the assistant's editors: the tags of every open vault
// below `parentTagPath` that match what was typed.
QVariantList matchingTags(CommandProcessorUI* bridge, const QString& tag, const QString& parentTagPath);
