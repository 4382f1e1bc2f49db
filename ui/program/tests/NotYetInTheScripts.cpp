/*
 * Sorts reply differences into those a fixed list tolerates and those it doesn't, and remembers
 * each missing key it was asked about. Every difference has to go through excuses before unneeded
 * or listWhenAsked is called, since both judge by what that call gathered in met_.
 */
#include "NotYetInTheScripts.h"

#include "ReplyShapes.h"

#include <QtGlobal>

#include <cstdio>

bool NotYetInTheScripts::excuses(const QString& program, const QString& key, const QString& difference)
{
    if (!difference.endsWith(kNotInTheScriptedReply))
        return false;
    // "item.id: not in the scripted reply" is cut to the path "item.id".
    const Entry entry{program, key, difference.left(difference.size() - kNotInTheScriptedReply.size())};
    // Kept before the lookup, so an unlisted difference is printed too. The set drops repeats and
    // sorts by program first, which keeps each program's entries together in listWhenAsked.
    met_.insert(entry);
    return listed_.count(entry) > 0;
}

QStringList NotYetInTheScripts::unneeded() const
{
    QStringList faults;
    for (const auto& [program, key, path] : listed_)
        if (!met_.count({program, key, path}))
            faults << QString("%1 %2: %3 is listed as not yet in the scripted reply, but the scripted replies have "
                              "it or the real one lacks it")
                          .arg(program, key, path);
    return faults;
}

void NotYetInTheScripts::listWhenAsked() const
{
    if (qEnvironmentVariableIsEmpty("KELVRA_LIST_NOT_YET"))
        return;
    std::fprintf(stderr, "kNotYetInTheScripts, %d entries:\n", int(met_.size()));
    QString program;
    for (const auto& [recorder, key, path] : met_) {
        if (!program.isEmpty() && recorder != program)
            std::fprintf(stderr, "\n");
        program = recorder;
        std::fprintf(stderr, "    {\"%s\", \"%s\", \"%s\"},\n", qPrintable(recorder), qPrintable(key),
                     qPrintable(path));
    }
}
