#include "ScreenWalk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

bool isPopup(QObject* object) { return object && object->inherits("QQuickPopup"); }

QString urlOf(const QString& path) { return "qrc:/qml/" + path; }

// The value of an expression in that context and scope, as the caller's code would see it; an
// error or undefined gives none.
bool evaluate(QQmlContext* context, QObject* scope, const QString& expression, QVariant* value, QString* error)
{
    // In brackets, so that an object literal or a function is an expression.
    QQmlExpression evaluated(context, scope, "(" + expression + ")");
    bool undefined = false;
    QVariant result = evaluated.evaluate(&undefined);
    if (evaluated.hasError()) {
        *error = evaluated.error().description();
        return false;
    }
    if (undefined) {
        *error = QStringLiteral("undefined");
        return false;
    }
    if (result.userType() == qMetaTypeId<QJSValue>())
        result = result.value<QJSValue>().toVariant();
    *value = result;
    return true;
}

QObject* objectOf(const QVariant& value) { return value.canConvert<QObject*>() ? value.value<QObject*>() : nullptr; }

// The running timers of what was made, a pop-up's content among them.
QList<QObject*> runningTimers(QObject* object)
{
    QList<QObject*> scopes{object};
    if (isPopup(object))
        scopes << qvariant_cast<QObject*>(object->property("contentItem"));
    QList<QObject*> timers;
    for (QObject* scope : scopes)
        for (QObject* child : scope ? scope->findChildren<QObject*>() : QList<QObject*>())
            if (child->inherits("QQmlTimer") && child->property("running").toBool())
                timers << child;
    return timers;
}

bool isOfFile(QObject* object, const QString& base)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.startsWith(base + "_QMLTYPE_") || name.startsWith(base + "_QML_");
}

QObject* findOfFile(QObject* scope, const QString& base, QSet<QObject*>& seen)
{
    if (!scope || seen.contains(scope))
        return nullptr;
    seen.insert(scope);
    if (isOfFile(scope, base))
        return scope;
    for (QObject* child : scope->children())
        if (QObject* found = findOfFile(child, base, seen))
            return found;
    if (auto* item = qobject_cast<QQuickItem*>(scope))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findOfFile(child, base, seen))
                return found;
    return nullptr;
}

// The context of the file's own ids: an object placed as a type in another file belongs to
// that file's context, the objects declared inside it to its own.
QQmlContext* innerContext(QObject* object, const QString& path)
{
    const QUrl url(urlOf(path));
    QQmlContext* own = qmlContext(object);
    if (!own || own->baseUrl() == url)
        return own;
    QList<QObject*> inside = object->children();
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems())
            inside << child;
    for (QObject* child : inside)
        if (QQmlContext* context = qmlContext(child); context && context->baseUrl() == url)
            return context;
    return own;
}

// Longest a timer of a screen is waited for (the longer ones clear a message after seconds), and
// the least time a screen is shown, for what it does once the events after its creation ran.
constexpr int kLongestTimer = 1500;
constexpr int kShown = 150;

} // namespace

ScreenWalk::ScreenWalk(const ScreenCatalogue& catalogue, QQmlEngine* engine, QQuickItem* host,
                       const QList<HandedValue>& handed, std::function<const QStringList&()> warnings)
    : catalogue_(catalogue), engine_(engine), host_(host), handed_(handed), warnings_(std::move(warnings))
{
}

QStringList ScreenWalk::walkFrom(const QString& path, QObject* live)
{
    faults_.clear();
    noted_ = warnings_().size();
    visit(path, live);
    noteWarnings(path);
    return faults_;
}

QStringList ScreenWalk::makeAlone(const QString& path, QQmlContext* context)
{
    faults_.clear();
    noted_ = warnings_().size();
    QQmlComponent component(engine_, QUrl(urlOf(path)));
    if (QObject* object = create(&component, context, path, {}, QStringLiteral("no caller")))
        settleAndVisit(path, object, true);
    noteWarnings(path);
    return faults_;
}

QObject* ScreenWalk::livePlaced(QObject* scope, const QString& path)
{
    QSet<QObject*> seen;
    return findOfFile(scope, QFileInfo(path).completeBaseName(), seen);
}

void ScreenWalk::visit(const QString& path, QObject* live)
{
    if (visited_.contains(path))
        return;
    visited_.insert(path);
    QSet<QString> called;
    for (const ScreenCall& call : catalogue_.callsFrom(path)) {
        called.insert(call.target);
        makeCall(call, live);
    }
    // What a file loads by its path (a Loader's source, a component of a file): made in its
    // context, nothing handed. The page table's files are made by the names the calls use.
    for (const QString& target : catalogue_.makes(path)) {
        if (called.contains(target) || made_.contains(target) || !target.endsWith(QLatin1String(".qml")))
            continue;
        if (QObject* loaded = livePlaced(live, target)) {
            made_.insert(target);
            visit(target, loaded);
            continue;
        }
        if (catalogue_.inTable(target))
            continue;
        noteWarnings(path);
        QQmlComponent component(engine_, QUrl(urlOf(target)));
        if (QObject* object = create(&component, innerContext(live, path), target, {}, path))
            settleAndVisit(target, object, true);
    }
    for (const QString& target : catalogue_.places(path)) {
        if (target.endsWith(QLatin1String(".js")))
            visitMadeByScript(target, path, live);
        else if (QObject* placed = livePlaced(live, target))
            visit(target, placed);
    }
}

