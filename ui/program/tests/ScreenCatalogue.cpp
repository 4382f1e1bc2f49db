/*
 * Builds a graph of which QML and JavaScript files refer to which, by matching patterns in the
 * source text without running any of it. The constructor does all the reading: the page table and
 * resource list first, then each source file, then the C++ sources. What is found in a QML or
 * script file goes through addEdge, which fills the forward, backward and pushed-by maps together
 * and records references that lead nowhere. Calls that push, load or create a file are also kept
 * in detail, with the properties they hand over. The remaining public methods only query these
 * maps.
 */
#include "ScreenCatalogue.h"

#include "QmlSourceText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString lineAt(const QString& text, int at)
{
    // With no newline before the position, lastIndexOf gives -1 and the line starts at 0; with
    // none after it, mid takes the rest of the text.
    const int start = text.lastIndexOf('\n', at) + 1;
    const int end = text.indexOf('\n', at);
    return text.mid(start, end < 0 ? -1 : end - start);
}

bool isPushLine(const QString& line)
{
    return line.contains(QLatin1String(".push(")) || line.contains(QLatin1String("pushScreen("));
}

// The argument names of the functions whose bodies hold that position.
QStringList enclosingArguments(const QString& text, int at)
{
    // Looks only at function headers before the position and keeps those whose body is still open
    // there. Nested functions all contribute, the outermost first.
    static const QRegularExpression function(R"re(\bfunction\s*\w*\s*\(([^)]*)\)\s*\{)re");
    QStringList names;
    auto functions = function.globalMatch(text.left(at));
    while (functions.hasNext()) {
        const auto match = functions.next();
        // The pattern ends with the opening brace, so this is the brace's own index. The closing
        // position is one past the matching bracket, so a body that ends at or before the position
        // does not hold it.
        const int open = match.capturedEnd() - 1;
        if (QmlSourceText::closing(text, open) <= at)
            continue;
        for (const QString& name : match.captured(1).split(',', Qt::SkipEmptyParts))
            names << name.trimmed();
    }
    return names;
}

// Expects trimmed text. A choice such as "a ? {x: 1} : {y: 2}" starts with "a" and so counts as an
// expression, not a literal.
bool isObjectLiteral(const QString& text) { return text.startsWith('{') && text.endsWith('}'); }

// The keys of an object literal "{ a: 1, b: f(x) }", each with the expression of its value.
QList<QPair<QString, QString>> literalEntries(const QString& literal)
{
    QList<QPair<QString, QString>> entries;
    if (!isObjectLiteral(literal))
        return entries;
    static const QRegularExpression key(R"re(^["']?(\w+)["']?\s*:)re");
    // The outer braces are cut off before splitting: "{ a: 1, b: f(x) }" yields ("a", "1") and
    // ("b", "f(x)"). A part without a "key:" in front is left out.
    for (const QString& part : QmlSourceText::topLevelParts(literal.mid(1, literal.size() - 2), ',')) {
        const auto match = key.match(part);
        if (match.hasMatch())
            entries << qMakePair(match.captured(1), part.mid(match.capturedEnd()).trimmed());
    }
    return entries;
}

} // namespace

ScreenCatalogue::ScreenCatalogue(const QString& qmlFolder, const QString& codeFolder)
    : qmlFolder_(QDir(qmlFolder).absolutePath() + "/")
{
    // The table has to be filled before any file is read, because readFile turns page names into
    // paths through it; a name looked up earlier would be recorded as missing.
    readTable();
    readResources();
    QDirIterator files(qmlFolder_, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // qmlFolder_ ends with a slash, so cutting off its length leaves a path relative to the
        // folder, the form used as key in all the maps.
        const QString relative = files.next().mid(qmlFolder_.size());
        if (!relative.startsWith(QLatin1String("tests/")))
            readFile(relative);
    }
    readCode(codeFolder);
}

