/*
 * Finds, by regular expressions over source text, the objects that tests declare under names the
 * caller's predicate accepts. namedObjects walks the test files of the folders and sends QML and
 * C++ files through addQmlObjects, and C++ files through addContextProperties as well; both append
 * to one list. A value handed over in C++ is traced from its variable or function name to class
 * names, by searching the file and its neighbours. typeFile is a separate step that turns a QML
 * type's name into the file it comes from. Nothing is compiled or run, so the answers are as good
 * as the patterns.
 */
#include "InlineStandIns.h"

#include "QmlSourceText.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString place(const QString& folder, const QString& file, const QString& text, int at)
{
    return QString("%1:%2").arg(QDir(folder).relativeFilePath(file)).arg(text.left(at).count('\n') + 1);
}

// The test looks at the whole path, so a folder that itself lies below a `tests` directory passes
// with everything in it. The order is that of the directory walk, not sorted.
QStringList testFiles(const QString& folder, const QStringList& patterns)
{
    QStringList found;
    QDirIterator files(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/tests/")))
            found << path;
    }
    return found;
}

// Trimming matters because `\s*` after the line start also takes in blank lines before an import.
QString importLines(const QString& text)
{
    static const QRegularExpression import(R"re(^\s*import\s+[^\n]+$)re", QRegularExpression::MultilineOption);
    QStringList lines;
    auto found = import.globalMatch(text);
    while (found.hasNext())
        lines << found.next().captured(0).trimmed();
    return lines.join('\n');
}

// `Type { id: name` and `property T name: Type {`, the object's text from its type on.
void addQmlObjects(const QString& folder, const QString& path, const NameTest& isProgramName, QList<NamedObject>& found)
{
    // In a C++ test's QML text a line may start right after a "\n".
    static const QRegularExpression withId(R"re((?:(?<![\w.])|(?<=\\n))([A-Z][\w.]*)\s*\{\s*id\s*:\s*(\w+))re");
    // Wants a capitalised type and a brace after the colon; a value that is a plain path is left
    // to `bound` below.
    static const QRegularExpression held(R"re((?:\b|(?<=\\n))property\s+[\w.<>]+\s+(\w+)\s*:\s*([A-Z][\w.]*)\s*\{)re");
    static const QRegularExpression declaresStandsFor(R"re(\bproperty\s+string\s+standsFor\s*:)re");
    const QString text = QmlSourceText::read(path);
    const bool qml = path.endsWith(QLatin1String(".qml"));
    // Takes the offset of the type, not of the name, so that the object's text begins with
    // something that can be instantiated.
    const auto add = [&](const QString& name, const QString& type, int typeAt) {
        if (!isProgramName(name))
            return;
        const int open = text.indexOf('{', typeAt);
        // closing gives the position just past the matching brace, so the text includes that
        // brace.
        const QString body = text.mid(typeAt, QmlSourceText::closing(text, open) - typeAt);
        // Its own stand-ins, nested deeper, say what they stand for themselves.
        const int own = body.indexOf(declaresStandsFor);
        // The object is left out when the nearest brace before `standsFor` is its own first one:
        // in `Item { property string standsFor: ...` both searches give 5.
        if (own >= 0 && body.lastIndexOf('{', own) == body.indexOf('{'))
            return;
        NamedObject object{
            name, {type}, qml ? importLines(text) + '\n' + body : QString(), path, place(folder, path, text, typeAt),
            true};
        found << object;
    };
    auto objects = withId.globalMatch(text);
    while (objects.hasNext()) {
        const auto match = objects.next();
        add(match.captured(2), match.captured(1), match.capturedStart(1));
    }
    auto properties = held.globalMatch(text);
    while (properties.hasNext()) {
        const auto match = properties.next();
        add(match.captured(1), match.captured(2), match.capturedStart(2));
    }
    // The value has to be a bare dotted path that ends at a line end, a semicolon or a written
    // `\n`; a call, a sum or an object literal does not match.
    static const QRegularExpression bound(
        R"re((?:\b|(?<=\\n))property\s+([\w.<>]+)\s+(\w+)\s*:\s*([A-Za-z_]\w*(?:\.\w+)*)\s*(?:\n|\\n|;|$))re");
    // A stand-in file's aliases are its own members, which its check holds against the program.
    const bool standInFile = text.contains(declaresStandsFor);
    auto bindings = bound.globalMatch(text);
    while (bindings.hasNext()) {
        const auto match = bindings.next();
        if (!isProgramName(match.captured(2)) || (standInFile && match.captured(1) == QLatin1String("alias")))
            continue;
        const QString target = match.captured(3);
        // For `other.name` this looks for `Type { id: other`, since the first part of the path is
        // the id.
        const QRegularExpression declared(QString(R"re(([A-Z][\w.]*)\s*\{\s*id\s*:\s*%1\b)re")
                                              .arg(QRegularExpression::escape(target.section('.', 0, 0))));
        NamedObject object{
            match.captured(2), {}, QString(), path, place(folder, path, text, match.capturedStart()), true};
        object.boundTo = target;
        // The last section drops an import qualifier, so `QC.Popup` gives `Popup`. Without a
        // declaration in the file the type stays empty.
        object.boundType = declared.match(text).captured(1).section('.', -1);
        found << object;
    }
}