// A script the file imports makes objects of files whose names it computes, in objects it is
// handed; those of them that live in the file are walked from there. The script's own calls run
// in the context of the first file walked that imports it and is an item, with that item handed
// as their parent, as the screens hand theirs.
void ScreenWalk::visitMadeByScript(const QString& script, const QString& importer, QObject* live)
{
    for (const QString& target : catalogue_.makes(script)) {
        if (visited_.contains(target) || !target.endsWith(QLatin1String(".qml")))
            continue;
        if (QObject* made = livePlaced(live, target)) {
            made_.insert(target);
            visit(target, made);
        }
    }
    if (calledScripts_.contains(script) || !qobject_cast<QQuickItem*>(live))
        return;
    calledScripts_.insert(script);
    for (const ScreenCall& call : catalogue_.callsFrom(script))
        makeCall(call, live, importer);
}

void ScreenWalk::makeCall(const ScreenCall& call, QObject* caller, const QString& scopeFile)
{
    noteWarnings(call.caller);
    const QString within = scopeFile.isEmpty() ? call.caller : scopeFile;
    QVariantMap properties;
    handOver(call, caller, within, &properties);
    auto owned = std::make_unique<QQmlComponent>(engine_);
    const Making how = making(call, caller, within, owned.get());
    if (!how.component)
        return;
    if (how.component == owned.get())
        owned->loadUrl(QUrl(urlOf(call.target)));
    const QString by = QString("%1:%2").arg(call.caller).arg(call.line);
    QObject* object = create(how.component, how.context, call.target, properties, by, how.parent);
    if (!object)
        return;
    madeByCalls_.insert(call.target);
    settleAndVisit(call.target, object, !visited_.contains(call.target));
}

// The component the call makes and the context it makes it in: a component it names is made
// in its own creation context; a file pushed or loaded by its path in the page stack's or the
// loader's context, else in the caller's.
ScreenWalk::Making ScreenWalk::making(const ScreenCall& call, QObject* caller, const QString& scopeFile,
                                      QQmlComponent* owned)
{
    QQmlContext* context = innerContext(caller, scopeFile);
    Making how{owned, context, nullptr};
    QVariant value;
    QString error;
    const QString receiver = call.receiver.isEmpty() ? QString() : call.receiver + ".";
    const auto component = [](const QVariant& made) { return qobject_cast<QQmlComponent*>(objectOf(made)); };
    if (call.method == QLatin1String("pushScreen") || call.method == QLatin1String("createScreenObject")) {
        if (evaluate(context, caller, receiver + "screen(" + call.made + ")", &value, &error) && component(value))
            how.component = component(value);
    } else if (call.method == QLatin1String("createObject")) {
        if (evaluate(context, caller, call.receiver, &value, &error) && component(value))
            how.component = component(value);
        // A parent the function is handed is the object of the file that calls it.
        if (call.arguments.contains(call.made))
            how.parent = caller;
        else if (evaluate(context, caller, call.made, &value, &error))
            how.parent = objectOf(value);
    } else if (evaluate(context, caller, call.made, &value, &error) && component(value)) {
        how.component = component(value);
    } else if (!call.receiver.isEmpty() && evaluate(context, caller, call.receiver, &value, &error) &&
               objectOf(value) &&
               (objectOf(value)->inherits("QQuickStackView") || objectOf(value)->inherits("QQuickLoader"))) {
        how.context = qmlContext(objectOf(value));
    }
    if (how.component != owned && how.component->creationContext())
        how.context = how.component->creationContext();
    return how;
}

// The properties the call hands, each valued by the call's own expression in the caller's
// context, or by the list's substitute where that expression needs what only the call has.
void ScreenWalk::handOver(const ScreenCall& call, QObject* caller, const QString& scopeFile, QVariantMap* properties)
{
    QVariant value;
    if (!call.propertiesExpression.isEmpty()) {
        // All of what is handed is listed under the file it is handed to.
        if (valueOf(call, caller, scopeFile, call.target, call.propertiesExpression, &value))
            *properties = value.toMap();
        return;
    }
    for (const auto& entry : call.properties)
        if (valueOf(call, caller, scopeFile, entry.first, entry.second, &value))
            properties->insert(entry.first, value);
}

