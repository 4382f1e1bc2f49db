#pragma once

#include <QString>

// A file URL or path as a local path; an upper-case first letter (a drive) stays upper-case.
QString normalizedFilePath(const QString& path);
