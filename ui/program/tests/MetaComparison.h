#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class QObject;
struct QMetaObject;

// How a test's stand-in differs from the class it stands for: it is built on
// what the real object is built on (the same type as the root of the QML file
// that makes the real one, else a model for a model and an Item for an Item),
// and each of its own properties, functions and signals must exist in the real
// class with the same name, type, parameter count and parameter names, which
// the real declaration must give. Names in `standInOnly` are the stand-in's own
// bookkeeping and must not exist in the real class.
QStringList compareWithReal(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
                            const QSet<QString>& standInOnly);

// The same for a stand-in object against the object it stands for, and on into
// each object its own properties hold: a stand-in's nested object is held against
// the object the real one's property of that name holds, or against that
// property's class while it holds none. A nested stand-in names its own
// bookkeeping in its own `standInOnly`.
QStringList compareObjectWithReal(const QString& name, QObject* standIn, QObject* real);

// The same for a stand-in written in C++: its own members are those its class
// declares, above the class it derives from, and each function also returns the
// type the real one returns.
QStringList compareClassWithReal(const QString& name, const QMetaObject* standIn, const QMetaObject* real,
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

// The screens' own files, or the files of the tests and their stand-ins.
enum class Sources { Screens, Tests };

// Every use of the named context objects in the QML and script files below the
// folder: reads, calls and Connections handlers.
QList<MemberUse> memberUses(const QString& qmlFolder, const QStringList& objects, Sources sources = Sources::Screens);

// Every use of an object of the named types through its id, in the file that
// declares it (`Type { id: name ... }`); `object` is the type's name.
QList<MemberUse> idUses(const QString& qmlFolder, const QStringList& types);

// The capitalised names placed as types in the screens' QML files.
QStringList placedTypes(const QString& qmlFolder);

// What a use asks that the real class lacks, or an empty text.
QString checkUse(const MemberUse& use, const QMetaObject* real);

// The pages' properties that name the file of a page they push: property name
// to that file, relative to the qml folder.
QHash<QString, QString> pageProperties(const QString& qmlFolder);

// The stand-ins that the tests below the folders put in a page's place through
// one of its properties: (property, stand-in file).
QList<QPair<QString, QString>> placedStandIns(const QStringList& folders);

// The stand-in files below the folders' tests that name what they stand for in
// a `standsFor`, of their root object or of objects the root holds.
QStringList standInFiles(const QStringList& folders);
