#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

struct QMetaObject;

// How a test's stand-in differs from the class it stands for: each of its own
// properties, functions and signals must exist in the real class with the same
// name, type, parameter count and parameter names. Names in `standInOnly` are
// the stand-in's own bookkeeping and must not exist in the real class.
QStringList compareWithReal(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
                            const QSet<QString>& standInOnly);

// A use of a member of a context object found in the screens' sources:
// `calls` is -1 for a read, else the number of arguments of the call.
struct MemberUse {
    QString object;
    QString member;
    int arguments = -1;
    bool handler = false;
    QString where;
};

// Every use of the named context objects in the screens' QML and script files
// below the folder (tests excluded): reads, calls and Connections handlers.
QList<MemberUse> memberUses(const QString& qmlFolder, const QStringList& objects);

// What a use asks that the real class lacks, or an empty text.
QString checkUse(const MemberUse& use, const QMetaObject* real);
