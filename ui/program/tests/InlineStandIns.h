#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An object that a test declares under the name of one of the program's objects, where the
// screens reach it by that name: in a test's QML (`Type { id: cName ...`, `property T cName:
// Type { ... }`, also inside a C++ test's QML strings), or handed to an engine in C++
// (`setContextProperty("cName", value)`).
struct NamedObject {
    QString name;
    // The QML type or the C++ classes the value may be: every declaration of the value's
    // variable in the test's folder, as the scan cannot tell them apart.
    QStringList types;
    // The QML object's text with the imports of its file, to be made apart from the file;
    // empty for C++ and for a QML string of a C++ test.
    QString source;
    // The file that declares it, and where.
    QString file;
    QString where;
    bool inQml = true;
    // A QML property bound to another object (`property T gName: other.name`, an alias too):
    // that object's path, and the type its first part is declared with in the file.
    QString boundTo;
    QString boundType;
    // For C++: the value handed over, and the QML file it is made from where the value is a
    // bare QObject that a QQmlComponent of the file creates.
    QString value;
    QString qmlFile;
};

// The declarations below the folders' tests of objects named as `isProgramName` tells:
// an object that names what it stands for itself (`standsFor`) is left out, as the stand-in
// files' check holds it against that; so are the values of a C++ test that are no objects
// (numbers and texts). A C++ value that a function returns is of the classes that function
// is declared to return in the file and beside it; a bare QObject is of the QML file that
// made it.
using NameTest = std::function<bool(const QString&)>;
QList<NamedObject> namedObjects(const QStringList& folders, const NameTest& isProgramName);

// The file a QML type of the declaring file comes from: one beside it, or in a folder it
// imports by path (qrc:/qml standing for the qml folder); empty for the types of modules.
QString typeFile(const QString& declaringFile, const QString& type, const QString& qmlFolder);