// Every class a variable of this name is declared with in the files.
QStringList declaredTypes(const QString& variable, const QStringList& files)
{
    // The capital first letter keeps `auto` and the built-in types from being taken for classes.
    const QString type = R"re(([A-Z][\w:]*))re";
    // Group 1 is the class in all three patterns; the third has the variable first, hence its
    // swapped arguments. `QObject* x = new Foo` yields both `QObject` and `Foo`, from the second
    // and the third.
    const QList<QRegularExpression> declarations{
        QRegularExpression(QString(R"re(std::(?:unique_ptr|shared_ptr)<\s*%1\s*>\s+%2\b)re").arg(type, variable)),
        QRegularExpression(QString(R"re(\b%1\s*[*&]?\s+[*&]?%2\s*[;{(=,)])re").arg(type, variable)),
        QRegularExpression(QString(R"re(\b%1\s*=\s*(?:new\s+|std::make_unique<)%2)re").arg(variable, type)),
    };
    QStringList types;
    for (const QString& file : files) {
        const QString text = QmlSourceText::read(file);
        for (const QRegularExpression& declaration : declarations) {
            auto found = declaration.globalMatch(text);
            while (found.hasNext()) {
                const QString name = found.next().captured(1);
                if (!types.contains(name))
                    types << name;
            }
        }
    }
    return types;
}

// The classes a function of this name is declared to return in the files.
QStringList returnTypes(const QString& function, const QStringList& files)
{
    // The optional `Name::` parts let a definition outside its class match too: `Foo* Bar::make(`
    // gives `Foo`.
    const QRegularExpression declaration(
        QString(R"re(\b([A-Z][\w:]*)\s*[*&]?\s+[*&]?(?:\w+::)*%1\s*\()re").arg(QRegularExpression::escape(function)));
    QStringList types;
    for (const QString& file : files) {
        auto found = declaration.globalMatch(QmlSourceText::read(file));
        while (found.hasNext()) {
            const QString name = found.next().captured(1);
            // The macro starts with a capital as well, so the pattern would take it for a class
            // when it stands right before the function's name.
            if (!types.contains(name) && name != QLatin1String("Q_INVOKABLE"))
                types << name;
        }
    }
    return types;
}

