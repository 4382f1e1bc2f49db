#include "MetaComparison.h"

#include "QmlSourceText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QRegularExpression>
#include <QVariant>

namespace {

// A parameter the declaration leaves unnamed shows its type.
QString signature(const QMetaMethod& method)
{
    // Serves the messages alone; the comparison itself works on the name lists.
    QStringList names;
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> given = method.parameterNames();
    for (int i = 0; i < given.size(); ++i)
        names << QString::fromLatin1(given.at(i).isEmpty() ? types.value(i) : given.at(i));
    return QString("%1(%2)").arg(QString::fromLatin1(method.name()), names.join(", "));
}

// A method without parameters counts as fully named, so compareMethod can match it by two equal
// empty lists.
bool namesEveryParameter(const QMetaMethod& method)
{
    for (const QByteArray& name : method.parameterNames())
        if (name.isEmpty())
            return false;
    return true;
}

QString kindOf(const QMetaMethod& method) { return method.methodType() == QMetaMethod::Signal ? "signal" : "function"; }

// A QML "var" holds any value; "QtObject" any object; a number any number; an
// enumeration is read as its number.
bool sameType(const QMetaProperty& standIn, const QMetaProperty& real)
{
    const QString ours = QString::fromLatin1(standIn.typeName());
    const QString theirs = QString::fromLatin1(real.typeName());
    if (ours == theirs)
        return true;
    // A `var` passes for variants, JSON values and lists, but not for a `QString` or a `bool`.
    // `QList<QObject*>` ends in `>` and so passes, while a pointer to a list does not.
    if (ours == QLatin1String("QVariant"))
        return !theirs.endsWith('*') &&
               (theirs.startsWith(QLatin1String("QVariant")) || theirs.startsWith(QLatin1String("QJson")) ||
                theirs.startsWith(QLatin1String("QList")) || theirs == "QStringList");
    if (ours == QLatin1String("QObject*"))
        return theirs.endsWith('*');
    // An enumeration may show up just by its qualified name, so any type name with `::` is
    // accepted beside those the property reports as enumerations.
    if (ours == QLatin1String("int"))
        return real.isEnumType() || theirs.contains(QLatin1String("::")) || theirs == "uint";
    if (ours == QLatin1String("double"))
        return theirs == "float" || theirs == "qreal";
    return false;
}

// The first class of the chain that QML did not make: what lies above it is
// the stand-in's own declaration.
const QMetaObject* nativeBase(const QMetaObject* meta)
{
    // Qt puts `_QML` into the names of the classes it makes for QML objects, as in
    // `QQuickItem_QML_3` or `Panel_QMLTYPE_5`; the text test covers both.
    while (meta && QByteArray(meta->className()).contains("_QML"))
        meta = meta->superClass();
    return meta;
}

bool madeInQml(const QMetaObject* meta) { return QByteArray(meta->className()).contains("_QML"); }

// What a view, a stack or a window does with an object of C++ follows from
// these classes it derives from.
QString kindOfClass(const QMetaObject* meta)
{
    // Compared by class name on the way up the chain, so no Quick or Gui header is needed. A
    // QSortFilterProxyModel reaches QAbstractItemModel and is a model; a QQuickWindow reaches
    // QWindow and is a window.
    static const QList<QPair<QByteArray, QString>> kinds{
        {"QAbstractItemModel", "a model"}, {"QQuickItem", "an Item"}, {"QWindow", "a window"}};
    for (; meta; meta = meta->superClass())
        for (const auto& kind : kinds)
            if (meta->className() == kind.first)
                return kind.second;
    return "a plain object";
}

// A stand-in for what a QML file makes is built on the type that file's object
// is built on: a Popup where the program has a page hides the push of a Popup
// on a stack. One for an object of C++ is of its kind: a model where it is one.
QString baseFault(const QString& name, const QMetaObject* standIn, const QMetaObject* real)
{
    // For a real object made in QML the native classes have to be the same by name. For one of C++
    // the kind is enough: a ListModel may stand for a QSortFilterProxyModel, as both are models.
    if (madeInQml(real)) {
        const QMetaObject* ours = nativeBase(standIn);
        const QMetaObject* theirs = nativeBase(real);
        if (qstrcmp(ours->className(), theirs->className()) == 0)
            return {};
        return QString("%1: built on %2, the real one on %3").arg(name, ours->className(), theirs->className());
    }
    const QString ours = kindOfClass(standIn);
    const QString theirs = kindOfClass(real);
    if (ours == theirs)
        return {};
    return QString("%1: %2 (%3) stands for %4 (%5)")
        .arg(name, ours, nativeBase(standIn)->className(), theirs, real->className());
}

// The native base's count includes what it inherits, so it is also the index of the first property
// QML added: with 40 below, the own ones start at 40. For a class of C++ the base is the class
// itself and nothing would be left, which is why compareClassWithReal takes offsets instead.
int ownPropertyStart(const QMetaObject* meta) { return nativeBase(meta) ? nativeBase(meta)->propertyCount() : 0; }

int ownMethodStart(const QMetaObject* meta) { return nativeBase(meta) ? nativeBase(meta)->methodCount() : 0; }

// Tells the signal that comes with a declared property, which has no counterpart to check since
// the property itself is compared.
bool isOwnChangeSignal(const QMetaMethod& method, const QMetaObject* standIn, int propertyStart)
{
    const QByteArray name = method.name();
    if (method.methodType() != QMetaMethod::Signal || !name.endsWith("Changed") || method.parameterCount() > 1)
        return false;
    // `titleChanged` without its last 7 letters is `title`. An unknown property gives -1, which is
    // below any start, so such a signal is still compared; so is one for an inherited property.
    const int property = standIn->indexOfProperty(name.left(name.size() - 7).constData());
    return property >= propertyStart;
}

// Walks the inherited methods too and keeps every overload, signals among them; callers sort out
// the kind.
QList<QMetaMethod> methodsNamed(const QMetaObject* real, const QByteArray& name)
{
    QList<QMetaMethod> found;
    for (int i = 0; i < real->methodCount(); ++i)
        if (real->method(i).name() == name && real->method(i).methodType() != QMetaMethod::Constructor)
            found << real->method(i);
    return found;
}

// A QML function answers a QVariant whatever it returns, so only a C++ stand-in's return type
// says anything.
enum class Returns { Any, Same };

QString returnFault(const QString& name, const QMetaMethod& ours, const QMetaMethod& theirs)
{
    if (qstrcmp(ours.typeName(), theirs.typeName()) == 0)
        return {};
    return QString("%1.%2: %3 %4 returns %5, the real one returns %6")
        .arg(name, QString::fromLatin1(ours.name()), kindOf(ours), signature(ours), ours.typeName(), theirs.typeName());
}

// A real method agrees when it is of the same kind, has as many parameters and names them alike in
// the same order. The first such overload settles the result, return type included where that
// counts.
QString compareMethod(const QString& name, const QMetaMethod& ours, const QMetaObject* real, Returns returns)
{
    const QList<QMetaMethod> theirs = methodsNamed(real, ours.name());
    const bool signal = ours.methodType() == QMetaMethod::Signal;
    QStringList offered;
    // Points into `theirs`, which is not changed while the pointer is in use.
    const QMetaMethod* unnamed = nullptr;
    for (const QMetaMethod& method : theirs) {
        // Gathered before any filter, so the last message shows overloads of the wrong kind or
        // length too.
        offered << kindOf(method) + " " + signature(method);
        if (signal != (method.methodType() == QMetaMethod::Signal))
            continue;
        if (method.parameterCount() != ours.parameterCount())
            continue;
        if (!namesEveryParameter(method))
            unnamed = &method;
        else if (method.parameterNames() == ours.parameterNames())
            return returns == Returns::Same ? returnFault(name, ours, method) : QString();
    }
    // The order of these answers goes from no such name, over an overload that cannot be judged,
    // to a plain difference.
    if (theirs.isEmpty())
        return QString("%1.%2: %3 %4 is not in the real class %5")
            .arg(name, QString::fromLatin1(ours.name()), kindOf(ours), signature(ours), real->className());
    // Names that the real declaration leaves out cannot be held against the stand-in's.
    if (unnamed)
        return QString("%1.%2: the real %3 %4 of %5 leaves parameters unnamed")
            .arg(name, QString::fromLatin1(ours.name()), kindOf(*unnamed), signature(*unnamed), real->className());
    return QString("%1.%2: %3 %4 differs from the real %5")
        .arg(name, QString::fromLatin1(ours.name()), kindOf(ours), signature(ours), offered.join(" / "));
}

} // namespace

