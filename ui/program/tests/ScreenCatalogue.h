#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpressionMatch>
#include <QSet>
#include <QString>
#include <QStringList>

// One call in a file's source that pushes, loads or creates a screen file.
struct ScreenCall {
    QString caller;
    QString target;
    // "push", "replace", "pushScreen", "createScreenObject", "createObject" or "setSource".
    QString method;
    // What the call is made on ("pageStack", "gRootItem.gPageStack"), empty for a call of
    // the file's own function.
    QString receiver;
    // The first argument: what is pushed, the parent an object is created in, the source.
    QString made;
    // The properties handed as an object literal, each with the expression of its value, in order.
    QList<QPair<QString, QString>> properties;
    // What is handed when it is not an object literal (a variable, a choice of literals).
    QString propertiesExpression;
    int line = 0;
    // The arguments of the functions the call lies in: names only the call has.
    QStringList arguments;
};

// The screen files the QML can push, load or create, read from the sources:
// every quoted ".qml" path, every name of the page table in screens.js that a
// file pushes, creates or looks up, and every type a file wraps in an inline
// Component. Paths are relative to the qml folder.
class ScreenCatalogue {
public:
    // qmlFolder: the program's qml sources; codeFolder: the C++ sources that
    // name screen files (the login page's authenticators).
    ScreenCatalogue(const QString& qmlFolder, const QString& codeFolder);

    // Every file reachable from the root file through the references, the root included.
    QStringList reachableFrom(const QString& root) const;
    // The QML files of the program's resources that none of the roots reaches.
    QStringList unreachedFrom(const QStringList& roots) const;
    // The files named in the C++ sources.
    QStringList namedInCode() const { return namedInCode_; }
    // Whether some file names this one to push, load or create it, rather than
    // only placing it as a type inside itself.
    bool isMadeOnItsOwn(const QString& path) const { return madeOnItsOwn_.contains(path); }
    // Whether some file pushes this one on a page stack.
    bool isPushed(const QString& path) const { return pushedBy_.contains(path); }
    QStringList pushers(const QString& path) const;
    // "referenced path (from file)" for each reference to a file that is not in
    // the sources or not in the program's resources.
    QStringList missing() const { return missing_; }
    QStringList referrers(const QString& path) const;
    // The properties that the files which push or create this one hand it, each
    // with the file that does: name to "file".
    QHash<QString, QStringList> passedProperties(const QString& path) const { return passed_.value(path); }
    // The calls in that file that push, load or create a screen file.
    QList<ScreenCall> callsFrom(const QString& path) const { return calls_.value(path); }
    // The files this one names to push, load or create, and those it places as types.
    QStringList makes(const QString& path) const { return sorted(made_.value(path)); }
    QStringList places(const QString& path) const;
    // Whether the page table names the file.
    bool inTable(const QString& path) const { return table_.values().contains(path); }

private:
    void readTable();
    void readResources();
    void readFile(const QString& path);
    void readCode(const QString& codeFolder);
    void addEdge(const QString& from, const QString& to, bool pushed, bool onItsOwn = true);
    QString resolveType(const QString& from, const QString& text, const QString& type) const;
    QString resolveBareName(const QString& name) const;
    void readQualifiedImports(const QString& path, const QString& text, const QString& code);
    void readCalls(const QString& path, const QString& text);
    QString resolveTarget(const QString& from, const QString& text, const QString& argument, bool screenName,
                          QString* inlineBody) const;
    QStringList resolveChoices(const QString& from, const QString& text, const QString& component) const;
    void addCall(const QString& path, const QString& text, const QString& target, const QRegularExpressionMatch& match,
                 const QStringList& arguments, const QString& body);

    static QStringList sorted(const QSet<QString>& set);

    QString qmlFolder_;
    QHash<QString, QSet<QString>> made_;
    QHash<QString, QString> table_;
    QHash<QString, QSet<QString>> edges_;
    QHash<QString, QSet<QString>> referrers_;
    QHash<QString, QSet<QString>> pushedBy_;
    QSet<QString> madeOnItsOwn_;
    QStringList namedInCode_;
    QStringList missing_;
    QStringList resources_;
    QHash<QString, QHash<QString, QStringList>> passed_;
    QHash<QString, QList<ScreenCall>> calls_;
};