bool ScreenWalk::valueOf(const ScreenCall& call, QObject* caller, const QString& scopeFile, const QString& key,
                         const QString& expression, QVariant* value)
{
    QQmlContext* context = innerContext(caller, scopeFile);
    const QString site = QString("%1:%2").arg(call.caller).arg(call.line);
    // A listed value comes first: a name of the call's own (a signal's argument) may name
    // something else in the caller's scope.
    for (const HandedValue& listed : handed_) {
        if (call.caller != QLatin1String(listed.caller) || key != QLatin1String(listed.key))
            continue;
        used_.insert(QString("%1 %2").arg(listed.caller, listed.key));
        if (!*listed.substitute) {
            ungiven_ << QString("%1 %2: %3").arg(site, key, QString::fromUtf8(listed.reason));
            return false;
        }
        QObject* scope = *listed.within ? livePlaced(caller, QString::fromUtf8(listed.within)) : caller;
        QQmlContext* within = *listed.within && scope ? innerContext(scope, QString::fromUtf8(listed.within)) : context;
        QString substituteError = QStringLiteral("no live object of ") + listed.within;
        if (scope && evaluate(within, scope, QString::fromUtf8(listed.substitute), value, &substituteError))
            return true;
        faults_ << QString("%1 hands %2 \"%3\": the substitute \"%4\" gives nothing (%5)")
                       .arg(site, call.target, key, QString::fromUtf8(listed.substitute), substituteError);
        return false;
    }
    QString error;
    // The caller's scope may hold something else of an argument's name.
    for (const QString& argument : call.arguments)
        if (expression.contains(QRegularExpression(QString(R"re((?<![\w.])%1\b)re").arg(argument))))
            error = QString("\"%1\" is an argument of the call's function").arg(argument);
    if (error.isEmpty() && evaluate(context, caller, expression, value, &error))
        return true;
    faults_ << QString("%1 hands %2 \"%3: %4\", which gives nothing here (%5), and the list of handed values "
                       "names no substitute or reason")
                   .arg(site, call.target, key, expression, error);
    return false;
}

QObject* ScreenWalk::create(QQmlComponent* component, QQmlContext* context, const QString& path,
                            const QVariantMap& properties, const QString& by, QObject* parent)
{
    made_.insert(path);
    ++count_;
    if (component->isLoading() && !QTest::qWaitFor([component] { return !component->isLoading(); }, 5000))
        faults_ << path + " (by " + by + "): still loading";
    if (component->isError()) {
        for (const QQmlError& error : component->errors())
            faults_ << path + " (by " + by + "): " + error.toString();
        return nullptr;
    }
    QObject* object = component->beginCreate(context);
    if (!object) {
        faults_ << path + " (by " + by + "): not created: " + component->errorString();
        return nullptr;
    }
    // What its callers hand it must be something it has.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) < 0)
            faults_ << QString("%1: %2 hands it a property \"%3\" that it does not have").arg(path, by, it.key());
    component->setInitialProperties(object, properties);
    // In the item the call names, or over the window.
    auto* within = qobject_cast<QQuickItem*>(parent);
    if (!within)
        within = host_;
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        item->setParentItem(within);
        item->setSize(within->size());
    } else if (isPopup(object)) {
        object->setProperty("parent", QVariant::fromValue(within));
    } else if (parent) {
        object->setParent(parent);
    }
    component->completeCreate();
    if (isPopup(object)) {
        if (catalogue_.isPushed(path))
            faults_ << QString("%1 is a Popup but is pushed on a page stack by %2")
                           .arg(path, catalogue_.pushers(path).join(", "));
        QMetaObject::invokeMethod(object, "open");
    }
    return object;
}

// Shows the screen until its timers of up to a second and a half have run once, makes what it
// makes, and destroys it; the warnings that came are named after it.
void ScreenWalk::settleAndVisit(const QString& path, QObject* object, bool visitIt)
{
    QPointer<QObject> made(object);
    settle(object);
    noteWarnings(path);
    if (visitIt && made)
        visit(path, made);
    noteWarnings(path);
    if (made)
        destroy(made);
    noteWarnings(path);
}

void ScreenWalk::settle(QObject* object)
{
    QPointer<QObject> made(object);
    QElapsedTimer shown;
    shown.start();
    qint64 until = kShown;
    QSet<QObject*> waited;
    while (made && shown.elapsed() < until) {
        QTest::qWait(int(until - shown.elapsed()));
        if (!made)
            break;
        // A page stack's transition ends in what its pages do once shown.
        for (QObject* stack : made->findChildren<QObject*>())
            if (stack->inherits("QQuickStackView") && stack->property("busy").toBool() &&
                shown.elapsed() < kLongestTimer)
                until = qMax(until, shown.elapsed() + 50);
        for (QObject* timer : runningTimers(made)) {
            const int interval = timer->property("interval").toInt();
            if (!waited.contains(timer) && interval <= kLongestTimer) {
                waited.insert(timer);
                until = qMax(until, shown.elapsed() + interval + 40);
            }
        }
    }
}

void ScreenWalk::destroy(QObject* object)
{
    if (isPopup(object))
        QMetaObject::invokeMethod(object, "close");
    delete object;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
}

void ScreenWalk::noteWarnings(const QString& path)
{
    const QStringList& all = warnings_();
    for (; noted_ < all.size(); ++noted_)
        faults_ << path + ": " + all.at(noted_);
}

QStringList ScreenWalk::unusedHandedValues() const
{
    QStringList unused;
    for (const HandedValue& listed : handed_)
        if (!used_.contains(QString("%1 %2").arg(listed.caller, listed.key)))
            unused << QString("%1 %2").arg(listed.caller, listed.key);
    return unused;
}