namespace {

// The stand-in's members from these indexes on are its own declaration.
QStringList compareFrom(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
                        const QSet<QString>& standInOnly, int propertyStart, int methodStart, Returns returns)
{
    QStringList faults;
    // A wrong base is one more fault, not an end: the members are compared all the same.
    const QString base = baseFault(name, standIn, real);
    if (!base.isEmpty())
        faults << base;
    for (int i = propertyStart; i < standIn->propertyCount(); ++i) {
        const QMetaProperty ours = standIn->property(i);
        const QString member = QString::fromLatin1(ours.name());
        const int index = real->indexOfProperty(ours.name());
        if (member == QLatin1String("standInOnly") || member == QLatin1String("standsFor"))
            continue;
        if (standInOnly.contains(member)) {
            if (index >= 0 || !methodsNamed(real, ours.name()).isEmpty())
                faults << QString("%1.%2: marked as the stand-in's own but the real class %3 has it")
                              .arg(name, member, real->className());
            continue;
        }
        if (index < 0)
            faults << QString("%1.%2: property %3 is not in the real class %4")
                          .arg(name, member, ours.typeName(), real->className());
        else if (!sameType(ours, real->property(index)))
            faults << QString("%1.%2: property of type %3, the real one is %4")
                          .arg(name, member, ours.typeName(), real->property(index).typeName());
    }
    for (int i = methodStart; i < standIn->methodCount(); ++i) {
        const QMetaMethod ours = standIn->method(i);
        // Has to come before the comparison, or the change signal of a property would be reported
        // beside the property.
        if (isOwnChangeSignal(ours, standIn, propertyStart))
            continue;
        // The same rule for functions and signals, though here the name is looked for among the
        // real methods alone.
        if (standInOnly.contains(QString::fromLatin1(ours.name()))) {
            if (!methodsNamed(real, ours.name()).isEmpty())
                faults << QString("%1.%2: marked as the stand-in's own but the real class %3 has it")
                              .arg(name, QString::fromLatin1(ours.name()), real->className());
            continue;
        }
        const QString fault = compareMethod(name, ours, real, returns);
        if (!fault.isEmpty())
            faults << fault;
    }
    return faults;
}

} // namespace