// The QML file whose component makes the QObject that this variable holds
// (`variable = component.create()`, `variable.reset(component.create())`), as its URL.
QString madeFromQml(const QString& variable, const QStringList& files)
{
    // Two steps within one file: from the variable to the component that creates it, then from
    // that component to the URL in its constructor. A file that has only one of them is passed
    // over.
    const QRegularExpression created(
        QString(R"re(\b%1\s*(?:=|\.reset\()\s*(\w+)(?:\.|->)create\()re").arg(QRegularExpression::escape(variable)));
    for (const QString& file : files) {
        const QString text = QmlSourceText::read(file);
        const QString component = created.match(text).captured(1);
        if (component.isEmpty())
            continue;
        // `[^;]*?` keeps the search inside the declaration's own statement, so the URL of a later
        // component is not picked up.
        const QRegularExpression made(
            QString(R"re(\bQQmlComponent\s+%1\s*\([^;]*?QUrl\(\s*(?:QStringLiteral\(\s*)?"([^"]+)")re")
                .arg(QRegularExpression::escape(component)));
        const QString url = made.match(text).captured(1);
        if (!url.isEmpty())
            return url;
    }
    return {};
}

// setContextProperty("name", value), or a {"name", value} pair handed to a helper that sets it:
// the classes the value's variable is declared with, or the value's function is declared to
// return, in the file and the headers and sources beside it.
void addContextProperties(const QString& folder, const QString& path, const NameTest& isProgramName,
                          QList<NamedObject>& found)
{
    static const QList<QRegularExpression> handings{
        QRegularExpression(R"re(setContextProperty\(\s*"(\w+)"\s*,\s*([^;]*)\)\s*;)re"),
        QRegularExpression(R"re(\{\s*"(\w+)"\s*,\s*([^{};"]*?)\s*\})re")};
    // Strips an address sign, a member path and a trailing `.get()`: `&app.model_` gives `model_`,
    // and `model.get()` gives `model`.
    static const QRegularExpression variable(R"re(^&?\s*(?:[\w.]+(?:->|\.))*(\w+)(?:\.get\(\))?$)re");
    static const QRegularExpression function(R"re(^(?:[\w:.]+(?:->|\.|::))*(\w+)\s*\(.*\)$)re");
    // A number or a text the program hands over as well, not an object.
    static const QRegularExpression noObject(
        R"re(^(?:[\d.]+|".*"|(?:QString|QStringLiteral|QLatin1String)\(.*\)|true|false)$)re");
    const QString text = QmlSourceText::read(path);
    for (const QRegularExpression& handing : handings) {
        auto calls = handing.globalMatch(text);
        while (calls.hasNext()) {
            const auto match = calls.next();
            const QString name = match.captured(1);
            const QString handed = match.captured(2).trimmed();
            if (!isProgramName(name) || noObject.match(handed).hasMatch())
                continue;
            // The declaring file goes first, so madeFromQml tries it before its neighbours;
            // subfolders are not searched.
            QStringList beside{path};
            for (const QFileInfo& file : QDir(QFileInfo(path).path()).entryInfoList({"*.h", "*.cpp"}, QDir::Files))
                if (file.filePath() != path)
                    beside << file.filePath();
            // A value that is neither a variable nor a call stays in the list with no types,
            // recognisable by its value text.
            NamedObject object{name, {}, QString(), path, place(folder, path, text, match.capturedStart()), false};
            object.value = handed;
            // The variable form has to be tried first: `model.get()` fits the function pattern too
            // and would be looked up as a function named `get`.
            if (const auto held = variable.match(handed); held.hasMatch()) {
                object.types = declaredTypes(held.captured(1), beside);
                // QObject says nothing about the members, so the QML file that made the object is
                // looked for instead.
                if (object.types.contains(QLatin1String("QObject")))
                    object.qmlFile = madeFromQml(held.captured(1), beside);
            } else if (const auto returned = function.match(handed); returned.hasMatch()) {
                object.types = returnTypes(returned.captured(1), beside);
            }
            found << object;
        }
    }
}

} // namespace

// C++ files go through both scans, since they may hold QML in strings beside their context
// properties. Nothing removes duplicates, so overlapping folders report a declaration twice.
QList<NamedObject> namedObjects(const QStringList& folders, const NameTest& isProgramName)
{
    QList<NamedObject> found;
    for (const QString& folder : folders) {
        for (const QString& path : testFiles(folder, {"*.qml"}))
            addQmlObjects(folder, path, isProgramName, found);
        for (const QString& path : testFiles(folder, {"*.cpp", "*.h"})) {
            addQmlObjects(folder, path, isProgramName, found);
            addContextProperties(folder, path, isProgramName, found);
        }
    }
    return found;
}

// Folders are tried in order, the declaring file's own first and then its imports as written; the
// first existing file wins.
QString typeFile(const QString& declaringFile, const QString& type, const QString& qmlFolder)
{
    static const QRegularExpression byPath(R"re(^\s*import\s+"([^"]+)"\s*$)re", QRegularExpression::MultilineOption);
    const QDir here = QFileInfo(declaringFile).dir();
    QStringList folders{here.path()};
    auto imports = byPath.globalMatch(QmlSourceText::read(declaringFile));
    while (imports.hasNext()) {
        // `qrc:/qml` is 8 characters long, so `qrc:/qml/common` becomes `/common` below the qml
        // folder. Other URLs are passed over, and a relative path counts from the declaring file's
        // folder.
        const QString imported = imports.next().captured(1);
        if (imported.endsWith(QLatin1String(".js")))
            continue;
        // The program's resources hold the qml folder's files under qrc:/qml.
        if (imported.startsWith(QLatin1String("qrc:/qml")))
            folders << qmlFolder + imported.mid(8);
        else if (!imported.contains(':'))
            folders << here.filePath(imported);
    }
    for (const QString& folder : folders) {
        const QString file = QDir::cleanPath(folder + '/' + type + ".qml");
        if (QFileInfo::exists(file))
            return file;
    }
    return {};
}
