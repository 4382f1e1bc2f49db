#include "QmlSourceText.h"

#include <QFile>

namespace {

// Steps over a string's characters: true while `c` lies inside the string that `quote` opened,
// or opens one (then `quote` is set); `i` moves past an escaped character.
bool inString(const QString& text, int& i, QChar& quote)
{
    const QChar c = text.at(i);
    if (!quote.isNull()) {
        if (c == '\\')
            ++i;
        else if (c == quote)
            quote = QChar();
        return true;
    }
    if (c == '"' || c == '\'' || c == '`') {
        quote = c;
        return true;
    }
    return false;
}

// Steps over a string or a comment: true while `i` lies inside one (a comment is passed at
// once); an apostrophe in a comment opens no string.
bool inStringOrComment(const QString& text, int& i, QChar& quote)
{
    if (quote.isNull() && text.at(i) == '/' && i + 1 < text.size()) {
        const QChar next = text.at(i + 1);
        if (next == '/') {
            const int end = text.indexOf('\n', i);
            i = end < 0 ? text.size() - 1 : end;
            return true;
        }
        if (next == '*') {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() - 1 : end + 1;
            return true;
        }
    }
    return inString(text, i, quote);
}

} // namespace

namespace QmlSourceText {

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int closing(const QString& text, int open)
{
    const QChar opening = text.at(open);
    const QChar closingChar = opening == '(' ? ')' : opening == '{' ? '}' : ']';
    int depth = 0;
    QChar quote;
    for (int i = open; i < text.size(); ++i) {
        if (inStringOrComment(text, i, quote))
            continue;
        const QChar c = text.at(i);
        if (c == opening)
            ++depth;
        else if (c == closingChar && --depth == 0)
            return i + 1;
    }
    return text.size();
}

QStringList topLevelParts(const QString& inner, QChar separator)
{
    QStringList parts;
    int depth = 0;
    int start = 0;
    QChar quote;
    for (int i = 0; i < inner.size(); ++i) {
        if (inStringOrComment(inner, i, quote))
            continue;
        const QChar c = inner.at(i);
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if (c == ')' || c == '}' || c == ']')
            --depth;
        else if (c == separator && depth == 0) {
            parts << inner.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << inner.mid(start).trimmed();
    return parts;
}

} // namespace QmlSourceText