QStringList compareWithReal(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
                            const QSet<QString>& standInOnly)
{
    return compareFrom(name, standIn, real, standInOnly, ownPropertyStart(standIn), ownMethodStart(standIn),
                       Returns::Any);
}

namespace {

// An object without the property yields an empty set, so nothing is excused.
QSet<QString> ownBookkeeping(const QObject* standIn)
{
    QSet<QString> names;
    for (const QVariant& name : standIn->property("standInOnly").toList())
        names.insert(name.toString());
    return names;
}

// Objects nest no deeper than a model in a model in a context object.
QStringList compareNested(const QString& name, QObject* standIn, const QMetaObject* real, QObject* realObject,
                          int depth)
{
    const QSet<QString> bookkeeping = ownBookkeeping(standIn);
    QStringList faults = compareWithReal(name, standIn->metaObject(), real, bookkeeping);
    // The outermost object has depth 1, so objects at depth 3 are still compared but not what they
    // hold. This also ends the descent where objects refer to one another in a circle.
    if (depth >= 3)
        return faults;
    const QMetaObject* meta = standIn->metaObject();
    for (int i = ownPropertyStart(meta); i < meta->propertyCount(); ++i) {
        const QMetaProperty ours = meta->property(i);
        // The cast gives null for a property that holds no object, and such a property is skipped
        // below.
        auto* nested = qvariant_cast<QObject*>(ours.read(standIn));
        const int index = real->indexOfProperty(ours.name());
        // A property missing from the real class was already reported by the comparison above, so
        // it is not followed here.
        if (!nested || nested == standIn || index < 0 || bookkeeping.contains(QString::fromLatin1(ours.name())))
            continue;
        const QMetaProperty theirs = real->property(index);
        // The real value is read where there is an object to read from; its actual class may be
        // more derived than the declared one.
        QObject* realNested = realObject ? qvariant_cast<QObject*>(theirs.read(realObject)) : nullptr;
        // Without a live object the declared type has to do. It gives null for a type that is no
        // pointer to a QObject class, which is reported as a fault below.
        const QMetaObject* realMeta =
            realNested ? realNested->metaObject() : QMetaType::metaObjectForType(theirs.userType());
        const QString label = name + "." + QString::fromLatin1(ours.name());
        if (!realMeta)
            faults << QString("%1: holds an object, the real property of type %2 holds none")
                          .arg(label, theirs.typeName());
        else
            faults << compareNested(label, nested, realMeta, realNested, depth + 1);
    }
    return faults;
}

} // namespace

