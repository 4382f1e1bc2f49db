#pragma once

#include <QString>

// The local file a screen names, by path or by file URL; empty for anything that
// is not an absolute local path (other URL schemes, relative paths).
QString localFilePath(const QString& pathOrUrl);
