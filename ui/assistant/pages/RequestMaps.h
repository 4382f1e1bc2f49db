#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QVariantList>
#include <QVariantMap>

// Reading the browser channel's requests into what the pages show.
namespace RequestMaps {
// The member of an object; null when missing or not an object.
SecureJson member(const SecureJson& object, const char* key);
QVariantList toList(const SecureJson& array);
QVariantMap toMap(const SecureJson& object);
// The stored items of a request, each with "updatedTitle" = "title (subtitle)".
QVariantList withUpdatedTitles(const SecureJson& items);
} // namespace RequestMaps