// Needs a live real object, as its nested objects are read from it; the nested faults carry labels
// such as `name.member`.
QStringList compareObjectWithReal(const QString& name, QObject* standIn, QObject* real)
{
    return compareNested(name, standIn, real->metaObject(), real, 1);
}

QStringList compareClassWithReal(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
                                 const QSet<QString>& standInOnly)
{
    return compareFrom(name, standIn, real, standInOnly, standIn->propertyOffset(), standIn->methodOffset(),
                       Returns::Same);
}

namespace {

// The number of arguments between the parentheses at `open`.
int argumentCount(const QString& text, int open)
{
    // closing gives the position past the closing bracket: for `(a, b)` at 0 that is 6, and the 4
    // characters from 1 on are `a, b`.
    const int end = QmlSourceText::closing(text, open);
    const QString inside = text.mid(open + 1, end - open - 2).trimmed();
    // Commas within nested brackets are to stay out of the count, which is why the split is at the
    // top level: `f(a, g(b, c))` has 2 arguments.
    return inside.isEmpty() ? 0 : QmlSourceText::topLevelParts(inside, ',').size();
}

QString place(const QString& file, const QString& text, int at)
{
    return QString("%1:%2").arg(file).arg(text.left(at).count('\n') + 1);
}

// Collects the `function onName(...)` handlers of Connections blocks whose target is one of the
// objects; memberUses cannot see them, as the object's name is not written before the signal's.
void addHandlers(const QString& file, const QString& text, const QStringList& objects, QList<MemberUse>& uses)
{
    static const QRegularExpression connections(R"re(\bConnections\s*\{)re");
    // The target has to be a single name at the end of its line, so `target: a.b` leaves the block
    // out.
    static const QRegularExpression target(R"re(\btarget\s*:\s*(\w+)\s*$)re", QRegularExpression::MultilineOption);
    static const QRegularExpression handler(R"re(\bfunction\s+on([A-Z]\w*)\s*\(([^)]*)\))re");
    auto blocks = connections.globalMatch(text);
    while (blocks.hasNext()) {
        const auto block = blocks.next();
        // The match ends just past the brace, so one step back is the brace itself.
        const int open = block.capturedEnd() - 1;
        const QString body = text.mid(open, QmlSourceText::closing(text, open) - open);
        const auto named = target.match(body);
        if (!named.hasMatch() || !objects.contains(named.captured(1)))
            continue;
        auto handlers = handler.globalMatch(body);
        while (handlers.hasNext()) {
            const auto found = handlers.next();
            QString signal = found.captured(1);
            // `onCurrentChanged` is captured as `CurrentChanged` and becomes the signal
            // `currentChanged`. The pattern guarantees a first letter.
            signal[0] = signal.at(0).toLower();
            const QString parameters = found.captured(2).trimmed();
            // One comma means two parameters; an empty list is told apart first, as it has no
            // comma either.
            MemberUse use{named.captured(1), signal, parameters.isEmpty() ? 0 : int(parameters.count(',')) + 1, true,
                          place(file, text, open + found.capturedStart())};
            uses << use;
        }
    }
}

} // namespace

QList<MemberUse> memberUses(const QString& qmlFolder, const QStringList& objects, Sources sources)
{
    QList<MemberUse> uses;
    // The names go into the pattern as they are, so they have to be plain identifiers, and at
    // least one is needed. The look-behind leaves out `other.name.member`, where the name belongs
    // to another object.
    const QRegularExpression member(QString(R"re((?<![.\w])(%1)\.(\w+)\s*(\()?)re").arg(objects.join('|')));
    QDirIterator files(qmlFolder, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Cuts off the folder and one slash, so the folder has to be given without a slash at its
        // end.
        const QString relative = path.mid(qmlFolder.size() + 1);
        const bool test = relative.startsWith(QLatin1String("tests/")) || relative.contains(QLatin1String("/tests/"));
        // Keeps a file when both sides agree: test files for Sources::Tests, the others otherwise.
        if (test != (sources == Sources::Tests))
            continue;
        const QString text = QmlSourceText::read(path);
        auto found = member.globalMatch(text);
        while (found.hasNext()) {
            const auto match = found.next();
            // An argument count of -1 stands for a mention without a call, which is different from
            // a call with 0 arguments; checkUse relies on that.
            MemberUse use{match.captured(1), match.captured(2), -1, false,
                          place(relative, text, match.capturedStart())};
            if (!match.captured(3).isEmpty())
                use.arguments = argumentCount(text, match.capturedStart(3));
            uses << use;
        }
        addHandlers(relative, text, objects, uses);
    }
    return uses;
}

