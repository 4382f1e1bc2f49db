#include "ScreenCatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString lineAt(const QString& text, int at)
{
    const int start = text.lastIndexOf('\n', at) + 1;
    const int end = text.indexOf('\n', at);
    return text.mid(start, end < 0 ? -1 : end - start);
}

bool isPushLine(const QString& line)
{
    return line.contains(QLatin1String(".push(")) || line.contains(QLatin1String("pushScreen("));
}

} // namespace

ScreenCatalogue::ScreenCatalogue(const QString& qmlFolder, const QString& codeFolder)
    : qmlFolder_(QDir(qmlFolder).absolutePath() + "/")
{
    readTable();
    QDirIterator files(qmlFolder_, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = files.next().mid(qmlFolder_.size());
        if (!relative.startsWith(QLatin1String("tests/")))
            readFile(relative);
    }
    readCode(codeFolder);
}

void ScreenCatalogue::readTable()
{
    static const QRegularExpression entry(R"re((\w+)\s*:\s*"([^"]+\.qml)")re");
    auto found = entry.globalMatch(readText(qmlFolder_ + "screens.js"));
    while (found.hasNext()) {
        const auto match = found.next();
        table_.insert(match.captured(1), match.captured(2));
    }
}

void ScreenCatalogue::addEdge(const QString& from, const QString& to, bool pushed, bool onItsOwn)
{
    edges_[from].insert(to);
    if (onItsOwn)
        madeOnItsOwn_.insert(to);
    referrers_[to].insert(from);
    if (pushed)
        pushedBy_[to].insert(from);
    const bool known = QFileInfo::exists(qmlFolder_ + to) && QFile::exists(":/qml/" + to);
    const QString entry = QString("%1 (from %2)").arg(to, from);
    if (!known && !missing_.contains(entry))
        missing_ << entry;
}

// A type of an inline Component: a file of that name in the file's own folder
// or in a folder it imports.
QString ScreenCatalogue::resolveType(const QString& from, const QString& text, const QString& type) const
{
    const QString folder = QFileInfo(from).path();
    QStringList folders{folder};
    static const QRegularExpression import(R"re(^import\s+"([^"]+)"\s*$)re", QRegularExpression::MultilineOption);
    auto imports = import.globalMatch(text);
    while (imports.hasNext())
        folders << QDir::cleanPath(folder + "/" + imports.next().captured(1));
    for (const QString& candidate : folders) {
        const QString path = QDir::cleanPath(candidate + "/" + type + ".qml");
        if (QFileInfo::exists(qmlFolder_ + path))
            return path.startsWith("./") ? path.mid(2) : path;
    }
    return {};
}

void ScreenCatalogue::readFile(const QString& path)
{
    const QString text = readText(qmlFolder_ + path);
    const QString folder = QFileInfo(path).path();
    const bool table = path == QLatin1String("screens.js");

    static const QRegularExpression quoted(R"re("([^"\s]+\.qml)")re");
    auto literals = quoted.globalMatch(text);
    while (literals.hasNext()) {
        const auto match = literals.next();
        QString target = match.captured(1);
        if (target.startsWith(QLatin1String("qrc:/qml/")))
            target = target.mid(9);
        else if (!table)
            target = QDir::cleanPath(folder + "/" + target);
        if (target.startsWith("./"))
            target = target.mid(2);
        addEdge(path, target, isPushLine(lineAt(text, match.capturedStart())));
    }

    // The page table's names: a literal name reaches its one file, a name held
    // in a variable any file of the table.
    static const QRegularExpression named(
        R"re(\b(Screens\.url|pushScreen|createScreenObject|screen)\(\s*("(\w+)"|\w+))re");
    auto names = named.globalMatch(text);
    while (names.hasNext()) {
        const auto match = names.next();
        const bool pushed =
            match.captured(1) == QLatin1String("pushScreen") || isPushLine(lineAt(text, match.capturedStart()));
        if (!match.captured(3).isEmpty()) {
            const QString name = match.captured(3);
            addEdge(path, table_.value(name, "components/<no table entry " + name + ">.qml"), pushed);
        } else if (match.captured(1) == QLatin1String("Screens.url")) {
            for (const QString& target : table_)
                addEdge(path, target, pushed);
        }
    }

    static const QRegularExpression inlineComponent(
        R"re(\bComponent\s*\{\s*(?:id\s*:\s*(\w+)\s*[;\n])?\s*([A-Z]\w*)\s*\{)re");
    auto components = inlineComponent.globalMatch(text);
    while (components.hasNext()) {
        const auto match = components.next();
        const QString target = resolveType(path, text, match.captured(2));
        if (target.isEmpty())
            continue;
        const QString id = match.captured(1);
        const bool pushed =
            !id.isEmpty() && text.contains(QRegularExpression(QString(R"re(\.push\(\s*%1\b)re").arg(id)));
        addEdge(path, target, pushed);
    }

    // The types a file places inside itself lead on to what those files make.
    static const QRegularExpression typeUse(R"re((?<![\w.])([A-Z]\w*)\s*\{)re");
    auto types = typeUse.globalMatch(text);
    QSet<QString> placed;
    while (types.hasNext()) {
        const QString type = types.next().captured(1);
        if (placed.contains(type))
            continue;
        placed.insert(type);
        const QString target = resolveType(path, text, type);
        if (!target.isEmpty() && target != path)
            addEdge(path, target, false, false);
    }
}

// The C++ sources name the login page's authenticator screens by bare file name.
void ScreenCatalogue::readCode(const QString& codeFolder)
{
    static const QRegularExpression quoted(R"re("(?:qrc:/qml/)?([\w/]+\.qml)")re");
    QDirIterator files(codeFolder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.contains(QLatin1String("/tests/")))
            continue;
        auto literals = quoted.globalMatch(readText(file));
        while (literals.hasNext()) {
            const QString name = resolveBareName(literals.next().captured(1));
            if (!name.isEmpty() && !namedInCode_.contains(name))
                namedInCode_ << name;
        }
    }
}

QString ScreenCatalogue::resolveBareName(const QString& name) const
{
    if (name.contains('/'))
        return QFileInfo::exists(qmlFolder_ + name) ? name : QString();
    QDirIterator files(qmlFolder_, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = files.next().mid(qmlFolder_.size());
        if (!relative.startsWith(QLatin1String("tests/")) && !relative.contains(QLatin1String("/+")))
            return relative;
    }
    return {};
}

QStringList ScreenCatalogue::reachableFrom(const QString& root) const
{
    QStringList order{root};
    QSet<QString> seen{root};
    for (int i = 0; i < order.size(); ++i) {
        for (const QString& next : edges_.value(order.at(i))) {
            if (!seen.contains(next)) {
                seen.insert(next);
                order << next;
            }
        }
    }
    return order;
}

QStringList ScreenCatalogue::referrers(const QString& path) const
{
    QStringList list = referrers_.value(path).values();
    list.sort();
    return list;
}

QStringList ScreenCatalogue::pushers(const QString& path) const
{
    QStringList list = pushedBy_.value(path).values();
    list.sort();
    return list;
}