void ScreenCatalogue::readTable()
{
    // An entry such as home: "pages/Home.qml" maps "home" to "pages/Home.qml". If a name occurs
    // twice, the later path replaces the earlier one.
    static const QRegularExpression entry(R"re((\w+)\s*:\s*"([^"]+\.qml)")re");
    auto found = entry.globalMatch(QmlSourceText::read(qmlFolder_ + "screens.js"));
    while (found.hasNext()) {
        const auto match = found.next();
        table_.insert(match.captured(1), match.captured(2));
    }
}

// The QML files the program's resources hold under qrc:/qml/.
void ScreenCatalogue::readResources()
{
    const QString text = QmlSourceText::read(qmlFolder_ + "qml.qrc");
    const int start = text.indexOf(QLatin1String("<qresource prefix=\"/qml\">"));
    // Only the text between this prefix and the next closing tag counts, so files under other
    // prefixes stay out. Without the prefix, start is -1 and the match below runs on an empty
    // string, leaving resources_ empty.
    const QString section = text.mid(start, text.indexOf(QLatin1String("</qresource>"), start) - start);
    static const QRegularExpression file(R"re(<file>([^<]+\.qml)</file>)re");
    auto files = file.globalMatch(start < 0 ? QString() : section);
    while (files.hasNext())
        resources_ << files.next().captured(1);
}

QStringList ScreenCatalogue::unreachedFrom(const QStringList& roots) const
{
    QSet<QString> reached;
    for (const QString& root : roots)
        for (const QString& path : reachableFrom(root))
            reached.insert(path);
    QStringList unreached;
    static const QRegularExpression selector(R"re(/\+\w+/)re");
    // For "pages/+touch/A.qml" the plain path is "pages/A.qml"; reaching either one is enough for
    // the variant to count as reached.
    for (const QString& path : resources_) {
        // A file selector's variant stands in for the file of the same name beside it.
        const QString plain = QString(path).replace(selector, "/");
        if (!reached.contains(path) && !reached.contains(plain))
            unreached << path;
    }
    return unreached;
}

// The one place where references are recorded, so edges_ and referrers_ stay mirror images. With
// onItsOwn false the target is merely placed as a type or imported, and stays out of made_ and
// madeOnItsOwn_. The containers are sets, so finding the same reference by several patterns does
// no harm.
void ScreenCatalogue::addEdge(const QString& from, const QString& to, bool pushed, bool onItsOwn)
{
    edges_[from].insert(to);
    if (onItsOwn) {
        madeOnItsOwn_.insert(to);
        made_[from].insert(to);
    }
    referrers_[to].insert(from);
    if (pushed)
        pushedBy_[to].insert(from);
    // A target must exist both on disk and in the resources compiled into the running program; a
    // file that was added to the folder but not to the resources is reported too. The entry names
    // the referring file, so one missing target can be listed once for each file that refers to
    // it.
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
    // Matches only folder imports without "as"; those with a name are left to
    // readQualifiedImports, since their types are written with a prefix.
    static const QRegularExpression import(R"re(^import\s+"([^"]+)"\s*$)re", QRegularExpression::MultilineOption);
    auto imports = import.globalMatch(text);
    while (imports.hasNext())
        folders << QDir::cleanPath(folder + "/" + imports.next().captured(1));
    // The file's own folder is tried first, then the imports in source order, and the first hit
    // wins. For "pages/A.qml" importing "../controls", Button is sought as "pages/Button.qml",
    // then "controls/Button.qml". Types from Qt's own modules, such as Item, normally match no
    // file and give an empty string.
    for (const QString& candidate : folders) {
        const QString path = QDir::cleanPath(candidate + "/" + type + ".qml");
        if (QFileInfo::exists(qmlFolder_ + path))
            return path.startsWith("./") ? path.mid(2) : path;
    }
    return {};
}

void ScreenCatalogue::readFile(const QString& path)
{
    const QString text = QmlSourceText::read(qmlFolder_ + path);
    const QString folder = QFileInfo(path).path();
    // Paths in the page table are already relative to the qml folder, so they must not be joined
    // to the folder of the file that holds them.
    const bool table = path == QLatin1String("screens.js");

    static const QRegularExpression quoted(R"re("([^"\s]+\.qml)")re");
    auto literals = quoted.globalMatch(text);
    while (literals.hasNext()) {
        const auto match = literals.next();
        QString target = match.captured(1);
        // "qrc:/qml/" is nine characters long; what follows it is already relative to the qml
        // folder. Any other path outside the table is resolved against the referring file, so
        // "../B.qml" in "pages/A.qml" becomes "B.qml".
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
        // The third group is set only for a quoted name. A name without a table entry gets a
        // placeholder path that no file has, so addEdge lists it as missing together with the
        // name.
        if (!match.captured(3).isEmpty()) {
            const QString name = match.captured(3);
            addEdge(path, table_.value(name, "components/<no table entry " + name + ">.qml"), pushed);
        } else if (match.captured(1) == QLatin1String("Screens.url")) {
            // The variable's value is unknown here, so each table file gets an edge. For the other
            // functions a bare word adds nothing, which also keeps a definition like "function
            // pushScreen(name)" from linking to the whole table.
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
        // An inline Component counts as pushed if its id is the first thing handed to a push
        // anywhere in the file; without an id there is nothing to look for.
        const bool pushed =
            !id.isEmpty() && text.contains(QRegularExpression(QString(R"re(\.push\(\s*%1\b)re").arg(id)));
        addEdge(path, target, pushed);
    }

    // The types a file places or names (a singleton's members, a component's type) lead
    // on to what those files make; what a text or a comment names is not used.
    static const QRegularExpression quotedText(R"re("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')re");
    static const QRegularExpression comment(R"re(/\*.*?\*/|(?:^|\s)//[^\n]*)re",
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression typeName(R"re((?<![\w.])([A-Z]\w*)\b)re");
    // Strings go first, so that a comment marker inside one is not taken for a comment. Positions
    // in this stripped text no longer fit the original, so it serves only for finding names.
    const QString code = QString(text).remove(quotedText).remove(comment);
    auto types = typeName.globalMatch(code);
    QSet<QString> placed;
    while (types.hasNext()) {
        const QString type = types.next().captured(1);
        if (placed.contains(type))
            continue;
        placed.insert(type);
        // The types come from the stripped code, but resolveType needs the full text: import paths
        // are quoted and were removed from the stripped copy.
        const QString target = resolveType(path, text, type);
        // The last argument marks these as placed, not made. If the same file is also made by a
        // path or call here, made_ holds it as well and places() leaves it out.
        if (!target.isEmpty() && target != path)
            addEdge(path, target, false, false);
    }
    readQualifiedImports(path, text, code);
    readCalls(path, text);
}

// A script imported under a name is read as a part of the file; a folder imported under a
// name reaches the types named through it ("Controls.Type").
void ScreenCatalogue::readQualifiedImports(const QString& path, const QString& text, const QString& code)
{
    // The optional leading dot covers the ".import" form that JavaScript files use. The imports
    // are read from the full text, the uses of their names from the stripped code.
    static const QRegularExpression import(R"re(^\.?import\s+"([^"]+)"\s+as\s+(\w+)\s*;?\s*$)re",
                                           QRegularExpression::MultilineOption);
    const QString folder = QFileInfo(path).path();
    auto imports = import.globalMatch(text);
    while (imports.hasNext()) {
        const auto match = imports.next();
        QString target = QDir::cleanPath(folder + "/" + match.captured(1));
        if (target.startsWith("./"))
            target = target.mid(2);
        // The page table's files are reached through the names a file looks up in it.
        if (target.endsWith(QLatin1String(".js"))) {
            // An edge to the table itself would lead on to each page it lists, making all of them
            // reachable from any file that imports it.
            if (target != QLatin1String("screens.js"))
                addEdge(path, target, false, false);
            continue;
        }
        // With "../controls" imported as Controls in "pages/A.qml", the use Controls.Button gives
        // "controls/Button.qml". Names that match no file, such as an enum or a nested member, are
        // passed over.
        const QRegularExpression named(QString(R"re((?<![\w.])%1\.([A-Z]\w*)\b)re").arg(match.captured(2)));
        auto types = named.globalMatch(code);
        while (types.hasNext()) {
            const QString file = QDir::cleanPath(target + "/" + types.next().captured(1) + ".qml");
            if (QFileInfo::exists(qmlFolder_ + file) && file != path)
                addEdge(path, file, false, false);
        }
    }
}

// What a page stack's push or a component's createObject is given to make: a
// file path, a name of the page table, a property that holds a file, the id of
// an inline Component or of a component made from a file.
QString ScreenCatalogue::resolveTarget(const QString& from, const QString& text, const QString& argument,
                                       bool screenName, QString* inlineBody) const
{
    const QString folder = QFileInfo(from).path();
    const auto relative = [&](QString target) {
        if (target.startsWith(QLatin1String("qrc:/qml/")))
            return target.mid(9);
        target = QDir::cleanPath(folder + "/" + target);
        return target.startsWith("./") ? target.mid(2) : target;
    };
    // A name of the page table resolves to a full address, which Qt.resolvedUrl keeps.
    static const QRegularExpression resolvedName(R"re(^Qt\.resolvedUrl\((Screens\.url\("\w+"\))\)$)re");
    // Unwraps Qt.resolvedUrl(Screens.url("name")) and resolves the inner part, which the table
    // pattern below then recognises.
    if (const auto match = resolvedName.match(argument); match.hasMatch())
        return resolveTarget(from, text, match.captured(1), screenName, inlineBody);
    static const QRegularExpression file(R"re(^(?:Qt\.resolvedUrl\()?"([^"]+\.qml)"\)?$)re");
    static const QRegularExpression tableName(R"re(^(?:Screens\.url\()?"(\w+)"\)?$)re");
    static const QRegularExpression identifier(R"re(^(?:\w+\.)?(\w+)$)re");
    if (const auto match = file.match(argument); match.hasMatch())
        return relative(match.captured(1));
    // A bare quoted word is a page name only for the functions that take one. For a plain push it
    // would be an ordinary string, so there the Screens.url form is required.
    if (const auto match = tableName.match(argument);
        match.hasMatch() && (screenName || argument.startsWith("Screens")))
        return table_.value(match.captured(1));
    const auto match = identifier.match(argument);
    if (!match.hasMatch())
        return {};
    // Only the last part of a dotted name is kept: "root.page" is looked up as "page". The
    // searches below take the first match in the whole file, without regard to scope, and try a
    // held path, then a component made from a file, then an inline Component.
    const QString name = match.captured(1);
    const QRegularExpression heldFile(QString(R"re(\b%1\s*[:=]\s*(?:Qt\.resolvedUrl\()?"([^"]+\.qml)")re").arg(name));
    if (const auto held = heldFile.match(text); held.hasMatch())
        return relative(held.captured(1));
    const QRegularExpression made(
        QString(R"re(\b%1\s*[:=]\s*Qt\.createComponent\(\s*(?:Qt\.resolvedUrl\()?"([^"]+\.qml)")re").arg(name));
    if (const auto component = made.match(text); component.hasMatch())
        return relative(component.captured(1));
    // An inline Component of that id, or held by a property of that name.
    const QRegularExpression inlined(
        QString(R"re(\b(?:Component\s*\{\s*id\s*:\s*%1\s*[;\n]|%1\s*:\s*Component\s*\{)\s*([A-Z]\w*)\s*\{)re")
            .arg(name));
    if (const auto component = inlined.match(text); component.hasMatch()) {
        // The body runs from the type's opening brace through its closing one. It is handed back
        // so that addCall can tell properties declared there from those of the wrapped file; in
        // the other cases inlineBody is left untouched.
        const int open = text.indexOf('{', component.capturedStart(1));
        *inlineBody = text.mid(open, QmlSourceText::closing(text, open) - open);
        return resolveType(from, text, component.captured(1));
    }
    return {};
}

// What a component made of a variable may be made of: the files its value chooses from
// ("const url = native ? "a.qml" : "b.qml"; const component = Qt.createComponent(url)").
QStringList ScreenCatalogue::resolveChoices(const QString& from, const QString& text, const QString& component) const
{
    const QRegularExpression made(
        QString(R"re(\b%1\s*[:=]\s*Qt\.createComponent\(\s*(\w+)\s*\))re").arg(QRegularExpression::escape(component)));
    const auto variable = made.match(text);
    if (!variable.hasMatch())
        return {};
    // Takes the rest of the line after the variable's first assignment, so both paths of a
    // one-line choice are found, while paths on following lines are not.
    const QRegularExpression held(QString(R"re(\b%1\s*[:=]([^\n]*))re").arg(variable.captured(1)));
    static const QRegularExpression file(R"re("(?:qrc:/qml/)?([^"\s]+\.qml)")re");
    QStringList choices;
    auto files = file.globalMatch(held.match(text).captured(1));
    while (files.hasNext()) {
        QString unused;
        // The whole match is passed, quotes included, because resolveTarget recognises a path only
        // in quotes.
        const QString target = resolveTarget(from, text, files.next().captured(0), false, &unused);
        if (!target.isEmpty())
            choices << target;
    }
    return choices;
}

// The calls that push, load or create a file: a push through a property, a variable or a
// component's id is a push of the file it holds, whatever it is handed.
void ScreenCatalogue::readCalls(const QString& path, const QString& text)
{
    static const QRegularExpression call(
        R"re((?:([\w.]+)\.)?\b(push|replace|pushScreen|createScreenObject|createObject|setSource)\s*\()re");
    auto calls = call.globalMatch(text);
    while (calls.hasNext()) {
        const auto match = calls.next();
        const int open = match.capturedEnd() - 1;
        // The closing position lies one past the bracket, so the length drops both brackets: for
        // "push(a)" open is 4 and closing 7, which leaves the one character "a".
        const QStringList arguments =
            QmlSourceText::topLevelParts(text.mid(open + 1, QmlSourceText::closing(text, open) - open - 2), ',');
        const QString method = match.captured(2);
        const bool creates = method == QLatin1String("createObject");
        // createObject may be called without arguments, since what it makes is its receiver; the
        // other methods name their target in the first argument.
        if (!creates && arguments.at(0).isEmpty())
            continue;
        // An inline Component may declare more properties on the type it wraps.
        QString body;
        const bool screenName = method == QLatin1String("pushScreen") || method == QLatin1String("createScreenObject");
        const QString target = creates ? resolveTarget(path, text, match.captured(1), false, &body)
                                       : resolveTarget(path, text, arguments.at(0), screenName, &body);
        // A component made of a variable is one call for each file it chooses from.
        const QStringList targets =
            !target.isEmpty() || !creates ? QStringList{target} : resolveChoices(path, text, match.captured(1));
        // The pattern also matches a string's replace or an array's push. Their arguments normally
        // resolve to no QML file, and this test on the ending drops them, along with targets that
        // came back empty.
        for (const QString& made : targets)
            if (made.endsWith(QLatin1String(".qml")))
                addCall(path, text, made, match, arguments, body);
    }
}

void ScreenCatalogue::addCall(const QString& path, const QString& text, const QString& target,
                              const QRegularExpressionMatch& match, const QStringList& arguments, const QString& body)
{
    const QString method = match.captured(2);
    const bool creates = method == QLatin1String("createObject");
    // push, replace and pushScreen count as pushes; createObject, setSource and createScreenObject
    // only make the file.
    addEdge(path, target,
            !creates && method != QLatin1String("setSource") && method != QLatin1String("createScreenObject"));
    // The values follow the order of ScreenCall's fields, so a field added or moved there must be
    // matched here.
    ScreenCall made{path, target, method, match.captured(1), arguments.at(0), {}, {}, 0, {}};
    made.line = text.left(match.capturedStart()).count('\n') + 1;
    made.arguments = enclosingArguments(text, match.capturedStart());
    // Empty when the call has no second argument; both the properties and the expression then stay
    // empty, which ScreenWalk takes as nothing handed.
    const QString handed = arguments.value(1);
    if (isObjectLiteral(handed))
        made.properties = literalEntries(handed);
    else
        made.propertiesExpression = handed;
    calls_[path] << made;
    for (const auto& entry : made.properties) {
        const QString& key = entry.first;
        // A property declared in the inline Component's own body belongs to that wrapper, so it is
        // not recorded as passed to the target file. The call kept in calls_ still lists it. For
        // other calls the body is empty and each key is recorded, once per calling file.
        if (!body.contains(QRegularExpression(QString(R"re(\bproperty\s+\w+\s+%1\b)re").arg(key))) &&
            !passed_[target][key].contains(path))
            passed_[target][key] << path;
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
        auto literals = quoted.globalMatch(QmlSourceText::read(file));
        while (literals.hasNext()) {
            // A name that resolves to no file is dropped here without an entry in missing_, and
            // the names found add no edges to the graph.
            const QString name = resolveBareName(literals.next().captured(1));
            if (!name.isEmpty() && !namedInCode_.contains(name))
                namedInCode_ << name;
        }
    }
}

QString ScreenCatalogue::resolveBareName(const QString& name) const
{
    // A name with a folder is taken as relative to the qml folder. A bare one is searched for in
    // all subfolders and the first hit outside the tests and selector variants is returned, so the
    // result is definite only while file names are unique.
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
    // The list is both the result and the queue of a breadth-first search: the loop reads its size
    // anew as files are appended. The seen set keeps files that refer to each other from looping
    // forever.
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
    // Sorted because a QSet has no fixed order, which would make the results differ between runs.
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

QStringList ScreenCatalogue::sorted(const QSet<QString>& set)
{
    QStringList list = set.values();
    list.sort();
    return list;
}

QStringList ScreenCatalogue::places(const QString& path) const
{
    // Everything referred to minus what is made. Imported scripts remain in the result, and
    // ScreenWalk relies on that to find the scripts whose calls it runs.
    QSet<QString> placed = edges_.value(path);
    placed.subtract(made_.value(path));
    return sorted(placed);
}