namespace {

// Leaves out the `tests` directory directly below the folder; the folder has to be given without a
// slash at its end.
QStringList screenFiles(const QString& qmlFolder)
{
    QStringList found;
    QDirIterator files(qmlFolder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.mid(qmlFolder.size() + 1).startsWith(QLatin1String("tests/")))
            found << path;
    }
    return found;
}

} // namespace

QStringList placedTypes(const QString& qmlFolder)
{
    // The look-behind skips qualified names, so `QC.Popup {` is not listed.
    static const QRegularExpression placed(R"re((?<![\w.])([A-Z]\w*)\s*\{)re");
    QSet<QString> types;
    for (const QString& path : screenFiles(qmlFolder)) {
        auto found = placed.globalMatch(QmlSourceText::read(path));
        while (found.hasNext())
            types.insert(found.next().captured(1));
    }
    QStringList list = types.values();
    // The set has no fixed order, so sorting keeps the result the same from run to run.
    list.sort();
    return list;
}

// The counterpart of memberUses for objects reached by an id: the record carries the type in place
// of the id, since the type is what leads to a real class. An object is found when its id comes
// first in its braces.
QList<MemberUse> idUses(const QString& qmlFolder, const QStringList& types)
{
    QList<MemberUse> uses;
    const QRegularExpression declared(QString(R"re((?<![\w.])(%1)\s*\{\s*id\s*:\s*(\w+))re").arg(types.join('|')));
    for (const QString& path : screenFiles(qmlFolder)) {
        const QString text = QmlSourceText::read(path);
        const QString relative = path.mid(qmlFolder.size() + 1);
        auto declarations = declared.globalMatch(text);
        while (declarations.hasNext()) {
            const auto declaration = declarations.next();
            // An id is valid within its file, so its uses are looked for in that whole text,
            // before and after the declaration.
            const QRegularExpression member(QString(R"re((?<![.\w])%1\.(\w+)\s*(\()?)re").arg(declaration.captured(2)));
            auto found = member.globalMatch(text);
            while (found.hasNext()) {
                const auto match = found.next();
                MemberUse use{declaration.captured(1), match.captured(1), -1, false,
                              place(relative, text, match.capturedStart())};
                if (!match.captured(2).isEmpty())
                    use.arguments = argumentCount(text, match.capturedStart(2));
                uses << use;
            }
        }
    }
    return uses;
}

// Judges one use and returns an empty text when it holds. A handler needs a signal, a mention
// needs any member of that name, and a call needs a method that takes its number of arguments.
QString checkUse(const MemberUse& use, const QMetaObject* real)
{
    const QByteArray name = use.member.toLatin1();
    const QList<QMetaMethod> methods = methodsNamed(real, name);
    const QString who = QString("%1: %2.%3").arg(use.where, use.object, use.member);
    // QML lets a handler take fewer parameters than the signal sends, so a handler with 1 fits a
    // signal with 3, but not the other way round.
    if (use.handler) {
        for (const QMetaMethod& method : methods)
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() >= use.arguments)
                return {};
        // A change handler is also accepted through its property: for `titleChanged` it is enough
        // that `title` has a notify signal, whatever that one is called.
        if (name.endsWith("Changed")) {
            const int property = real->indexOfProperty(name.left(name.size() - 7).constData());
            if (property >= 0 && real->property(property).hasNotifySignal())
                return {};
        }
        return QString("%1: a handler of a signal that the real class %2 lacks").arg(who, real->className());
    }
    // A method counts here as well, since QML may name one without calling it, as in connecting a
    // signal.
    if (use.arguments < 0) {
        if (real->indexOfProperty(name.constData()) >= 0 || !methods.isEmpty())
            return {};
        return QString("%1: not a member of the real class %2").arg(who, real->className());
    }
    QStringList offered;
    // The count has to match exactly. Default arguments are covered because moc lists a method
    // once for each shorter form: `f(int a, int b = 0)` appears with 2 parameters and with 1.
    for (const QMetaMethod& method : methods) {
        // A method of Qt's own QML types that reads its arguments as it finds them, such as
        // a StackView's push.
        const bool anyCount = method.parameterTypes() == QList<QByteArray>{"QQmlV4Function*"};
        if (anyCount || method.parameterCount() == use.arguments)
            return {};
        offered << signature(method);
    }
    // A property that holds a function, such as a model's own JavaScript hook.
    if (methods.isEmpty() && real->indexOfProperty(name.constData()) >= 0)
        return {};
    if (methods.isEmpty())
        return QString("%1(): no such function in the real class %2").arg(who, real->className());
    return QString("%1(): called with %2 argument(s), the real class offers %3")
        .arg(who)
        .arg(use.arguments)
        .arg(offered.join(" / "));
}

