#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <set>
#include <tuple>

// Keys that the real core's reply has and a program's scripted reply still lacks, by
// (recording program, request or notification, path): a list that only shrinks as the
// scripts are brought to the core's shape. An entry excuses a difference "path: not in
// the scripted reply" of exactly that program and request and nothing else; an entry that
// excuses none is a difference of its own. With KELVRA_LIST_NOT_YET set, the test prints
// every such difference it met as an entry of the list, to write the list anew.
class NotYetInTheScripts {
public:
    using Entry = std::tuple<QString, QString, QString>;
    NotYetInTheScripts(std::initializer_list<Entry> entries) : listed_(entries) {}

    // Whether the list excuses the difference; each difference of its kind is kept for listing.
    bool excuses(const QString& program, const QString& key, const QString& difference);
    // The entries that excused nothing, as differences.
    QStringList unneeded() const;
    // Prints what the list would hold now, when asked to.
    void listWhenAsked() const;

private:
    std::set<Entry> listed_;
    std::set<Entry> met_;
};
