#pragma once
// Reading the program's QML and JavaScript sources as text: brackets matched and lists split
// the way the language nests them, with what stands inside strings and comments left alone.
#include <QString>
#include <QStringList>

namespace QmlSourceText {

// The file's text, empty when it cannot be read.
QString read(const QString& path);
// The position after the bracket that closes the one at `open`.
int closing(const QString& text, int open);
// The parts of `inner` split at the separators outside brackets, strings and comments, trimmed.
QStringList topLevelParts(const QString& inner, QChar separator);

} // namespace QmlSourceText