// Maps the name of a property to the page it names by default, as a path below the qml folder. A
// name found in several files keeps the page read last.
QHash<QString, QString> pageProperties(const QString& qmlFolder)
{
    static const QRegularExpression named(
        R"re(\bproperty\s+(?:string|url|var)\s+(\w+)\s*:\s*(?:Qt\.resolvedUrl\()?"([^"]+\.qml)")re");
    QHash<QString, QString> found;
    QDirIterator files(qmlFolder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/tests/")))
            continue;
        auto matches = named.globalMatch(QmlSourceText::read(path));
        while (matches.hasNext()) {
            const auto match = matches.next();
            // `qrc:/qml/` has 9 characters, so `qrc:/qml/pages/A.qml` becomes `pages/A.qml`. Any
            // other path counts from the file's own folder: `../B.qml` in `pages/Main.qml` becomes
            // `B.qml`. Both forms thus end up comparable.
            QString target = match.captured(2);
            if (target.startsWith(QLatin1String("qrc:/qml/")))
                target = target.mid(9);
            else
                target = QDir(qmlFolder).relativeFilePath(QFileInfo(path).dir().filePath(target));
            found.insert(match.captured(1), QDir::cleanPath(target));
        }
    }
    return found;
}

// Pairs the name of a page property with the file a test puts there, so that the pair can be
// joined with pageProperties by that name.
QList<QPair<QString, QString>> placedStandIns(const QStringList& folders)
{
    static const QRegularExpression placed(R"re(\.(\w+)\s*=\s*Qt\.resolvedUrl\("(\w+\.qml)"\))re");
    static const QRegularExpression heldStandIn(R"re(property\s+\w+\s+(\w+)\s*:\s*Qt\.resolvedUrl\("(\w+\.qml)"\))re");
    QList<QPair<QString, QString>> found;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.contains(QLatin1String("/tests/")))
                continue;
            const QString text = QmlSourceText::read(path);
            // Drops names with no such file beside the test, and pairs already found.
            const auto add = [&](const QString& property, const QString& name) {
                const QString file = QFileInfo(path).dir().filePath(name);
                const QPair<QString, QString> entry(property, file);
                if (QFileInfo::exists(file) && !found.contains(entry))
                    found << entry;
            };
            auto matches = placed.globalMatch(text);
            while (matches.hasNext()) {
                const auto match = matches.next();
                add(match.captured(1), match.captured(2));
            }
            // A stand-in held in a property of the test and handed over in a page's properties.
            auto held = heldStandIn.globalMatch(text);
            while (held.hasNext()) {
                const auto match = held.next();
                // With `property url fake: Qt.resolvedUrl("Fake.qml")` and later `pageUrl: fake`,
                // the pair is `pageUrl` and `Fake.qml`: the name that counts is the one it is
                // handed over under.
                const QRegularExpression handed(QString(R"re(\b(\w+)\s*:\s*%1\b)re").arg(match.captured(1)));
                auto uses = handed.globalMatch(text);
                while (uses.hasNext())
                    add(uses.next().captured(1), match.captured(2));
            }
        }
    }
    return found;
}

// Finds the files that say themselves what they stand for. A file that cannot be opened is left
// out without a word.
QStringList standInFiles(const QStringList& folders)
{
    static const QRegularExpression declared(R"re(\bproperty\s+string\s+standsFor\s*:)re");
    QStringList found;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.contains(QLatin1String("/tests/")))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && declared.match(QString::fromUtf8(file.readAll())).hasMatch())
                found << path;
        }
    }
    return found;
}
