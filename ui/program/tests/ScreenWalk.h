#pragma once
// Makes the screens of an engine as their callers make them: from a live object of a file, every
// file it pushes, loads or creates is made in the context the call gives it (the page stack's,
// the component's, the loader's), with the properties the call hands it valued by the call's own
// expressions in the caller's context; each made screen is the caller of the files it makes in turn.
#include "ScreenCatalogue.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;
class QQmlComponent;
class QQmlContext;
class QQmlEngine;
class QQuickItem;

// A value a call hands that its own expression cannot give outside the call (a function's
// argument, a delegate's row): an expression of the caller's objects that gives one of the same
// type, or, with none, why none can be given.
struct HandedValue {
    const char* caller;
    const char* key;
    const char* substitute;
    const char* reason;
    // The file whose live object inside the caller the substitute is valued in, when not the caller.
    const char* within = "";
};

class ScreenWalk {
public:
    // warnings: every QML warning of the process so far, in order.
    ScreenWalk(const ScreenCatalogue& catalogue, QQmlEngine* engine, QQuickItem* host, const QList<HandedValue>& handed,
               std::function<const QStringList&()> warnings);

    // Walks from a live object of that file; returns the faults.
    QStringList walkFrom(const QString& path, QObject* live);
    // Makes the file on its own in that context, as a file no caller of this engine makes.
    QStringList makeAlone(const QString& path, QQmlContext* context);
    // The files made so far and the calls whose values were not given (caller:line key: reason).
    const QSet<QString>& made() const { return made_; }
    const QSet<QString>& madeByCalls() const { return madeByCalls_; }
    int count() const { return count_; }
    const QStringList& ungiven() const { return ungiven_; }
    // Substitutes and reasons of the list that no call of the walk asked for.
    QStringList unusedHandedValues() const;

private:
    struct Making {
        QQmlComponent* component = nullptr;
        QQmlContext* context = nullptr;
        QObject* parent = nullptr;
    };

    void visit(const QString& path, QObject* live);
    void visitMadeByScript(const QString& script, const QString& importer, QObject* live);
    // scopeFile: the file whose context the call runs in, when not its own (a script's importer).
    void makeCall(const ScreenCall& call, QObject* caller, const QString& scopeFile = QString());
    void settleAndVisit(const QString& path, QObject* object, bool visitIt);
    Making making(const ScreenCall& call, QObject* caller, const QString& scopeFile, QQmlComponent* owned);
    void handOver(const ScreenCall& call, QObject* caller, const QString& scopeFile, QVariantMap* properties);
    bool valueOf(const ScreenCall& call, QObject* caller, const QString& scopeFile, const QString& key,
                 const QString& expression, QVariant* value);
    QObject* create(QQmlComponent* component, QQmlContext* context, const QString& path, const QVariantMap& properties,
                    const QString& by, QObject* parent = nullptr);
    void settle(QObject* object);
    void destroy(QObject* object);
    // Names the warnings that came since the last note after the file.
    void noteWarnings(const QString& path);
    static QObject* livePlaced(QObject* scope, const QString& path);

    const ScreenCatalogue& catalogue_;
    QQmlEngine* engine_;
    QPointer<QQuickItem> host_;
    QList<HandedValue> handed_;
    std::function<const QStringList&()> warnings_;
    QSet<QString> visited_;
    QSet<QString> made_;
    QSet<QString> madeByCalls_;
    QSet<QString> used_;
    QSet<QString> calledScripts_;
    QStringList ungiven_;
    QStringList faults_;
    int count_ = 0;
    int noted_ = 0;
};
