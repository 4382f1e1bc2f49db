#pragma once

#include <QString>

// A path a file dialog handed over (a file URL or a path) as a local path.
QString localKeyfilePath(const QString& path);
// A key-file path as the core's commands take it: native separators.
QString commandKeyfilePath(const QString& path);
