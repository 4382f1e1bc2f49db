#pragma once

class QQmlEngine;
class QString;

// Site icons were switched off: the downloaded icons go, and the "favicon"
// provider of `engine` (when it has one) drops the requests not yet started,
// so that none of them downloads an icon again.
void clearSiteIcons(const QString& faviconFolder, QQmlEngine* engine);
